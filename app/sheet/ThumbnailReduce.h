#pragma once

#include <QImage>
#include <QSize>

namespace corvala {

class TBitmap;

// Resamples an opaque bitmap (24-bit, 32-bit without alpha, or 8-bit
// through its palette) to size with a triangle filter as wide as the
// reduction, so that fine detail neither aliases nor shifts. The image
// covers sourceWidth x sourceHeight pixels from the bitmap's top-left
// corner: a JPEG decoded at a reduced scale has a last row and column that
// are partly padding, and mapping the bitmap's whole size would shift the
// picture by up to a pixel of the reduced scale. Null for other formats.
QImage ResampleBitmap(const TBitmap& bitmap, double sourceWidth, double sourceHeight,
                      const QSize& size);

}  // namespace corvala
