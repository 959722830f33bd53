#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace corvala {

class TBitmap;

// The bitmap's pixels as red, green, blue, alpha bytes, row after row:
// palettes expanded, 15-bit pixels widened, alpha from the fourth byte of
// 32-bit pixels only when the bitmap HasAlpha(), alpha 0 wherever the colour
// equals the transparent colour of a Transparent() bitmap, else 255.
std::vector<std::uint8_t> BitmapToRGBA(const TBitmap& bitmap);

// Writes the bitmap as a binary PAM image (P7, RGB_ALPHA, MAXVAL 255).
void WritePam(std::ostream& out, const TBitmap& bitmap);

}  // namespace corvala
