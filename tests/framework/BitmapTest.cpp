/*
 * Checks TBitmap's storage rules: each row's byte length padded to a multiple of four, sizes
 * refused before any memory is taken, bounds-checked scan lines, resizing that keeps the shared
 * pixels, and FillRect writing each pixel format's own byte layout. It also checks how
 * ReleaseImage, Assign and SetPalette treat format, palette and transparency. Each test builds its
 * own bitmap, so none depends on another.
 */
#include <gtest/gtest.h>

#include "framework/Bitmap.h"
#include "framework/Exceptions.h"

namespace corvala {
namespace {

TEST(BitmapTest, RowsArePaddedToFourBytes) {
    struct Case {
        TPixelFormat format;
        std::int32_t width;
        std::int32_t stride;
    };
    // Stride is the row's bits rounded up to whole bytes, then up to a multiple of four: 33
    // one-bit pixels take 5 bytes and become 8, 9 four-bit pixels take 5 and become 8, and 5
    // 24-bit pixels take 15 and become 16.
    const Case cases[] = {
        {pf1bit, 1, 4},  {pf1bit, 33, 8},  {pf4bit, 9, 8},   {pf8bit, 5, 8},
        {pf15bit, 3, 8}, {pf24bit, 5, 16}, {pf32bit, 3, 12}, {pfDevice, 2, 8},
    };
    for (const auto& c : cases) {
        TBitmap b;
        b.SetPixelFormat(c.format);
        b.SetSize(c.width, 2);
        EXPECT_EQ(b.RowStride(), c.stride) << int(c.format) << " x " << c.width;
        // Consecutive scan lines must lie exactly one stride apart, so the reported stride is also
        // the real layout in memory.
        EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), c.stride);
    }
}

TEST(BitmapTest, HugeOrNegativeSizesAreRefusedBeforeAllocating) {
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    EXPECT_THROW(b.SetSize(1'000'001, 1), EInvalidGraphic);
    EXPECT_THROW(b.SetSize(1, 1'000'001), EInvalidGraphic);
    // Each side is under the per-side limit, but 100,000 × 100,000 pixels at four bytes each is 40
    // GB, so the total is refused.
    EXPECT_THROW(b.SetSize(100'000, 100'000), EInvalidGraphic);  // 40 GB
    EXPECT_THROW(b.SetSize(-1, 5), EInvalidGraphic);
    // The refused calls leave the bitmap as it was: still zero wide.
    EXPECT_EQ(b.Width(), 0);
    b.SetSize(1'000'000, 1);  // the limit itself is fine
    EXPECT_EQ(b.Width(), 1'000'000);
}

TEST(BitmapTest, ScanLineOutsideTheImageRaises) {
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(4, 4);
    EXPECT_THROW(b.ScanLine(4), EInvalidGraphic);
    EXPECT_THROW(b.ScanLine(-1), EInvalidGraphic);
}

TEST(BitmapTest, ResizeKeepsTheCommonArea) {
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(4, 2);
    b.ScanLine(1)[2] = 7;
    // Growing the height keeps the existing rows and zero-fills the new one.
    b.SetHeight(3);
    EXPECT_EQ(b.ScanLine(1)[2], 7);
    EXPECT_EQ(b.ScanLine(2)[2], 0);
}

TEST(BitmapTest, FillRectClipsAndUsesEachFormatsLayout) {
    TBitmap rgb;
    rgb.SetPixelFormat(pf24bit);
    rgb.SetSize(3, 3);
    // The rectangle runs past the 3 × 3 bitmap and is clipped to it; row 0 lies outside it and
    // stays untouched.
    rgb.FillRect({1, 1, 10, 10}, RGBToColor(10, 20, 30));
    EXPECT_EQ(rgb.ScanLine(0)[3], 0);
    const std::uint8_t* p = rgb.ScanLine(2) + 6;
    // 24-bit pixels are stored blue, green, red; ScanLine(2) + 6 is the pixel at x = 2.
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);

    TBitmap indexed;
    indexed.SetPixelFormat(pf4bit);
    indexed.SetPalette({{0, 0, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}});
    indexed.SetSize(3, 1);
    // The colour goes to the nearest palette entry, index 2 (white); two pixels share a byte, the
    // first in the high nibble, so pixels 1 and 2 give 0x02 and 0x20.
    indexed.FillRect({1, 0, 3, 1}, RGBToColor(250, 250, 250));
    EXPECT_EQ(indexed.ScanLine(0)[0], 0x02);
    EXPECT_EQ(indexed.ScanLine(0)[1], 0x20);

    TBitmap mono;
    mono.SetPixelFormat(pf1bit);
    mono.SetSize(10, 1);
    mono.FillRect({0, 0, 10, 1}, clWhite);
    // Ten white one-bit pixels set bits from the most significant: a full first byte, then the top
    // two bits of the second, 0xC0.
    EXPECT_EQ(mono.ScanLine(0)[0], 0xFF);
    EXPECT_EQ(mono.ScanLine(0)[1], 0xC0);

    TBitmap word;
    word.SetPixelFormat(pf15bit);
    word.SetSize(1, 1);
    word.FillRect({0, 0, 1, 1}, RGBToColor(255, 0, 8));
    // Five bits per channel with red highest: 255 gives 31 << 10 = 0x7C00, blue 8 gives 1, and the
    // word is stored low byte first.
    EXPECT_EQ(word.ScanLine(0)[0] | (word.ScanLine(0)[1] << 8), 0x7C01);
}

TEST(BitmapTest, ReleaseImageEmptiesToTheDeviceFormat) {
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(2, 2);
    b.SetTransparent(true);
    b.ReleaseImage();
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.PixelFormat(), pfDevice);
    EXPECT_TRUE(b.Palette().empty());
    EXPECT_FALSE(b.Transparent());
}

TEST(BitmapTest, AssignCopiesPixelsPaletteAndTransparency) {
    TBitmap a;
    a.SetPixelFormat(pf8bit);
    a.SetPalette({{1, 2, 3, 0}});
    a.SetSize(2, 2);
    a.ScanLine(1)[1] = 9;
    a.SetTransparentColor(RGBToColor(1, 2, 3));
    a.SetTransparent(true);
    TBitmap b;
    b.Assign(a);
    EXPECT_EQ(b.PixelFormat(), pf8bit);
    EXPECT_EQ(b.Palette(), a.Palette());
    EXPECT_EQ(b.ScanLine(1)[1], 9);
    EXPECT_TRUE(b.Transparent());
    EXPECT_EQ(b.TransparentColor(), RGBToColor(1, 2, 3));
}

TEST(BitmapTest, PaletteIsCutAt256AndCustomFormatIsRefused) {
    TBitmap b;
    b.SetPalette(TPalette(300));
    EXPECT_EQ(b.Palette().size(), 256u);
    EXPECT_THROW(b.SetPixelFormat(pfCustom), EInvalidGraphic);
}

}  // namespace
}  // namespace corvala
