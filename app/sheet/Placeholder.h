#pragma once

#include <QString>

class QPainter;
class QRect;

namespace corvala {

// Stands in a cell for a picture that could not be read: a grey frame round
// the thumbnail area with the reason in it ("Unsupported: 12-bit JPEG"), so
// that a sheet never shows a silently blank cell. The reason is real text:
// it prints, and a PDF of the sheet can be searched for it. textHeight is
// the captions' line height; the reason is set smaller, and smaller still
// until it fits the frame.
void DrawPlaceholder(QPainter& canvas, const QRect& area, const QString& reason,
                     const QString& fontFamily, int textHeight);

}  // namespace corvala
