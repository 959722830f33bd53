/*
 * Shows a fixed 400 x 300 frameless picture centred on the primary screen. It closes once a second
 * signal arrives, whether that is a timer tick or the main window's showing. Pixels in the key
 * colour are made fully transparent, and the same alpha becomes the window mask.
 */
#include "app/windows/SplashWindow.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "app/windows/Resources.h"

namespace corvala {

QImage KeyOutSplashColor(const QImage& picture) {
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            // Alpha is forced to 255 before the comparison, so a pixel with the key's red, green
            // and blue matches whatever its alpha. It becomes 0, transparent black.
            if ((line[x] | 0xFF000000u) == T_Splash::kTransparentColor) {
                line[x] = 0;
            }
        }
    }
    return keyed;
}

T_Splash::T_Splash(bool startTimer, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    LoadResources();
    // Closing the splash before the main window shows must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(400, 300);
    m_picture = KeyOutSplashColor(
        QImage(QStringLiteral(":/corvala/splash.png")).scaled(400, 300, Qt::IgnoreAspectRatio));
    // A window shape serves where no compositor blends the alpha.
    setMask(QBitmap::fromImage(m_picture.createAlphaMask()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
    m_timer1.setInterval(1500);
    connect(&m_timer1, &QTimer::timeout, this, &T_Splash::Timer1Timer);
    if (startTimer) {
        m_timer1.start();
    }
}

void T_Splash::showEvent(QShowEvent* event) {
    // Each showing starts a fresh count of two signals.
    m_closePending = false;
    QWidget::showEvent(event);
}

void T_Splash::MainFormShown() {
    CloseOnSecondSignal();
}

void T_Splash::Timer1Timer() {
    CloseOnSecondSignal();
}

// The first call only marks the close as pending. The second stops the timer and closes, so two
// timer ticks with no main window also close the splash.
void T_Splash::CloseOnSecondSignal() {
    if (m_closePending) {
        m_timer1.stop();
        close();
    } else {
        m_closePending = true;
    }
}

void T_Splash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Source mode copies the alpha as well, so keyed pixels stay transparent instead of blending
    // over what was drawn before.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rect(), m_picture);
}

}  // namespace corvala
