// Every color mode the reader shows, written by hand, raw and PackBits.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <functional>

#include "PsdTestSupport.h"
#include "PsdWriter.h"

namespace corvala::psdtest {
namespace {

// 13 is not a multiple of 8, so a bitmap row needs 2 bytes with 3 unused bits.
constexpr std::uint32_t W = 13;
constexpr std::uint32_t H = 3;

TColor Gray(int v) {
    return RGBToColor(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v));
}

// Wraps past 255, e.g. (12, 2) gives 228 + 160 = 388, stored as 132.
int GrayValue(std::size_t x, std::size_t y) {
    return int((19 * x + 80 * y) % 256);
}

// Sample k of pixel (x, y) of the 8-bit color pattern.
int Sample(std::size_t k, std::size_t x, std::size_t y) {
    // Channels differ by 90 each, e.g. k = 1, x = 2, y = 1 gives 90 + 34 + 50 = 174.
    return int((k * 90 + x * 17 + y * 50) % 256);
}

std::vector<std::uint8_t> Plane8(std::size_t k) {
    // A W x H plane holding sample k of each pixel, one byte each.
    return MakePlane(W, H, [k](std::size_t x, std::size_t y) { return Sample(k, x, y); });
}

// Byte x of a row belongs to pixel x / 2, so the plane is 2W bytes wide; e.g. sample 174 is stored
// as 0xAEAE, 44718.
std::vector<std::uint8_t> Plane16(std::size_t k) {
    // Each 8-bit sample v stored as v * 257, big-endian: both bytes are v.
    return MakePlane(2 * W, H, [k](std::size_t x, std::size_t y) { return Sample(k, x / 2, y); });
}

// Four big-endian bytes of a float.
std::array<std::uint8_t, 4> FloatBytes(float v) {
    // The float's bits as one 32-bit word, split most significant byte first.
    const auto bits = std::bit_cast<std::uint32_t>(v);
    return {std::uint8_t(bits >> 24), std::uint8_t(bits >> 16), std::uint8_t(bits >> 8),
            std::uint8_t(bits)};
}

// A 32-bit plane of floats Value(x, y).
template <typename F>
std::vector<std::uint8_t> PlaneFloat(F Value) {
    // Rows are 4W bytes: byte x is byte x % 4 of the float for pixel x / 4.
    return MakePlane(4 * W, H, [Value](std::size_t x, std::size_t y) {
        return FloatBytes(Value(x / 4, y))[x % 4];
    });
}

// Each 8-bit sample v stored as the float v / 255.
std::vector<std::uint8_t> Plane32(std::size_t k) {
    // The reader must turn v / 255 back into v exactly, since the rgb32 cases compare colors with
    // no tolerance.
    return PlaneFloat([k](std::size_t x, std::size_t y) { return float(Sample(k, x, y)) / 255; });
}

// Every document here is W x H; the channel count follows the number of planes, and callers may
// change it afterwards.
PsdDocument Document(std::uint16_t mode, std::uint16_t depth,
                     std::vector<std::vector<std::uint8_t>> planes) {
    PsdDocument doc;
    doc.mode = mode;
    doc.depth = depth;
    doc.width = W;
    doc.height = H;
    doc.channels = std::uint16_t(planes.size());
    doc.planes = std::move(planes);
    return doc;
}

struct ModeCase {
    const char* name;
    PsdDocument doc;
    TPixelFormat format;
    std::function<TColor(std::size_t, std::size_t)> expected;
};

std::vector<ModeCase> ModeCases() {
    const auto rgb = [](std::size_t x, std::size_t y) {
        return RGBToColor(std::uint8_t(Sample(0, x, y)), std::uint8_t(Sample(1, x, y)),
                          std::uint8_t(Sample(2, x, y)));
    };
    // Black where x + 2y is a multiple of 5.
    const auto bits = [](std::size_t x, std::size_t y) { return (x + 2 * y) % 5 == 0; };
    // (W + 7) / 8 = 2 bytes per row, leftmost pixel in the highest bit; the second byte covers x =
    // 8 to 15, where 13, 14 and 15 lie past the width.
    const auto bitPlane = MakePlane((W + 7) / 8, H, [&](std::size_t bx, std::size_t y) {
        int byte = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            const std::size_t x = bx * 8 + i;
            // Bits past the width are set: they must not show anywhere.
            byte = (byte << 1) | ((x >= W || bits(x, y)) ? 1 : 0);
        }
        return byte;
    });
    const auto grayPlane = MakePlane(W, H, GrayValue);

    std::vector<ModeCase> cases;
    // A set bit is expected black, a clear bit white.
    cases.push_back({"bitmap", Document(0, 1, {bitPlane}), pf1bit,
                     [=](std::size_t x, std::size_t y) { return bits(x, y) ? clBlack : clWhite; }});
    cases.push_back({"gray8", Document(1, 8, {grayPlane}), pf8bit,
                     [](std::size_t x, std::size_t y) { return Gray(GrayValue(x, y)); }});
    cases.push_back(
        {"gray16",
         Document(1, 16,
                  {MakePlane(2 * W, H,
                             [](std::size_t x, std::size_t y) { return GrayValue(x / 2, y); })}),
         pf8bit, [](std::size_t x, std::size_t y) { return Gray(GrayValue(x, y)); }});
    // The second plane is extra: it leaves the gray and the pf8bit format unchanged.
    cases.push_back({"gray with alpha", Document(1, 8, {grayPlane, Plane8(1)}), pf8bit,
                     [](std::size_t x, std::size_t y) { return Gray(GrayValue(x, y)); }});
    {
        auto doc = Document(8, 8, {grayPlane});
        doc.colorModeData.assign(524, 0x7E);  // the duotone settings block
        // The settings block is filler; only the gray plane decides the pixels.
        cases.push_back({"duotone", doc, pf8bit,
                         [](std::size_t x, std::size_t y) { return Gray(GrayValue(x, y)); }});
    }
    {
        auto doc = Document(2, 8, {MakePlane(W, H, [](std::size_t x, std::size_t y) {
                                return (x * 37 + y * 101) % 256;
                            })});
        // Three table planes of 256: red i, green 255 - i, blue i ^ 0x55, e.g. index 10 gives (10,
        // 245, 95).
        for (int plane = 0; plane < 3; ++plane) {
            for (int i = 0; i < 256; ++i) {
                doc.colorModeData.push_back(std::uint8_t(plane == 0   ? i
                                                         : plane == 1 ? 255 - i
                                                                      : i ^ 0x55));
            }
        }
        cases.push_back({"indexed", doc, pf8bit, [](std::size_t x, std::size_t y) {
                             const int i = int((x * 37 + y * 101) % 256);
                             return RGBToColor(std::uint8_t(i), std::uint8_t(255 - i),
                                               std::uint8_t(i ^ 0x55));
                         }});
    }
    cases.push_back({"rgb", Document(3, 8, {Plane8(0), Plane8(1), Plane8(2)}), pf24bit, rgb});
    // 16- and 32-bit planes hold the same 8-bit samples, so they share the expected colors of the
    // 8-bit rgb case.
    cases.push_back({"rgb16", Document(3, 16, {Plane16(0), Plane16(1), Plane16(2)}), pf24bit, rgb});
    cases.push_back({"rgb32", Document(3, 32, {Plane32(0), Plane32(1), Plane32(2)}), pf24bit, rgb});
    // A fourth channel moves the format to pf32bit without changing the colors.
    cases.push_back({"rgb32 with alpha",
                     Document(3, 32, {Plane32(0), Plane32(1), Plane32(2), Plane32(3)}), pf32bit,
                     rgb});
    cases.push_back({"gray32", Document(1, 32, {PlaneFloat([](std::size_t x, std::size_t y) {
                                            return float(GrayValue(x, y)) / 255;
                                        })}),
                     pf8bit, [](std::size_t x, std::size_t y) { return Gray(GrayValue(x, y)); }});
    {
        // Floats outside 0 to 1 are clamped; NaN shows as black.
        const float levels[] = {-1.0f, 0.0f, 0.5f, 1.0f, 7.5f, std::nanf(""), 1e-9f};
        // Each column takes level x % 7; 0.5 shows as 128, so 127.5 rounds up, while 1e-9 shows as
        // 0.
        const int shown[] = {0, 0, 128, 255, 255, 0, 0};
        cases.push_back({"gray32 out of range",
                         Document(1, 32, {PlaneFloat([&](std::size_t x, std::size_t) {
                                      return levels[x % 7];
                                  })}),
                         pf8bit, [=](std::size_t x, std::size_t) { return Gray(shown[x % 7]); }});
    }
    cases.push_back({"rgb with alpha", Document(3, 8, {Plane8(0), Plane8(1), Plane8(2), Plane8(3)}),
                     pf32bit, rgb});
    // A fifth channel leaves both the colors and pf32bit as they are with four.
    cases.push_back({"rgb with alpha and spot",
                     Document(3, 8, {Plane8(0), Plane8(1), Plane8(2), Plane8(3), Plane8(4)}),
                     pf32bit, rgb});
    // Three planes of a multichannel document show as red, green and blue.
    cases.push_back(
        {"multichannel", Document(7, 8, {Plane8(0), Plane8(1), Plane8(2)}), pf24bit, rgb});
    {
        // With black stored as 255 (no ink), red, green and blue are the
        // stored cyan, magenta and yellow; the last row is full black ink.
        const auto black =
            MakePlane(W, H, [](std::size_t, std::size_t y) { return y == H - 1 ? 0 : 255; });
        cases.push_back(
            {"cmyk", Document(4, 8, {Plane8(0), Plane8(1), Plane8(2), black}), pf24bit,
             [=](std::size_t x, std::size_t y) { return y == H - 1 ? clBlack : rgb(x, y); }});
        // The fifth plane leaves the cmyk colors unchanged.
        cases.push_back(
            {"cmyk with spot", Document(4, 8, {Plane8(0), Plane8(1), Plane8(2), black, Plane8(4)}),
             pf24bit,
             [=](std::size_t x, std::size_t y) { return y == H - 1 ? clBlack : rgb(x, y); }});
    }
    {
        // Lightness alternates 0 and 255 by column while both other planes sit at 128, giving
        // black and white columns, e.g. x = 1 is white.
        const auto lightness =
            MakePlane(W, H, [](std::size_t x, std::size_t) { return x % 2 ? 255 : 0; });
        const auto neutral = MakePlane(W, H, [](std::size_t, std::size_t) { return 128; });
        cases.push_back({"lab", Document(9, 8, {lightness, neutral, neutral}), pf24bit,
                         [](std::size_t x, std::size_t) { return x % 2 ? clWhite : clBlack; }});
    }
    return cases;
}

// The ASSERTs return from this helper at the first failure, naming the pixel.
void ExpectPixels(const ModeCase& c, const TPSDGraphic& image) {
    ASSERT_EQ(image.Width(), int(W));
    ASSERT_EQ(image.Height(), int(H));
    ASSERT_EQ(image.PixelFormat(), c.format);
    for (std::size_t y = 0; y < H; ++y) {
        for (std::size_t x = 0; x < W; ++x) {
            ASSERT_EQ(PixelColor(image, int(x), int(y)), c.expected(x, y))
                << "pixel " << x << ", " << y;
        }
    }
}

TEST(PsdModesTest, EveryModeShowsItsPixelsRawAndPacked) {
    // Every case is built with compression 0, 1 and 2, always against the same expected pixels.
    for (const std::uint16_t compression : {0, 1, 2}) {
        for (const auto& c : ModeCases()) {
            SCOPED_TRACE(testing::Message() << c.name << ", compression " << compression);
            // A copy, since c is const and each pass sets its own compression.
            auto doc = c.doc;
            doc.compression = compression;
            ExpectPixels(c, *LoadPsd(doc.Build()));
        }
    }
}

TEST(PsdModesTest, FourthRgbChannelFillsTheFourthByte) {
    for (const std::uint16_t compression : {0, 1}) {
        // The fourth byte of each pixel must come from the fourth plane, not the fifth, in raw and
        // packed data alike.
        auto doc = Document(3, 8, {Plane8(0), Plane8(1), Plane8(2), Plane8(3), Plane8(4)});
        doc.compression = compression;
        const auto image = LoadPsd(doc.Build());
        ASSERT_EQ(image->PixelFormat(), pf32bit);
        for (std::size_t y = 0; y < H; ++y) {
            for (std::size_t x = 0; x < W; ++x) {
                EXPECT_EQ(image->ScanLine(int(y))[4 * x + 3], Sample(3, x, y));
            }
        }
    }
}

TEST(PsdModesTest, BitmapModeIsMinIsWhite) {
    // Six bytes fill 3 rows of 2; only pixel (0, 0) has its bit set.
    const auto image = LoadPsd(Document(0, 1, {{0x80, 0, 0, 0, 0, 0}}).Build());
    ASSERT_EQ(image->Palette().size(), 2u);
    EXPECT_EQ(image->Palette()[0], (TPaletteEntry{255, 255, 255, 0}));
    EXPECT_EQ(image->Palette()[1], (TPaletteEntry{0, 0, 0, 0}));
}

TEST(PsdModesTest, PackedBitmapRowsFillOnlyTheirBytes) {
    // Each packed row claims 128 bytes of ink; a 13-pixel row holds two bytes,
    // the rest of the stored row and the next row stay untouched.
    auto doc = Document(0, 1, {});
    // No planes gives zero channels, so the single channel is set here; the packed rows are
    // appended by hand after Build's output.
    doc.channels = 1;
    doc.compression = 1;
    doc.rowCounts = std::vector<std::uint16_t>{2, 2, 2};
    auto bytes = doc.Build();
    for (int row = 0; row < 3; ++row) {
        // 0x81 as a signed byte is -127, repeating the next byte 128 times, far more than the 2
        // bytes a row holds.
        bytes.push_back(0x81);  // 128 copies
        bytes.push_back(0xFF);
    }
    const auto image = LoadPsd(bytes);
    ASSERT_EQ(image->PixelFormat(), pf1bit);
    // The stride of 4 exceeds the 2 bytes a 13-pixel row needs; bytes 2 and 3 must stay 0 although
    // each run expands to 128.
    ASSERT_EQ(image->RowStride(), 4);
    for (int y = 0; y < 3; ++y) {
        const std::uint8_t* row = image->ScanLine(y);
        EXPECT_EQ(row[0], 0xFF);
        EXPECT_EQ(row[1], 0xFF);
        EXPECT_EQ(row[2], 0);
        EXPECT_EQ(row[3], 0);
    }
}

TEST(PsdModesTest, IndexedPaletteTakesItsPlanesFromTheColorTable) {
    // Entries are a third of the table length, at most 256: 48 gives 16, 772 and 1000 give 256
    // with the extra bytes unused, and 2 gives an empty palette.
    const struct {
        std::size_t length;
        std::size_t entries;
        std::size_t planeStride;  // where the greens and blues start
    } cases[] = {
        {768, 256, 256}, {48, 16, 16}, {772, 256, 256}, {1000, 256, 256}, {2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Pixel x holds index x, from 0 to 12.
        auto doc = Document(2, 8, {MakePlane(W, H, [](std::size_t x, std::size_t) { return x; })});
        for (std::size_t i = 0; i < c.length; ++i) {
            // i * 7 repeats every 256 bytes; adding i / 256 makes each 256-byte plane differ from
            // the one before, e.g. byte 256 is 1 while byte 0 is 0.
            doc.colorModeData.push_back(std::uint8_t(i * 7 + i / 256));
        }
        const auto image = LoadPsd(doc.Build());
        const TPalette& palette = image->Palette();
        ASSERT_EQ(palette.size(), c.entries);
        for (std::size_t i = 0; i < c.entries; ++i) {
            const auto at = [&](std::size_t k) { return doc.colorModeData[k]; };
            EXPECT_EQ(palette[i],
                      (TPaletteEntry{at(i), at(i + c.planeStride), at(i + 2 * c.planeStride), 0}))
                << i;
        }
    }
}

TEST(PsdModesTest, ModesWithoutAReadingGiveABlankBitmapOfTheImageSize) {
    // Whatever the mode, the format follows the channel count: 1 gives pf8bit, 2 or 3 give
    // pf24bit, 4 gives pf32bit.
    const struct {
        std::uint16_t mode;
        std::uint16_t channels;
        TPixelFormat format;
    } cases[] = {
        {6, 3, pf24bit}, {5, 3, pf24bit}, {10, 4, pf32bit},
        {6, 1, pf8bit},  {6, 2, pf24bit}, {0xFFFF, 3, pf24bit},
    };
    for (const auto& c : cases) {
        for (const std::uint16_t compression : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " channels " << c.channels);
            std::vector<std::vector<std::uint8_t>> planes;
            for (std::size_t k = 0; k < c.channels; ++k) {
                planes.push_back(Plane8(k));
            }
            auto doc = Document(c.mode, 8, planes);
            doc.compression = compression;
            const auto image = LoadPsd(doc.Build());
            EXPECT_EQ(image->Width(), int(W));
            EXPECT_EQ(image->Height(), int(H));
            EXPECT_EQ(image->PixelFormat(), c.format);
            for (int y = 0; y < int(H); ++y) {
                // Every byte of every row, padding included, must be zero.
                for (int i = 0; i < image->RowStride(); ++i) {
                    ASSERT_EQ(image->ScanLine(y)[i], 0);
                }
            }
        }
    }
}

TEST(PsdModesTest, PackedPlanesThatExpandShortLeaveTheRestBlack) {
    // The second row of the green plane holds one packed byte pair for 13
    // bytes: its other 12 pixels keep no green.
    auto doc = Document(3, 8, {Plane8(0), Plane8(1), Plane8(2)});
    doc.compression = 1;
    // The copy keeps compression 1 but gets its own row counts and no planes; doc keeps the planes
    // the rows are packed from.
    PsdDocument shortDoc = doc;
    std::vector<std::uint16_t> counts;
    std::vector<std::uint8_t> packed;
    // Rows are packed plane by plane, each plane's rows in order, and each count records the size
    // actually written.
    for (std::size_t k = 0; k < 3; ++k) {
        for (std::size_t y = 0; y < H; ++y) {
            auto row = PackBitsEncode(doc.planes[k].data() + y * W, W);
            if (k == 1 && y == 1) {
                row = {0x00, 0x42};  // a literal run of one byte
            }
            counts.push_back(std::uint16_t(row.size()));
            packed.insert(packed.end(), row.begin(), row.end());
        }
    }
    shortDoc.rowCounts = counts;
    shortDoc.planes.clear();
    auto shortBytes = shortDoc.Build();
    // The packed rows follow Build's output directly.
    shortBytes.insert(shortBytes.end(), packed.begin(), packed.end());
    const auto image = LoadPsd(shortBytes);
    for (std::size_t y = 0; y < H; ++y) {
        for (std::size_t x = 0; x < W; ++x) {
            const int green = y == 1 ? (x == 0 ? 0x42 : 0) : Sample(1, x, y);
            EXPECT_EQ(PixelColor(*image, int(x), int(y)),
                      RGBToColor(std::uint8_t(Sample(0, x, y)), std::uint8_t(green),
                                 std::uint8_t(Sample(2, x, y))))
                << x << ", " << y;
        }
    }
}

TEST(PsdModesTest, PackedGray16RowsThatExpandShortDoNotRepeatTheRowAbove) {
    // Row 1 holds one 16-bit sample; the other pixels of that row show black.
    auto doc = Document(1, 16, {MakePlane(2 * W, H, [](std::size_t x, std::size_t y) {
                            // Every stored sample is odd and so never 0; a 0 in row 1 can only
                            // come from the short row, not from row 0 repeated.
                            return GrayValue(x / 2, y) | 1;
                        })});
    doc.compression = 1;
    std::vector<std::uint16_t> counts;
    std::vector<std::uint8_t> packed;
    for (std::size_t y = 0; y < H; ++y) {
        auto row = PackBitsEncode(doc.planes[0].data() + y * 2 * W, 2 * W);
        if (y == 1) {
            // Header 0x01 copies the 2 bytes after it: one 16-bit sample 0x4242, shown as 0x42.
            row = {0x01, 0x42, 0x42};
        }
        counts.push_back(std::uint16_t(row.size()));
        packed.insert(packed.end(), row.begin(), row.end());
    }
    doc.rowCounts = counts;
    doc.planes.clear();
    auto bytes = doc.Build();
    bytes.insert(bytes.end(), packed.begin(), packed.end());
    const auto image = LoadPsd(bytes);
    for (std::size_t x = 0; x < W; ++x) {
        EXPECT_EQ(PixelColor(*image, int(x), 1), Gray(x == 0 ? 0x42 : 0)) << x;
        // Row 2 still reads its own full data after the short row.
        EXPECT_EQ(PixelColor(*image, int(x), 2), Gray(GrayValue(x, 2) | 1)) << x;
    }
}

}  // namespace
}  // namespace corvala::psdtest
