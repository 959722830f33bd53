#pragma once

#include <cstdint>
#include <memory>

#include <QString>

#include "framework/Graphic.h"

class QPainter;
class QRect;

namespace corvala {

// One archive file opened with the reader for its extension, for the time
// it takes to draw it. Empty when the file cannot be read, for whatever
// reason: the cell then stays blank and nothing is reported.
struct TThumbnailImage {
    std::unique_ptr<TGraphic> Reader;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    explicit operator bool() const { return Reader != nullptr; }
};

// Creates the reader for the file's extension, loads the file and asks its
// height and width. Images without width or height count as unreadable.
TThumbnailImage LoadThumbnail(const QString& fileName);

// Draws a loaded image stretched onto target. False, with nothing drawn,
// when its pixels cannot be produced (a JPEG with damaged data fails only
// here, when it is decoded).
bool DrawThumbnail(QPainter& canvas, const QRect& target, TGraphic& image);

}  // namespace corvala
