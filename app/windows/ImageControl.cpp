/*
 * Paints a stored QImage, unscaled, at the top-left corner over a grey fill. ShowImage and Clear
 * replace the image and schedule a repaint.
 */
#include "app/windows/ImageControl.h"

#include <QPainter>

namespace corvala {

TImageControl::TImageControl(QWidget* parent) : QWidget(parent) {
    // Allowed because paintEvent fills the whole rect before drawing, so Qt does not need to clear
    // the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImageControl::ShowImage(const QImage& image) {
    m_shown = image;
    update();
}

void TImageControl::Clear() {
    m_shown = QImage();
    update();
}

void TImageControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128));
    if (!m_shown.isNull()) {
        painter.drawImage(0, 0, m_shown);
    }
}

}  // namespace corvala
