/*
 * Checks that BitmapToRGBA turns every supported pixel format into four bytes per pixel, red,
 * green, blue and alpha, row by row from the top, and that WritePam puts a PAM header in front of
 * those bytes. Indexed formats are looked up in the palette, direct formats are reordered from
 * their stored blue-first layout, and the bitmap's transparent colour and alpha flag decide the
 * fourth byte.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "framework/Bitmap.h"
#include "tools/decode/PamWriter.h"

namespace corvala {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Palette entries 0, 1 and 2 are red, green and blue; the fourth byte of each entry is 0 and never
// reaches the output's alpha.
TPalette ThreeColors() {
    return {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}};
}

TEST(PamWriterTest, IndexedFormatsExpandTheirPalette) {
    TBitmap one;
    one.SetPixelFormat(pf1bit);
    one.SetSize(9, 1);
    one.SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
    // Pixels are packed most significant bit first, so 9 pixels need two bytes: this byte sets
    // pixels 0 and 7, the next byte's top bit sets pixel 8, and its other seven bits are row
    // padding.
    one.ScanLine(0)[0] = 0b10000001;
    one.ScanLine(0)[1] = 0b10000000;
    const Bytes rgba1 = BitmapToRGBA(one);
    ASSERT_EQ(rgba1.size(), 9u * 4u);
    for (int x = 0; x < 9; ++x) {
        const std::uint8_t v = (x == 0 || x == 7 || x == 8) ? 255 : 0;
        EXPECT_EQ(Bytes(rgba1.begin() + 4 * x, rgba1.begin() + 4 * x + 4), (Bytes{v, v, v, 255}))
            << "pixel " << x;
    }

    TBitmap four;
    four.SetPixelFormat(pf4bit);
    four.SetSize(3, 1);
    four.SetPalette(ThreeColors());
    // High nibble first: 0x21 gives pixel 0 index 2 (blue) and pixel 1 index 1 (green); 0x90 gives
    // pixel 2 index 9, and its low nibble is padding.
    four.ScanLine(0)[0] = 0x21;
    four.ScanLine(0)[1] = 0x90;  // index 9 is beyond the palette: black
    EXPECT_EQ(BitmapToRGBA(four), (Bytes{0, 0, 255, 255, 0, 255, 0, 255, 0, 0, 0, 255}));

    TBitmap eight;
    eight.SetPixelFormat(pf8bit);
    eight.SetSize(2, 2);
    eight.SetPalette(ThreeColors());
    // Untouched bytes are expected to read as index 0 (red), so pixels (0,0) and (1,1) come out
    // red.
    eight.ScanLine(0)[1] = 2;
    eight.ScanLine(1)[0] = 1;
    EXPECT_EQ(BitmapToRGBA(eight), (Bytes{255, 0, 0, 255, 0, 0, 255, 255,  //
                                          0, 255, 0, 255, 255, 0, 0, 255}));
}

TEST(PamWriterTest, DirectFormatsKeepTheirChannels) {
    TBitmap fifteen;
    fifteen.SetPixelFormat(pf15bit);
    fifteen.SetSize(2, 1);
    // 0rrrrrgggggbbbbb, little-endian: full red, then blue 1.
    fifteen.ScanLine(0)[0] = 0x00;
    // Bytes 0x00, 0x7C form 0x7C00, a red field of 31, which must widen to 255; the next pixel,
    // 0x0001, has a blue field of 1, which widens to 8.
    fifteen.ScanLine(0)[1] = 0x7C;
    fifteen.ScanLine(0)[2] = 0x01;
    fifteen.ScanLine(0)[3] = 0x00;
    EXPECT_EQ(BitmapToRGBA(fifteen), (Bytes{255, 0, 0, 255, 0, 0, 8, 255}));

    TBitmap rgb;
    rgb.SetPixelFormat(pf24bit);
    rgb.SetSize(2, 1);
    const Bytes bgr = {1, 2, 3, 4, 5, 6};
    // 24-bit scan lines hold blue, green, red, so bytes 1, 2, 3 become red 3, green 2, blue 1,
    // with alpha 255 added.
    std::copy(bgr.begin(), bgr.end(), rgb.ScanLine(0));
    EXPECT_EQ(BitmapToRGBA(rgb), (Bytes{3, 2, 1, 255, 6, 5, 4, 255}));

    // Both formats store blue, green, red and a fourth byte, which becomes alpha only once
    // SetHasAlpha(true) is called.
    for (TPixelFormat format : {pf32bit, pfDevice}) {
        TBitmap bgra;
        bgra.SetPixelFormat(format);
        bgra.SetSize(1, 1);
        const Bytes pixel = {10, 20, 30, 40};
        std::copy(pixel.begin(), pixel.end(), bgra.ScanLine(0));
        EXPECT_EQ(BitmapToRGBA(bgra), (Bytes{30, 20, 10, 255})) << "padding byte ignored";
        bgra.SetHasAlpha(true);
        EXPECT_EQ(BitmapToRGBA(bgra), (Bytes{30, 20, 10, 40}));
    }
}

TEST(PamWriterTest, TheTransparentColourBecomesAlphaZero) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(2, 1);
    const Bytes bgr = {0, 0, 255, 0, 255, 0};  // red, green
    std::copy(bgr.begin(), bgr.end(), bitmap.ScanLine(0));
    // Setting the colour alone changes nothing; only SetTransparent(true) below gives the matching
    // pixel alpha 0, and its colour channels are kept.
    bitmap.SetTransparentColor(RGBToColor(0, 255, 0));
    EXPECT_EQ(BitmapToRGBA(bitmap), (Bytes{255, 0, 0, 255, 0, 255, 0, 255}));
    bitmap.SetTransparent(true);
    EXPECT_EQ(BitmapToRGBA(bitmap), (Bytes{255, 0, 0, 255, 0, 255, 0, 0}));

    TBitmap indexed;
    indexed.SetPixelFormat(pf8bit);
    indexed.SetSize(2, 1);
    indexed.SetPalette(ThreeColors());
    indexed.ScanLine(0)[1] = 2;
    // For indexed bitmaps the transparent colour is matched against the palette colour the index
    // selects, here entry 2, blue.
    indexed.SetTransparentColor(RGBToColor(0, 0, 255));
    indexed.SetTransparent(true);
    EXPECT_EQ(BitmapToRGBA(indexed), (Bytes{255, 0, 0, 255, 0, 0, 255, 0}));
}

TEST(PamWriterTest, HeaderDescribesAnRGBAlphaImage) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(3, 2);
    std::ostringstream out;
    WritePam(out, bitmap);
    const std::string header =
        "P7\nWIDTH 3\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    // After the header come 3 x 2 pixels of 4 bytes each, 24 bytes, with nothing after them.
    ASSERT_EQ(out.str().size(), header.size() + 3 * 2 * 4);
    EXPECT_EQ(out.str().substr(0, header.size()), header);
    std::string blackPixels;
    for (int i = 0; i < 6; ++i) {
        // A bitmap whose pixels were never written is expected to come out opaque black.
        blackPixels += std::string("\0\0\0\xFF", 4);
    }
    EXPECT_EQ(out.str().substr(header.size()), blackPixels);
}

}  // namespace
}  // namespace corvala
