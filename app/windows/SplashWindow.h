#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

namespace corvala {

// The borderless start-up picture. It closes at the second of two signals:
// a tick of its 1500 ms timer and the main window's first showing.
class T_Splash : public QWidget {
    Q_OBJECT
  public:
    // Pixels of exactly this colour let what lies behind the window show.
    static constexpr QRgb kTransparentColor = 0xFFFF0066;  // red 255, green 0, blue 102

    // With startTimer false the ticks come only from calls to Timer1Timer,
    // so a test can drive the splash on a clock of its own.
    explicit T_Splash(bool startTimer = true, QWidget* parent = nullptr);

    void MainFormShown();
    void Timer1Timer();

    bool ClosePending() const { return m_closePending; }
    const QImage& Picture() const { return m_picture; }

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void CloseOnSecondSignal();

    QImage m_picture;
    QTimer m_timer1;
    bool m_closePending = false;
};

// The picture with the transparent colour made alpha 0.
QImage KeyOutSplashColor(const QImage& picture);

}  // namespace corvala
