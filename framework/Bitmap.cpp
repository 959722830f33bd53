/*
 * Implements the bitmap's storage: a pixel format, a size and a row stride that describe one
 * zero-filled byte block, plus a palette and transparency settings. Every change of size or format
 * goes through Reallocate. Reallocate checks the limits with CheckSize and RowStrideFor,
 * allocates, and only then replaces the members, so a throw leaves the old image intact. ScanLine
 * is the checked path to a row's bytes. FillRect uses it and writes each pixel layout itself.
 * ReadFromStream only raises.
 */
#include "framework/Bitmap.h"

#include <algorithm>
#include <cstring>

#include "framework/Exceptions.h"

namespace corvala {

// pf15bit counts 16 because each pixel takes a 16-bit word whose top bit is unused. pfDevice is
// stored like pf32bit. The 0 for pfCustom marks a layout without storage.
int TBitmap::BitsPerPixel(TPixelFormat format) {
    switch (format) {
        case pf1bit:
            return 1;
        case pf4bit:
            return 4;
        case pf8bit:
            return 8;
        case pf15bit:
            return 16;
        case pf24bit:
            return 24;
        case pf32bit:
        case pfDevice:
            return 32;
        case pfCustom:
            break;
    }
    return 0;
}

std::int64_t TBitmap::RowStrideFor(TPixelFormat format, std::int64_t width) {
    const int bits = BitsPerPixel(format);
    // Returning -1 lets callers reject pfCustom or a bad width without catching an exception.
    if (bits == 0 || width < 0 || width > kMaxDimension) {
        return -1;
    }
    // Rounds the row's bits up to whole 32-bit words. Width 3 at 24 bits gives (72 + 31) / 32 = 3
    // words, which is 12 bytes. Width 10 at 1 bit gives 4 bytes.
    return ((width * bits + 31) / 32) * 4;
}

void TBitmap::Assign(const TBitmap& source) {
    if (&source == this) {
        return;
    }
    pixelFormat_ = source.pixelFormat_;
    width_ = source.width_;
    height_ = source.height_;
    rowStride_ = source.rowStride_;
    // TByteBlock's copy assignment copies the bytes, so the two bitmaps share no pixels
    // afterwards.
    pixels_ = source.pixels_;
    palette_ = source.palette_;
    transparentColor_ = source.transparentColor_;
    transparent_ = source.transparent_;
    hasAlpha_ = source.hasAlpha_;
}

void TBitmap::ReleaseImage() {
    pixelFormat_ = pfDevice;
    width_ = 0;
    height_ = 0;
    rowStride_ = 0;
    pixels_.clear();
    palette_.clear();
    transparentColor_ = clBlack;
    transparent_ = false;
    hasAlpha_ = false;
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == pfCustom) {
        throw EInvalidGraphic("Invalid pixel format: custom layouts cannot be stored");
    }
    // The same format returns early, so the pixels and any palette the caller set survive.
    if (format == pixelFormat_) {
        return;
    }
    // Reallocate runs first: if the size check or the allocation throws, the format, pixels and
    // palette stay as they were.
    Reallocate(format, width_, height_, false);
    // Indexed formats get a gray ramp. Other formats get an empty palette, which drops any earlier
    // one.
    palette_ = DefaultPalette(format);
}

void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
    // An unchanged size keeps the existing block instead of copying it row by row.
    if (width == width_ && height == height_) {
        return;
    }
    Reallocate(pixelFormat_, width, height, true);
}

void TBitmap::CheckSize(TPixelFormat format, std::int64_t width, std::int64_t height) {
    // Checking the dimensions alone first keeps the product below within int64: at most 4,000,000
    // bytes per row times 1,000,000 rows.
    if (width < 0 || height < 0 || width > kMaxDimension || height > kMaxDimension) {
        throw ETooLargeGraphic("Image size " + std::to_string(width) + " x " +
                               std::to_string(height) + " is not supported");
    }
    const std::int64_t stride = RowStrideFor(format, width);
    // A negative stride catches pfCustom, whose BitsPerPixel is 0.
    if (stride < 0 || stride * height > kMaxPixelBytes) {
        throw ETooLargeGraphic("Image size " + std::to_string(width) + " x " +
                               std::to_string(height) + " is too large");
    }
}

void TBitmap::Reallocate(TPixelFormat format, std::int32_t width, std::int32_t height,
                         bool keepPixels) {
    CheckSize(format, width, height);
    const std::int64_t stride = RowStrideFor(format, width);
    // The new block is zero-filled, so any byte not copied below reads as zero.
    TByteBlock pixels(std::size_t(stride * height));
    // Bytes are carried over only when the layout stays the same, since another format would read
    // them differently.
    if (keepPixels && format == pixelFormat_ && !pixels_.empty()) {
        const std::int32_t rows = std::min(height, height_);
        // Copies the overlap: rows up to the smaller height and bytes up to the smaller stride.
        // Growing a 24-bit width from 3 to 5 copies 12 of the 16 bytes in each row.
        const std::size_t bytes = std::size_t(std::min<std::int64_t>(stride, rowStride_));
        for (std::int32_t y = 0; y < rows; ++y) {
            std::memcpy(pixels.data() + std::size_t(y) * std::size_t(stride),
                        pixels_.data() + std::size_t(y) * std::size_t(rowStride_), bytes);
        }
    }
    // Moving the new block in frees the old one.
    pixels_ = std::move(pixels);
    pixelFormat_ = format;
    width_ = width;
    height_ = height;
    rowStride_ = std::int32_t(stride);
}

TPalette TBitmap::DefaultPalette(TPixelFormat format) const {
    // A gray ramp: indexed pixels are visible even before a palette is set.
    const int bits = format == pf1bit ? 1 : format == pf4bit ? 4 : format == pf8bit ? 8 : 0;
    TPalette palette;
    if (bits == 0) {
        return palette;
    }
    const int count = 1 << bits;
    palette.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // Spreads the levels from 0 to 255. For 4 bits, count is 16, entry 1 is 17 and entry 15 is
        // 255; for 1 bit the two entries are 0 and 255.
        const auto level = std::uint8_t(i * 255 / (count - 1));
        palette[std::size_t(i)] = {level, level, level, 0};
    }
    return palette;
}

void TBitmap::SetPalette(TPalette palette) {
    // A longer palette is cut to its first 256 entries rather than rejected.
    if (palette.size() > kMaxPaletteEntries) {
        palette.resize(kMaxPaletteEntries);
    }
    palette_ = std::move(palette);
}

std::uint8_t* TBitmap::ScanLine(std::int32_t row) {
    // An empty block also raises, so a bitmap with a zero dimension never hands out a row pointer.
    if (row < 0 || row >= height_ || pixels_.empty()) {
        throw EInvalidGraphic("Scan line index out of range");
    }
    return pixels_.data() + std::size_t(row) * std::size_t(rowStride_);
}

const std::uint8_t* TBitmap::ScanLine(std::int32_t row) const {
    // The const overload reuses the checking overload and only reads through the cast.
    return const_cast<TBitmap*>(this)->ScanLine(row);
}

namespace {

// Uses squared RGB distance and keeps the first entry on a tie. An empty palette yields 0.
int NearestPaletteIndex(const TPalette& palette, TColor color) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = int(palette[i].peRed) - ColorRed(color);
        const int dg = int(palette[i].peGreen) - ColorGreen(color);
        const int db = int(palette[i].peBlue) - ColorBlue(color);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

}  // namespace

void TBitmap::FillRect(const TRect& rect, TColor color) {
    // Clips the rectangle to the bitmap. Right and Bottom are exclusive, so a rect from Left 2 to
    // Right 2 fills nothing.
    const std::int32_t left = std::max(rect.Left, 0);
    const std::int32_t top = std::max(rect.Top, 0);
    const std::int32_t right = std::min(rect.Right, width_);
    const std::int32_t bottom = std::min(rect.Bottom, height_);
    if (left >= right || top >= bottom) {
        return;
    }
    const std::uint8_t r = ColorRed(color);
    const std::uint8_t g = ColorGreen(color);
    const std::uint8_t b = ColorBlue(color);
    // Found once per call, not once per row; only the indexed formats use it.
    const int index = NearestPaletteIndex(palette_, color);
    for (std::int32_t y = top; y < bottom; ++y) {
        std::uint8_t* line = ScanLine(y);
        switch (pixelFormat_) {
            case pf1bit:
                for (std::int32_t x = left; x < right; ++x) {
                    // Bit 7 of each byte is the leftmost pixel, so x = 10 is byte 1 with mask
                    // 0x20. Only bit 0 of the index is stored.
                    const auto bit = std::uint8_t(0x80 >> (x & 7));
                    line[x >> 3] =
                        std::uint8_t(index & 1 ? line[x >> 3] | bit : line[x >> 3] & ~bit);
                }
                break;
            case pf4bit:
                for (std::int32_t x = left; x < right; ++x) {
                    std::uint8_t& cell = line[x >> 1];
                    // Even x takes the high nibble and odd x the low one; the neighbouring pixel's
                    // nibble is kept.
                    cell = (x & 1) ? std::uint8_t((cell & 0xF0) | (index & 0x0F))
                                   : std::uint8_t((cell & 0x0F) | ((index & 0x0F) << 4));
                }
                break;
            case pf8bit:
                // The palette index itself is the byte value of each pixel.
                std::memset(line + left, index, std::size_t(right - left));
                break;
            case pf15bit: {
                // Keeps the top five bits of each channel: pure red gives 31 << 10 = 0x7C00, which
                // is written low byte first.
                const auto word = std::uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                for (std::int32_t x = left; x < right; ++x) {
                    line[2 * x] = std::uint8_t(word & 0xFF);
                    line[2 * x + 1] = std::uint8_t(word >> 8);
                }
                break;
            }
            case pf24bit:
                for (std::int32_t x = left; x < right; ++x) {
                    line[3 * x] = b;
                    line[3 * x + 1] = g;
                    line[3 * x + 2] = r;
                }
                break;
            case pf32bit:
            case pfDevice:
                for (std::int32_t x = left; x < right; ++x) {
                    line[4 * x] = b;
                    line[4 * x + 1] = g;
                    line[4 * x + 2] = r;
                    // The fourth byte is set to 255 so the filled pixels are opaque when HasAlpha
                    // is on.
                    line[4 * x + 3] = 0xFF;
                }
                break;
            case pfCustom:
                return;
        }
    }
}

void TBitmap::ReadFromStream(TStream& /*stream*/) {
    throw EInvalidGraphic("Bitmap image is not valid");
}

// Does nothing when no handler is set. The handler receives this bitmap as Sender.
void TBitmap::Progress(TProgressStage stage, std::uint8_t percentDone, bool redrawNow,
                       const TRect& r, const std::string& msg) {
    if (OnProgress) {
        OnProgress(*this, stage, percentDone, redrawNow, r, msg);
    }
}

}  // namespace corvala
