#include "app/sheet/Placeholder.h"

#include <algorithm>

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QRect>

#include "app/sheet/SheetFont.h"

namespace corvala {

namespace {

const QColor kFrameGrey(160, 160, 160);
const QColor kReasonGrey(80, 80, 80);

constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap;

}  // namespace

void DrawPlaceholder(QPainter& canvas, const QRect& area, const QString& reason,
                     const QString& fontFamily, int textHeight) {
    // An area under 3 pixels on a side has no room for a frame, so nothing is drawn.
    if (area.width() < 3 || area.height() < 3) {
        return;
    }
    canvas.save();
    canvas.fillRect(area, Qt::white);
    // A hairline on screen, about a third of a point on paper.
    const int penWidth = std::max(1, std::min(area.width(), area.height()) / 120);
    QPen pen(kFrameGrey);
    pen.setWidth(penWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
    // Insetting by half the pen keeps the wide stroke inside area, and the extra pixel on the
    // right and bottom keeps the outline, which reaches one pixel past the rectangle's size, from
    // spilling over.
    const int inset = penWidth / 2;
    canvas.drawRect(area.adjusted(inset, inset, -inset - 1, -inset - 1));

    const int margin = penWidth + std::max(1, area.width() / 20);
    const QRect textArea = area.adjusted(margin, margin, -margin, -margin);
    if (!reason.isEmpty() && textArea.width() > 0 && textArea.height() > 0) {
        QFont font = SheetFont(fontFamily);
        // Smaller than the captions, so that it reads as a note, not a name.
        int pixels = std::clamp(textHeight * 2 / 3, 1, std::max(1, textArea.height() / 2));
        for (; pixels > 1; --pixels) {
            font.setPixelSize(pixels);
            canvas.setFont(font);
            if (textArea.contains(canvas.boundingRect(textArea, kTextFlags, reason))) {
                break;
            }
        }
        // Set again because the loop can stop at 1 pixel without having set it, and then the text
        // is drawn even if it overflows.
        font.setPixelSize(pixels);
        canvas.setFont(font);
        canvas.setPen(kReasonGrey);
        canvas.drawText(textArea, kTextFlags, reason);
    }
    canvas.restore();
}

}  // namespace corvala
