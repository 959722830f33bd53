/*
 * Converts a bitmap of any pixel format to packed 8-bit RGBA and writes it as a PAM file of tuple
 * type RGB_ALPHA. PixelAt reads one pixel for each format, going through the palette for indexed
 * ones. BitmapToRGBA then zeroes the alpha of pixels that match the bitmap's transparent color.
 * WritePam writes the header followed by exactly width * height * 4 sample bytes.
 */
#include "tools/decode/PamWriter.h"

#include <array>

#include "framework/Bitmap.h"

namespace corvala {

namespace {

using TRGBA = std::array<std::uint8_t, 4>;

// Widens a 5-bit channel to 8 bits so that 31 becomes 255.
std::uint8_t Widen5(unsigned value) {
    // Copies the top bits into the low bits: 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132.
    return std::uint8_t((value << 3) | (value >> 2));
}

TRGBA PaletteColor(const TPalette& palette, unsigned index) {
    // An index beyond the palette gives opaque black instead of reading past the end.
    if (index >= palette.size()) {
        return {0, 0, 0, 255};
    }
    const TPaletteEntry& e = palette[index];
    return {e.peRed, e.peGreen, e.peBlue, 255};
}

TRGBA PixelAt(const TBitmap& bitmap, const std::uint8_t* row, std::int32_t x) {
    switch (bitmap.PixelFormat()) {
        case pf1bit:
            // The most significant bit comes first: x = 10 reads byte 1 shifted right by 5.
            return PaletteColor(bitmap.Palette(), (row[x / 8] >> (7 - x % 8)) & 1u);
        case pf4bit:
            // The high nibble holds the even pixel.
            return PaletteColor(bitmap.Palette(), x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15u);
        case pf8bit:
            return PaletteColor(bitmap.Palette(), row[x]);
        case pf15bit: {
            // A little-endian word with red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4.
            const unsigned word = row[2 * x] | (unsigned(row[2 * x + 1]) << 8);
            return {Widen5((word >> 10) & 31u), Widen5((word >> 5) & 31u), Widen5(word & 31u), 255};
        }
        case pf24bit:
            return {row[3 * x + 2], row[3 * x + 1], row[3 * x], 255};
        // Device bitmaps are read like 32-bit BGRA.
        case pfDevice:
        case pf32bit:
            return {row[4 * x + 2], row[4 * x + 1], row[4 * x],
                    bitmap.HasAlpha() ? row[4 * x + 3] : std::uint8_t(255)};
        case pfCustom:
            break;
    }
    // Custom and any unlisted formats give opaque black.
    return {0, 0, 0, 255};
}

}  // namespace

std::vector<std::uint8_t> BitmapToRGBA(const TBitmap& bitmap) {
    const std::int32_t width = bitmap.Width();
    const std::int32_t height = bitmap.Height();
    std::vector<std::uint8_t> rgba;
    rgba.reserve(std::size_t(width) * std::size_t(height) * 4);
    const TColor key = bitmap.TransparentColor();
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (std::int32_t x = 0; x < width; ++x) {
            TRGBA pixel = PixelAt(bitmap, row, x);
            // The color key is checked after decoding, so matching pixels of any format, 32-bit
            // alpha ones included, become fully transparent.
            if (bitmap.Transparent() && pixel[0] == ColorRed(key) && pixel[1] == ColorGreen(key) &&
                pixel[2] == ColorBlue(key)) {
                pixel[3] = 0;
            }
            rgba.insert(rgba.end(), pixel.begin(), pixel.end());
        }
    }
    return rgba;
}

void WritePam(std::ostream& out, const TBitmap& bitmap) {
    // The header uses the same keys that ReadNetpbm's P7 reader parses.
    out << "P7\nWIDTH " << bitmap.Width() << "\nHEIGHT " << bitmap.Height()
        << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    const std::vector<std::uint8_t> rgba = BitmapToRGBA(bitmap);
    out.write(reinterpret_cast<const char*>(rgba.data()), std::streamsize(rgba.size()));
}

}  // namespace corvala
