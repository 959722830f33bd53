// Documents written by ImageMagick (tests/psd/fixtures, made by
// make_fixtures.sh from patterns computed again here) and by Photoshop (the
// shared test images).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "PsdTestSupport.h"
#include "framework/Exceptions.h"
#include "tests/support/TestData.h"

namespace corvala::psdtest {
namespace {

// Every ImageMagick fixture is 40 by 7 pixels; the patterns below split it at x = 20 into two
// halves of 20 columns.
constexpr int W = 40;
constexpr int H = 7;

// Red steps by 6 per column and 7 per row and wraps past 255 (x = 39, y = 6 gives 276, shown as
// 20); green falls from 255 to 21 across the width; blue is 40 on the left half and 200 on the
// right.
TColor RgbPattern(int x, int y) {
    return RGBToColor(std::uint8_t((6 * x + 7 * y) % 256), std::uint8_t(255 - 6 * x),
                      x < 20 ? 40 : 200);
}

// The level 6x + 20y is wrapped into a byte and used for all three channels, e.g. (39, 6) gives
// 354 % 256 = 98.
TColor GrayPattern(int x, int y) {
    const auto v = std::uint8_t((6 * x + 20 * y) % 256);
    return RGBToColor(v, v, v);
}

// (255 - X)(255 - K) / 255, truncated: the CMYK conversion of one channel.
std::uint8_t FromInk(int x, int k) {
    // For x = 100 and k = 20 this gives 155 * 235 = 36425, / 255 = 142.8, kept as 142; with no ink
    // at all, (0, 0), the channel is 255.
    return std::uint8_t((255 - x) * (255 - k) / 255);
}

// The three inks 6x, 30y and 255 - 6x each become one of red, green and blue through FromInk, with
// black ink 20 on the left half and none on the right.
TColor CmykPattern(int x, int y) {
    const int k = x < 20 ? 20 : 0;
    return RGBToColor(FromInk(6 * x, k), FromInk(30 * y, k), FromInk(255 - 6 * x, k));
}

// One fixture name, the pixel format its composite must load as, and the color expected at each
// (x, y).
struct FixtureCase {
    const char* file;
    TPixelFormat format;
    std::function<TColor(int, int)> expected;
};

TEST(PsdFixturesTest, ImageMagickDocumentsShowTheirPatterns) {
    // Indexed files repeat the color of each even column in the odd column after it, e.g. x = 5
    // shows the color of x = 4; bitmap pixels are black where x + y is a multiple of 3; 16-bit
    // files must show the same 8-bit values as their 8-bit siblings.
    const FixtureCase cases[] = {
        {"rgb", pf24bit, RgbPattern},
        {"rgb16", pf24bit, RgbPattern},
        {"rgba", pf32bit, RgbPattern},
        {"gray", pf8bit, GrayPattern},
        {"gray16", pf8bit, GrayPattern},
        {"indexed", pf8bit, [](int x, int y) { return RgbPattern(x - x % 2, y); }},
        {"bitmap", pf1bit, [](int x, int y) { return (x + y) % 3 == 0 ? clBlack : clWhite; }},
        {"cmyk", pf24bit, CmykPattern},
    };
    for (const auto& c : cases) {
        // Each case is read from two files, e.g. rgb_raw.psd and rgb_rle.psd, and both must give
        // the same pixels.
        for (const char* compression : {"_raw", "_rle"}) {
            const std::string file = std::string(c.file) + compression + ".psd";
            SCOPED_TRACE(file);
            const auto image = LoadPsd(ReadFileBytes(FixturePath(file)));
            ASSERT_EQ(image->Width(), W);
            ASSERT_EQ(image->Height(), H);
            ASSERT_EQ(image->PixelFormat(), c.format);
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    ASSERT_EQ(PixelColor(*image, x, y), c.expected(x, y)) << x << ", " << y;
                }
            }
        }
    }
}

TEST(PsdFixturesTest, ImageMagickAlphaChannelIsTheFourthByte) {
    for (const char* file : {"rgba_raw.psd", "rgba_rle.psd"}) {
        const auto image = LoadPsd(ReadFileBytes(FixturePath(file)));
        for (int x = 0; x < W; ++x) {
            // The alpha pattern is 6x, at most 234 at x = 39, so it fits the fourth byte of each
            // 4-byte pixel of row 3.
            EXPECT_EQ(image->ScanLine(3)[4 * x + 3], 6 * x) << file << x;
        }
        // The stored alpha bytes are present, yet the image does not report alpha.
        EXPECT_FALSE(image->HasAlpha());
    }
}

// Photoshop's documents against ImageMagick's reading of them.
TEST(PsdFixturesTest, PhotoshopColorModesMatchImageMagick) {
    CORVALA_REQUIRE_TESTDATA();
    const struct {
        const char* name;
        TPixelFormat format;
        // The largest difference allowed per channel against the reference, in 8-bit levels.
        int tolerance;
    } cases[] = {
        {"4x4_8bit_rgb", pf24bit, 0},
        {"4x4_8bit_rgba", pf32bit, 0},
        {"4x4_16bit_rgb", pf24bit, 1},
        {"4x4_8bit_grayscale", pf8bit, 0},
        {"4x4_16bit_grayscale", pf8bit, 1},
        {"4x4_8bit_duotone", pf8bit, 0},
        {"4x4_1bit_bitmap", pf1bit, 0},
        {"4x4_8bit_cmyk", pf24bit, 1},
        {"4x4_16bit_cmyk", pf24bit, 1},
        {"4x4_16bit_multichannel", pf24bit, 1},
        // Lab's saturated red lies at the edge of sRGB, where one step of a
        // stored sample moves its dark green by several levels.
        {"4x4_8bit_lab", pf24bit, 6},
        {"4x4_16bit_lab", pf24bit, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image =
            LoadPsd(ReadFileBytes(SharedPsdPath(std::string("colormodes/") + c.name + ".psd")));
        // The reference holds red, green and blue bytes for each pixel, row by row.
        const auto reference =
            ReadFileBytes(FixturePath(std::string("reference/") + c.name + ".rgb"));
        ASSERT_EQ(image->Width(), 4);
        ASSERT_EQ(image->Height(), 4);
        ASSERT_EQ(image->PixelFormat(), c.format);
        // 4 x 4 pixels at 3 bytes each make 48 bytes.
        ASSERT_EQ(reference.size(), 48u);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const TColor color = PixelColor(*image, x, y);
                // Pixel (x, y) starts at 3 * (4y + x), e.g. (1, 2) at byte 27.
                const std::uint8_t* ref = &reference[std::size_t(3 * (4 * y + x))];
                EXPECT_LE(std::abs(ColorRed(color) - ref[0]), c.tolerance) << x << ", " << y;
                EXPECT_LE(std::abs(ColorGreen(color) - ref[1]), c.tolerance) << x << ", " << y;
                EXPECT_LE(std::abs(ColorBlue(color) - ref[2]), c.tolerance) << x << ", " << y;
            }
        }
    }
}

TEST(PsdFixturesTest, PhotoshopIndexedDocumentUsesItsColorTable) {
    CORVALA_REQUIRE_TESTDATA();
    const auto bytes = ReadFileBytes(SharedPsdPath("colormodes/4x4_8bit_index_color.psd"));
    const auto image = LoadPsd(bytes);
    ASSERT_EQ(image->PixelFormat(), pf8bit);
    ASSERT_EQ(image->Palette().size(), 256u);
    // The color table follows the header and its 4-byte length; the 16
    // indices end the file.
    const std::uint8_t* table = &bytes[30];
    // One index byte per pixel of the 4 x 4 image, row by row.
    const std::uint8_t* indices = &bytes[bytes.size() - 16];
    for (int i = 0; i < 16; ++i) {
        const int index = indices[i];
        EXPECT_EQ(PixelColor(*image, i % 4, i / 4),
                  RGBToColor(table[index], table[256 + index], table[512 + index]));
    }
}

// Every document of the shared collection: the composite loads with its
// size, or fails with the message for what it holds.
TEST(PsdFixturesTest, SharedDocumentsLoadOrNameWhatTheyHold) {
    CORVALA_REQUIRE_TESTDATA();
    const struct {
        const char* file;
        int width;
        int height;
        TPixelFormat format;
        // The exception message the load must raise, or null when the file must load.
        const char* error;
    } cases[] = {
        {"0layers.psd", 1600, 1200, pf24bit, nullptr},
        {"16bit5x5.psd", 5, 5, pf24bit, nullptr},
        {"1layer.psd", 101, 55, pf24bit, nullptr},
        {"2layer_8ele_tblocks.psd", 1, 1, pf24bit, nullptr},
        {"2layers.psd", 101, 55, pf24bit, nullptr},
        {"300dpi.psd", 100, 150, pf24bit, nullptr},
        {"32bit5x5.psd", 5, 5, pf24bit, nullptr},
        {"background-red-opacity-80.psd", 1000, 867, pf32bit, nullptr},
        {"broken-groups.psd", 621, 514, pf32bit, nullptr},
        {"cactus_top.psd", 16, 16, pf32bit, nullptr},
        {"clipping-mask.psd", 360, 200, pf24bit, nullptr},
        {"cmyk-spot.psd", 640, 637, pf24bit, nullptr},
        {"cmyk-alpha-spot.psd", 3300, 5100, pf24bit, nullptr},
        {"empty-layer.psd", 100, 150, pf24bit, nullptr},
        {"gray0.psd", 400, 359, pf8bit, nullptr},
        {"gray1.psd", 1800, 1200, pf8bit, nullptr},
        {"group.psd", 100, 200, pf24bit, nullptr},
        {"hidden-layer.psd", 100, 150, pf24bit, nullptr},
        {"layer-name-emoji.psd", 4, 4, pf24bit, nullptr},
        {"mask.psd", 100, 150, pf24bit, nullptr},
        {"semi-transparent-layers.psd", 100, 100, pf24bit, nullptr},
        {"transparentbg-gimp.psd", 40, 40, pf32bit, nullptr},
        {"unicode_pathname.psd", 1024, 1352, pf24bit, nullptr},
        {"colormodes/4x4_32bit_grayscale.psd", 4, 4, pf8bit, nullptr},
        {"colormodes/4x4_32bit_rgb.psd", 4, 4, pf24bit, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TPSDGraphic image;
        try {
            image.LoadFromFile(SharedPsdPath(c.file));
        } catch (const Exception& e) {
            // For a file expected to load, the message must then be empty, so any failure with a
            // message fails the case.
            EXPECT_EQ(e.Message(), c.error ? c.error : "");
            continue;
        }
        // Reaching this point without a throw when an error was expected fails the case.
        ASSERT_EQ(c.error, nullptr);
        EXPECT_EQ(image.Width(), c.width);
        EXPECT_EQ(image.Height(), c.height);
        EXPECT_EQ(image.PixelFormat(), c.format);
    }
}

// The composite as ImageMagick reads it: red, green, blue bytes per pixel.
std::vector<std::uint8_t> ImageMagickRGB(const std::string& path) {
    // [0] selects the first image of the file, the composite; -depth 8 with rgb:- writes 8-bit
    // red, green and blue bytes to standard output, and error output is discarded.
    const std::string command = "convert '" + path + "[0]' -depth 8 rgb:- 2>/dev/null";
    std::vector<std::uint8_t> data;
    FILE* pipe = ::popen(command.c_str(), "r");
    // Without a pipe the result is empty, which the caller's size check then rejects.
    if (pipe == nullptr) {
        return data;
    }
    std::uint8_t buffer[65536];
    std::size_t got = 0;
    // Reads in 64 KiB chunks until fread returns 0 at the end of the output.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        data.insert(data.end(), buffer, buffer + got);
    }
    ::pclose(pipe);
    return data;
}

// 32-bit documents hold linear floating-point samples, 0 to 1: shown as
// ImageMagick shows them (and as the TIFF reader shows float samples), not
// gamma-encoded like their 8- and 16-bit siblings.
TEST(PsdFixturesTest, FloatingPointDocumentsMatchImageMagick) {
    for (const char* file : {"32bit5x5.psd", "300dpi.psd", "colormodes/4x4_32bit_grayscale.psd",
                             "colormodes/4x4_32bit_rgb.psd"}) {
        SCOPED_TRACE(file);
        const std::string path = SharedPsdPath(file);
        const auto image = LoadPsd(ReadFileBytes(path));
        const auto expected = ImageMagickRGB(path);
        // An empty or short output from convert fails here before any pixel is compared.
        ASSERT_EQ(expected.size(), std::size_t(image->Width()) * image->Height() * 3);
        // Keeps the largest difference over every channel of every pixel, so one check covers the
        // whole image.
        int worst = 0;
        for (int y = 0; y < image->Height(); ++y) {
            for (int x = 0; x < image->Width(); ++x) {
                const TColor c = PixelColor(*image, x, y);
                const std::size_t at = (std::size_t(y) * image->Width() + x) * 3;
                worst = std::max({worst, std::abs(ColorRed(c) - expected[at]),
                                  std::abs(ColorGreen(c) - expected[at + 1]),
                                  std::abs(ColorBlue(c) - expected[at + 2])});
            }
        }
        EXPECT_LE(worst, 1);
    }
}

}  // namespace
}  // namespace corvala::psdtest
