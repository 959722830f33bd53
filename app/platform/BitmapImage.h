#pragma once

#include <QImage>

#include "framework/Bitmap.h"

namespace corvala {

// Wraps a TBitmap's rows as a QImage for drawing. Where Qt has the same
// layout (1, 8, 15, 24 and 32 bits) the rows are shared, not copied, so the
// bitmap must outlive the image; 4-bit rows are widened to 8 bits. The
// fourth byte of 32-bit pixels is alpha only when the bitmap says so.
// A transparent colour becomes alpha 0, so that it is left out when drawn.
QImage BitmapToImage(const TBitmap& bitmap);

}  // namespace corvala
