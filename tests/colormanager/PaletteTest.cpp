/*
 * Tests how TColorManager builds palettes. Gray ramps take their size from target sample bits
 * times sample count, and can be inverted or passed through the gamma table. Color maps come in
 * layouts chosen by a format number: 8-bit triples, quads or planes, and 16-bit triples, quads or
 * planes. When source and target index widths differ, map entries are spread or sampled to match
 * how ConvertScanline rescales indices. A byte limit per plane bounds the reads, and too few
 * planes raise EColorConversionError.
 */
#include <numeric>

#include "ColorTestSupport.h"

namespace corvala {
namespace {

using colortest::Bytes;

// The fourth palette field is always 0 here.
TPaletteEntry Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return TPaletteEntry{r, g, b, 0};
}

TPaletteEntry Gray(std::uint8_t v) {
    return Rgb(v, v, v);
}

TEST(ColorManagerPalette, GrayPalettes) {
    struct Case {
        std::uint8_t bits, count;
        std::size_t entries;
        std::uint8_t step;
    };
    // Entries are 2 to the power bits times count, capped at 256, with step 255 / (entries - 1).
    // Example: 2 bits times 2 samples gives 16 entries with step 17; 16 bits still gives 256.
    const Case cases[] = {
        {1, 1, 2, 255},  {2, 1, 4, 85},  {4, 1, 16, 17}, {8, 1, 256, 1},
        {16, 1, 256, 1}, {2, 2, 16, 17}, {8, 3, 256, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(int(c.bits)) + " x " +
                     ::testing::PrintToString(int(c.count)));
        TColorManager cm;
        cm.SetTargetSampleBits(c.bits);
        cm.SetTargetSampleCount(c.count);
        const TPalette normal = cm.BuildGrayPalette(false);
        const TPalette inverted = cm.BuildGrayPalette(true);
        ASSERT_EQ(normal.size(), c.entries);
        ASSERT_EQ(inverted.size(), c.entries);
        for (std::size_t i = 0; i < c.entries; ++i) {
            EXPECT_EQ(normal[i], Gray(std::uint8_t(i * c.step)));
            // The inverted ramp is the normal one read backwards.
            EXPECT_EQ(inverted[c.entries - 1 - i], Gray(std::uint8_t(i * c.step)));
        }
    }
}

TEST(ColorManagerPalette, MinIsWhiteBilevel) {
    TColorManager cm;
    cm.SetTargetSampleBits(1);
    cm.SetTargetSampleCount(1);
    EXPECT_EQ(cm.BuildGrayPalette(true), (TPalette{Gray(255), Gray(0)}));
    EXPECT_EQ(cm.BuildGrayPalette(false), (TPalette{Gray(0), Gray(255)}));
}

TEST(ColorManagerPalette, GrayPaletteGamma) {
    TColorManager cm;
    cm.SetTargetSampleCount(1);
    cm.TargetOptions = soGamma;
    const TPalette p8 = cm.BuildGrayPalette(false);
    // With soGamma, mid-gray 128 becomes 186 through the manager's table.
    EXPECT_EQ(p8[128], Gray(186));
    EXPECT_EQ(p8[255], Gray(255));
    // Narrower targets look up the 8-bit value of each step.
    cm.SetTargetSampleBits(1);
    EXPECT_EQ(cm.BuildGrayPalette(false), (TPalette{Gray(0), Gray(255)}));
    cm.SetTargetSampleBits(2);
    EXPECT_EQ(cm.BuildGrayPalette(false)[1], Gray(cm.GammaTable()[85]));
}

TEST(ColorManagerPalette, EightBitFormats) {
    const Bytes triples = {1, 2, 3, 4, 5, 6};
    const Bytes quads = {1, 2, 3, 99, 4, 5, 6, 99};
    const Bytes planes = {1, 4, 2, 5, 3, 6};  // red plane, green plane, blue plane
    const TPalette rgb = {Rgb(1, 2, 3), Rgb(4, 5, 6)};
    const TPalette bgr = {Rgb(3, 2, 1), Rgb(6, 5, 4)};
    TColorManager cm;
    // Format 0 reads interleaved triples, and format 1 reads quads whose fourth byte (99) is
    // skipped; the flag reads each triple as blue, green, red.
    EXPECT_EQ(cm.BuildColorPalette({triples.data()}, 0, 2, false), rgb);
    EXPECT_EQ(cm.BuildColorPalette({triples.data()}, 0, 2, true), bgr);
    EXPECT_EQ(cm.BuildColorPalette({quads.data()}, 1, 2, false), rgb);
    EXPECT_EQ(cm.BuildColorPalette({quads.data()}, 1, 2, true), bgr);
    // Formats 2 and 3 read three separate planes, and the order flag leaves them as red, green,
    // blue either way.
    for (std::uint8_t format : {2, 3}) {
        for (bool order : {false, true}) {
            EXPECT_EQ(cm.BuildColorPalette({&planes[0], &planes[2], &planes[4]}, format, 2, order),
                      rgb);
        }
    }
    // Gamma applies to every sample.
    cm.TargetOptions = soGamma;
    const Bytes mid = {128, 0, 255};
    EXPECT_EQ(cm.BuildColorPalette({mid.data()}, 0, 1, false), (TPalette{Rgb(186, 0, 255)}));
}

TEST(ColorManagerPalette, SixteenBitFormats) {
    TColorManager cm;
    cm.SetSourceSampleBits(16);
    cm.SetTargetSampleBits(16);
    // TIFF color maps: three planes of big-endian values.
    const Bytes red = {0xFF, 0xFF, 0x01, 0x01};
    const Bytes green = {0xFF, 0x00, 0x00, 0x00};
    const Bytes blue = {0x01, 0x00, 0x80, 0x80};
    cm.SourceOptions = soSwapBytes;
    EXPECT_EQ(cm.BuildColorPalette({red.data(), green.data(), blue.data()}, 6, 2, false),
              (TPalette{Rgb(255, 254, 0), Rgb(1, 0, 128)}));
    cm.SourceOptions = 0;
    EXPECT_EQ(cm.BuildColorPalette({red.data(), green.data(), blue.data()}, 7, 2, false),
              (TPalette{Rgb(255, 0, 0), Rgb(1, 0, 128)}));
    const Bytes triple = colortest::Words({65535, 257, 256});
    // Format 4 reads interleaved 16-bit triples, each scaled by truncation: 65535, 257 and 256
    // give 255, 1 and 0.
    EXPECT_EQ(cm.BuildColorPalette({triple.data()}, 4, 1, false), (TPalette{Rgb(255, 1, 0)}));
    EXPECT_EQ(cm.BuildColorPalette({triple.data()}, 4, 1, true), (TPalette{Rgb(0, 1, 255)}));
    const Bytes quad = colortest::Words({65535, 257, 256, 0, 0, 65535, 0, 0});
    // Format 5 reads 16-bit quads and skips the fourth word.
    EXPECT_EQ(cm.BuildColorPalette({quad.data()}, 5, 2, false),
              (TPalette{Rgb(255, 1, 0), Rgb(0, 255, 0)}));
    cm.TargetOptions = soGamma;
    const Bytes mid = colortest::Words({0x8080, 0, 0});
    EXPECT_EQ(cm.BuildColorPalette({mid.data()}, 4, 1, false), (TPalette{Rgb(186, 0, 0)}));
}

TEST(ColorManagerPalette, CountAndUnknownFormats) {
    Bytes map(3 * 300);
    std::iota(map.begin(), map.end(), 0);
    TColorManager cm;
    const TPalette capped = cm.BuildColorPalette({map.data()}, 0, 300, false);
    ASSERT_EQ(capped.size(), 256u);
    // Only the first 256 of 300 colors are kept; entry 255 reads bytes 765 to 767, which the iota
    // fill wrapped modulo 256.
    EXPECT_EQ(capped[255], Rgb(std::uint8_t(765), std::uint8_t(766), std::uint8_t(767)));
    EXPECT_TRUE(cm.BuildColorPalette({map.data()}, 0, 0, false).empty());
    // Formats above 7 fill nothing but still give Count entries.
    EXPECT_EQ(cm.BuildColorPalette(std::span<const void* const>(), 8, 3, false), TPalette(3));
}

TEST(ColorManagerPalette, SpreadMatchesIndexScaling) {
    // 16 colors, entry k = (k, 2k, 3k).
    Bytes map;
    // Spreading 16 colors over 256 entries gives entry i the map entry i * 15 / 255. For example,
    // entry 119 gives 1785 / 255 = 7.
    for (int k = 0; k < 16; ++k) {
        map.insert(map.end(), {std::uint8_t(k), std::uint8_t(2 * k), std::uint8_t(3 * k)});
    }
    TColorManager cm;
    cm.SetSourceSampleBits(4);
    cm.SetTargetSampleBits(8);
    const TPalette wide = cm.BuildColorPalette({map.data()}, 0, 16, false);
    ASSERT_EQ(wide.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        const int k = i * 15 / 255;
        EXPECT_EQ(wide[i], Rgb(std::uint8_t(k), std::uint8_t(2 * k), std::uint8_t(3 * k))) << i;
    }

    // The row routine maps 4-bit index 7 to 7 * 255 / 15 = 119: the same color.
    const std::uint8_t row[] = {0x70};
    // ConvertScanline on an indexed row widens 4-bit index 7 to 119, the same entry the palette
    // spread filled from color 7.
    std::uint8_t index = 0;
    cm.SetSourceModel(cmIndexed);
    cm.SetTargetModel(cmIndexed);
    cm.ConvertScanline(row, &index, 1, 0xFF);
    EXPECT_EQ(index, 119);
    EXPECT_EQ(wide[index], Rgb(7, 14, 21));

    // Narrowing: 8-bit map to a 4-bit target takes every 17th entry.
    Bytes big(256 * 3);
    // Narrowing takes map entry i * 255 / 15, which is 17 * i, for target entry i; only red is set
    // so the chosen entry is readable.
    for (int k = 0; k < 256; ++k) {
        big[3 * k] = std::uint8_t(k);
    }
    cm.SetSourceSampleBits(8);
    cm.SetTargetSampleBits(4);
    const TPalette narrow = cm.BuildColorPalette({big.data()}, 0, 256, false);
    ASSERT_EQ(narrow.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(narrow[i], Rgb(std::uint8_t(17 * i), 0, 0));
    }

    // A short map leaves the entries it cannot fill black.
    cm.SetSourceSampleBits(1);
    // With a 1-bit source, entries 0 to 254 scale down to map entry 0 and only entry 255 reaches
    // entry 1; with a single-color map, entry 255 stays black.
    cm.SetTargetSampleBits(8);
    const Bytes two = {9, 9, 9, 7, 7, 7};
    const TPalette bilevel = cm.BuildColorPalette({two.data()}, 0, 2, false);
    ASSERT_EQ(bilevel.size(), 256u);
    EXPECT_EQ(bilevel[0], Gray(9));
    EXPECT_EQ(bilevel[254], Gray(9));
    EXPECT_EQ(bilevel[255], Gray(7));
    const TPalette single = cm.BuildColorPalette({two.data()}, 0, 1, false);
    EXPECT_EQ(single[255], Gray(0));
}

TEST(ColorManagerPalette, WidenedIndicesShowTheirOwnColor) {
    const std::uint8_t widths[] = {1, 2, 4, 8};
    for (std::uint8_t sb : widths) {
        for (std::uint8_t tb : widths) {
            if (tb <= sb) {
                continue;
            }
            SCOPED_TRACE(::testing::PrintToString(int(sb)) + " to " +
                         ::testing::PrintToString(int(tb)));
            // One map entry per source index, with red and green telling the index apart.
            const unsigned colors = 1u << sb;
            Bytes map;
            for (unsigned k = 0; k < colors; ++k) {
                map.insert(map.end(), {std::uint8_t(k), std::uint8_t(255 - k), 7});
            }
            TColorManager cm;
            cm.SetSourceModel(cmIndexed);
            cm.SetTargetModel(cmIndexed);
            cm.SetSourceSampleBits(sb);
            cm.SetTargetSampleBits(tb);
            const TPalette palette = cm.BuildColorPalette({map.data()}, 0, colors, false);
            // A wider target always gets 2 to the power tb entries.
            ASSERT_EQ(palette.size(), 1u << tb);
            for (unsigned v = 0; v < colors; ++v) {
                // One source pixel holding v, at the top of its byte.
                const std::uint8_t row[] = {std::uint8_t(v << (8 - sb))};
                std::uint8_t index = 0;
                cm.ConvertScanline(row, &index, 1, 0xFF);
                // A target narrower than a byte keeps its one pixel in the top bits, so the shift
                // recovers the index.
                index = std::uint8_t(index >> (8 - tb));
                EXPECT_EQ(palette[index], Rgb(std::uint8_t(v), std::uint8_t(255 - v), 7)) << v;
            }
        }
    }
}

TEST(ColorManagerPalette, SixteenBitIndicesSampleTheWholeMap) {
    // A 65536-color map as three 16-bit planes: entry k has red k.
    std::vector<std::uint16_t> red(65536), green(65536), blue(65536);
    // Only red varies, so each entry's red names which map entry it came from.
    std::iota(red.begin(), red.end(), 0);
    TColorManager cm;
    cm.SetSourceSampleBits(16);
    cm.SetTargetSampleBits(8);
    // The last argument limits each plane to 65536 words of 2 bytes.
    const TPalette palette = cm.BuildColorPalette({red.data(), green.data(), blue.data()}, 6,
                                                  3 * 65536, false, 65536 * 2);
    ASSERT_EQ(palette.size(), 256u);
    // Target index t shows map entry t * 257, the first index scaled to t.
    for (int t = 0; t < 256; ++t) {
        // Target entry t reads map entry t * 257, the first 16-bit index that scales to t.
        // Example: t = 1 reads entry 257, whose red 257 scales to 1.
        EXPECT_EQ(palette[t].peRed, std::uint8_t(std::uint16_t(t * 257) * 255 / 65535)) << t;
    }
}

TEST(ColorManagerPalette, PlaneBytesBoundTheReads) {
    const Bytes map = {1, 2, 3, 4, 5, 6, 7};  // two whole triples and a stray byte
    TColorManager cm;
    // The 7-byte limit admits two whole triples; entry 2 would need bytes 6 to 8, so it stays
    // black while the palette still has 256 entries.
    const TPalette p = cm.BuildColorPalette({map.data()}, 0, 256, false, map.size());
    ASSERT_EQ(p.size(), 256u);
    EXPECT_EQ(p[1], Rgb(4, 5, 6));
    EXPECT_EQ(p[2], Rgb(0, 0, 0));

    // A 4-bit TIFF-style map of 48 values: each plane holds 16 values.
    std::vector<std::uint16_t> values(48, 0xFFFF);
    // With equal source and target widths the palette keeps all 48 entries. Each plane may hold
    // only 16 words (32 bytes), so entries from 16 on stay black.
    cm.SetSourceSampleBits(4);
    cm.SetTargetSampleBits(4);
    const TPalette q =
        cm.BuildColorPalette({&values[0], &values[16], &values[32]}, 6, 48, false, 16 * 2);
    ASSERT_EQ(q.size(), 48u);
    EXPECT_EQ(q[15], Gray(255));
    EXPECT_EQ(q[16], Gray(0));
}

TEST(ColorManagerPalette, MissingPlanesAreRefused) {
    const Bytes plane = {1, 2, 3};
    TColorManager cm;
    // Format 2 needs three planes, so two are refused.
    colortest::ExpectConversionError(
        [&] {
            cm.BuildColorPalette({plane.data(), plane.data()}, 2, 1, false);
        },
        "Color conversion failed. Too few sample planes for the source layout.");
    // Format 0 still needs one plane, so an empty span is refused.
    colortest::ExpectConversionError(
        [&] { cm.BuildColorPalette(std::span<const void* const>(), 0, 1, false); },
        "Color conversion failed. Too few sample planes for the source layout.");
}

}  // namespace
}  // namespace corvala
