/*
 * Draws a percentage bar. SetProgress clamps and stores the value and asks for a repaint only when
 * it changes. paintEvent fills that share of the width, frames the widget and draws Text()
 * centred, twice under complementary clips.
 */
#include "app/windows/Gauge.h"

#include <QPainter>
#include <algorithm>

namespace corvala {

TGauge::TGauge(QWidget* parent) : QWidget(parent) {}

void TGauge::SetProgress(int percent) {
    // Out-of-range input is clamped: 150 gives 100 and -5 gives 0.
    const int value = std::clamp(percent, 0, 100);
    if (value != m_progress) {
        m_progress = value;
        update();
    }
}

QString TGauge::Text() const {
    return QString::asprintf("%d%%", m_progress);
}

void TGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all, palette().color(QPalette::Window));
    QRect bar = all;
    // Integer division rounds down: 42 percent of a 150-pixel gauge is 6300 / 100 = 63 pixels.
    bar.setWidth(all.width() * m_progress / 100);
    painter.fillRect(bar, palette().color(QPalette::Highlight));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(all.adjusted(0, 0, -1, -1));
    // The text is drawn twice, clipped, so it stays readable on both parts.
    painter.setClipRect(bar);
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.drawText(all, Qt::AlignCenter, Text());
    // The second clip starts one pixel right of the bar's last column and covers the rest of the
    // width, so the two clips meet without overlapping.
    painter.setClipRect(QRect(bar.right() + 1, 0, all.width() - bar.width(), all.height()));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(all, Qt::AlignCenter, Text());
}

}  // namespace corvala
