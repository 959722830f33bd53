// GIF specifics: a screen too large to hold, frames placed on the screen,
// files damaged after their first frame.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/GIFGraphic.h"
#include "tests/webp_gif_raw/ReferenceImages.h"

namespace corvala::testing {
namespace {

namespace fs = std::filesystem;

// A GIF89a of one frame: a two-color global table (black, white), the frame
// at Left, Top, of Width x Height, every pixel of index 1 (white), with
// index 0 transparent when asked.
std::vector<std::uint8_t> OneFrameGif(std::uint16_t ScreenWidth, std::uint16_t ScreenHeight,
                                      std::uint16_t Left, std::uint16_t Top, std::uint16_t Width,
                                      std::uint16_t Height, bool Transparent = false) {
    auto put16 = [](std::vector<std::uint8_t>& Out, std::uint16_t Value) {
        Out.push_back(std::uint8_t(Value));
        Out.push_back(std::uint8_t(Value >> 8));
    };
    std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    put16(gif, ScreenWidth);
    put16(gif, ScreenHeight);
    gif.insert(gif.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    if (Transparent) {
        gif.insert(gif.end(), {0x21, 0xF9, 4, 0x01, 0, 0, 0, 0});
    }
    gif.push_back(0x2C);
    put16(gif, Left);
    put16(gif, Top);
    put16(gif, Width);
    put16(gif, Height);
    gif.push_back(0);
    // Code size 2: clear (4), then index 1 for every pixel, in 3-bit codes
    // (each clear keeps the code width at 3), then end (5).
    gif.push_back(2);
    std::vector<std::uint8_t> packed;
    std::uint32_t bits = 0;
    int count = 0;
    auto code = [&](std::uint32_t Code) {
        bits |= Code << count;
        count += 3;
        while (count >= 8) {
            packed.push_back(std::uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    for (std::uint32_t i = 0; i < std::uint32_t(Width) * Height; ++i) {
        code(4);
        code(1);
    }
    code(5);
    if (count > 0) {
        packed.push_back(std::uint8_t(bits));
    }
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
        gif.push_back(std::uint8_t(n));
        gif.insert(gif.end(), packed.begin() + std::ptrdiff_t(at),
                   packed.begin() + std::ptrdiff_t(at + n));
    }
    gif.push_back(0);
    gif.push_back(0x3B);
    return gif;
}

TEST(GIF, FrameSmallerThanTheScreenSitsAtItsOffset) {
    TMemoryStream stream(OneFrameGif(8, 6, 2, 1, 3, 2));
    TGIFGraphic reader;
    reader.LoadFromStream(stream);
    ASSERT_EQ(reader.Width(), 8);
    ASSERT_EQ(reader.Height(), 6);
    EXPECT_TRUE(reader.HasAlpha());
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            const std::uint8_t* pixel = reader.ScanLine(y) + 4 * x;
            EXPECT_EQ(pixel[3], inside ? 255 : 0) << x << ", " << y;
            EXPECT_EQ(pixel[0], inside ? 255 : 0) << x << ", " << y;
        }
    }
}

TEST(GIF, FrameCoveringTheScreenHasNoAlpha) {
    TMemoryStream stream(OneFrameGif(4, 3, 0, 0, 4, 3));
    TGIFGraphic reader;
    reader.LoadFromStream(stream);
    EXPECT_FALSE(reader.HasAlpha());
    EXPECT_EQ(reader.PixelFormat(), pf32bit);
}

TEST(GIF, FrameReachingPastTheScreenIsCut) {
    TMemoryStream stream(OneFrameGif(8, 8, 6, 6, 4, 4));
    TGIFGraphic reader;
    reader.LoadFromStream(stream);
    ASSERT_EQ(reader.Width(), 8);
    EXPECT_EQ(reader.ScanLine(7)[4 * 7 + 3], 255);
    EXPECT_EQ(reader.ScanLine(5)[4 * 7 + 3], 0);
}

TEST(GIF, HugeScreenIsRefusedBeforeAllocation) {
    TMemoryStream stream(OneFrameGif(65535, 65535, 0, 0, 1, 1));
    TGIFGraphic reader;
    EXPECT_THROW(reader.LoadFromStream(stream), ETooLargeGraphic);
}

TEST(GIF, HugeFirstFrameIsRefusedBeforeAllocation) {
    // The screen grows to a first frame larger than itself.
    std::vector<std::uint8_t> gif = OneFrameGif(16, 16, 0, 0, 1, 1);
    // Width and height of the frame descriptor: after the header (13), the
    // table (6) and the separator, left and top.
    const std::size_t size = 13 + 6 + 1 + 4;
    gif[size] = gif[size + 1] = gif[size + 2] = gif[size + 3] = 0xFF;
    TMemoryStream stream(gif);
    TGIFGraphic reader;
    EXPECT_THROW(reader.LoadFromStream(stream), ETooLargeGraphic);
}

TEST(GIF, DamageAfterTheFirstFrameGoesUnnoticed) {
    std::vector<std::uint8_t> gif = OneFrameGif(4, 4, 0, 0, 4, 4, true);
    gif.pop_back();  // the trailer
    gif.insert(gif.end(), {0x2C, 1, 2, 3, 0xFF, 0xFF, 0xFF});
    TMemoryStream stream(gif);
    TGIFGraphic reader;
    reader.LoadFromStream(stream);
    EXPECT_EQ(reader.Width(), 4);
    EXPECT_TRUE(reader.HasAlpha()) << "the transparent index is set";
    EXPECT_EQ(reader.ScanLine(3)[4 * 3 + 3], 255) << "index 1 is opaque";
}

TEST(GIF, FirstFrameCutShortFailsCleanly) {
    std::vector<std::uint8_t> gif = OneFrameGif(40, 40, 0, 0, 40, 40);
    gif.resize(gif.size() / 2);
    TMemoryStream stream(gif);
    TGIFGraphic reader;
    EXPECT_THROW(reader.LoadFromStream(stream), EInvalidGraphic);
}

TEST(GIF, InterlacedFrameMatchesThePlainOne) {
    // image-rs's interlaced test animation against ImageMagick comes with
    // the table of all files; here the rows of an interlaced frame land in
    // their places: the reference's first frame has them in order.
    const fs::path file = fs::path(CORVALA_TESTDATA_DIR) /
                          "modern/gif/image-rs-image/tests/images/gif/anim/interlaced.gif";
    TGIFGraphic reader;
    reader.LoadFromFile(file.string());
    EXPECT_TRUE(reader.Properties.IsInterlaced);
    const fs::path out = ScratchFolder() / "interlaced.pam";
    ASSERT_TRUE(RunCommand("convert " + Quoted(file.string() + "[0]") +
                           " -background none -flatten " + Quoted("pam:" + out.string())));
    const auto reference = ReadNetpbm(out);
    ASSERT_TRUE(reference);
    const auto difference = Compare(reader, *reference);
    ASSERT_TRUE(difference);
    EXPECT_EQ(difference->Color, 0.0);
}

}  // namespace
}  // namespace corvala::testing
