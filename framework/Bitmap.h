#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/ByteBlock.h"
#include "framework/Graphic.h"
#include "framework/Types.h"

namespace corvala {

class TStream;

// Pixel layouts of a bitmap's rows. pfDevice is the format an emptied
// bitmap has; when given a size it stores 32-bit pixels like pf32bit.
// pfCustom names layouts that have no storage and cannot be allocated.
enum TPixelFormat : std::uint8_t {
    pfDevice,
    pf1bit,   // indexed, most significant bit first
    pf4bit,   // indexed, high nibble first
    pf8bit,   // indexed
    pf15bit,  // 16-bit little-endian words: 0rrrrrgggggbbbbb
    pf24bit,  // bytes blue, green, red
    pf32bit,  // bytes blue, green, red, alpha
    pfCustom,
};

struct TPaletteEntry {
    std::uint8_t peRed = 0;
    std::uint8_t peGreen = 0;
    std::uint8_t peBlue = 0;
    std::uint8_t peFlags = 0;
    friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

// At most 256 entries; the bitmap cuts longer palettes.
using TPalette = std::vector<TPaletteEntry>;
constexpr std::size_t kMaxPaletteEntries = 256;

enum TProgressStage : std::uint8_t { psStarting, psRunning, psEnding };

class TBitmap;
using TProgressEvent =
    std::function<void(TBitmap& Sender, TProgressStage Stage, std::uint8_t PercentDone,
                       bool RedrawNow, const TRect& R, const std::string& Msg)>;

#ifdef CORVALA_FUZZING
// Fuzz builds cap the pixels at 1 MiB: an input claiming a huge image then
// fails in microseconds instead of zeroing a gigabyte, so that millions of
// executions fit in hours. Every other step of a load is the same.
inline constexpr std::int64_t kBitmapPixelBytesLimit = std::int64_t(1) << 20;
#else
inline constexpr std::int64_t kBitmapPixelBytesLimit = std::int64_t(1) << 30;
#endif

// An off-screen image with a pixel format, an optional palette and direct
// row access. Rows are stored top-down, each padded to a multiple of four
// bytes, so that the application can wrap them without copying.
class TBitmap : public TGraphic {
  public:
    // Upper bounds that no header can talk the bitmap past.
    static constexpr std::int32_t kMaxDimension = 1'000'000;
    static constexpr std::int64_t kMaxPixelBytes = kBitmapPixelBytesLimit;

    TBitmap() = default;
    ~TBitmap() override = default;

    // Copies image, format, palette and transparency (not the progress handler).
    virtual void Assign(const TBitmap& source);

    // Drops the image: size 0 x 0, pfDevice, no palette, transparency off.
    void ReleaseImage();

    TPixelFormat PixelFormat() const { return pixelFormat_; }
    // Changing the format discards the pixels (the new rows are zero).
    // Raises EInvalidGraphic for pfCustom.
    void SetPixelFormat(TPixelFormat format);

    std::int32_t Width() const final { return width_; }
    std::int32_t Height() const final { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    // Resizing keeps the pixels of the area common to both sizes; new pixels
    // are zero. Raises EInvalidGraphic for negative or oversized dimensions,
    // before anything is allocated.
    void SetWidth(std::int32_t width) { SetSize(width, height_); }
    void SetHeight(std::int32_t height) { SetSize(width_, height); }
    void SetSize(std::int32_t width, std::int32_t height);

    const TPalette& Palette() const { return palette_; }
    void SetPalette(TPalette palette);

    // Row access; raises EInvalidGraphic for a row outside 0 .. Height - 1.
    std::uint8_t* ScanLine(std::int32_t row);
    const std::uint8_t* ScanLine(std::int32_t row) const;
    std::int32_t RowStride() const { return rowStride_; }
    std::uint8_t* Bits() { return pixels_.data(); }
    const std::uint8_t* Bits() const { return pixels_.data(); }

    // Fills the part of rect inside the bitmap with a colour: indexed
    // formats take the nearest palette entry, 32-bit pixels become opaque.
    void FillRect(const TRect& rect, TColor color);

    TColor TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(TColor color) { transparentColor_ = color; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on) { transparent_ = on; }

    // Whether the fourth byte of 32-bit pixels is alpha to blend with, rather
    // than padding. Readers set it for images with an alpha channel.
    bool HasAlpha() const { return hasAlpha_; }
    void SetHasAlpha(bool on) { hasAlpha_ = on; }

    TProgressEvent OnProgress;

    const TBitmap& PixelBitmap() override { return *this; }

    static int BitsPerPixel(TPixelFormat format);
    // Raises ETooLargeGraphic when a bitmap of this format and size would
    // pass the limits above; readers call it before they allocate anything.
    static void CheckSize(TPixelFormat format, std::int64_t width, std::int64_t height);
    // Bytes of one stored row, or -1 when it would not fit the limits.
    static std::int64_t RowStrideFor(TPixelFormat format, std::int64_t width);

  protected:
    // Readers override this. The plain bitmap has no file format of its own
    // and raises EInvalidGraphic.
    void ReadFromStream(TStream& stream) override;
    void Progress(TProgressStage stage, std::uint8_t percentDone, bool redrawNow, const TRect& r,
                  const std::string& msg);

  private:
    void Reallocate(TPixelFormat format, std::int32_t width, std::int32_t height, bool keepPixels);
    TPalette DefaultPalette(TPixelFormat format) const;

    TPixelFormat pixelFormat_ = pfDevice;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t rowStride_ = 0;
    TByteBlock pixels_;
    TPalette palette_;
    TColor transparentColor_ = clBlack;
    bool transparent_ = false;
    bool hasAlpha_ = false;
};

}  // namespace corvala
