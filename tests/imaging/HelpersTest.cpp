/*
 * Tests the imaging helpers against small vectors traced by hand and against a byte-by-byte
 * reference. The row accumulators add each pixel's left neighbour, byte by byte and modulo 256,
 * working left to right. The swappers reverse the bytes of 2- or 4-byte values in place, at any
 * address. MulDiv rounds to nearest, with halves going away from zero. The message helpers fill %s
 * placeholders and raise load errors.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/Exceptions.h"
#include "imaging/ImageGraphic.h"
#include "imaging/ImageMessages.h"

namespace corvala {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(AccumulateRowTest, EveryPixelButTheFirstAddsItsLeftNeighbour) {
    // Two pixels with Count 1: only the second changes, 1+10=11, 2+20=22 and 3+30=33, so Count
    // excludes the first pixel.
    Bytes rgb = {10, 20, 30, 1, 2, 3};
    AccumulateRow3(rgb.data(), 1);
    EXPECT_EQ(rgb, (Bytes{10, 20, 30, 11, 22, 33}));

    // Sums wrap modulo 256: 100+200=300 gives 44, 10+250 gives 4 and 1+255 gives 0. The third
    // pixel then adds the already updated second pixel (1+44=45, 1+4=5, 1+0=1), which shows the
    // running sum goes left to right.
    Bytes wraps = {200, 250, 255, 100, 10, 1, 1, 1, 1};
    AccumulateRow3(wraps.data(), 2);
    EXPECT_EQ(wraps, (Bytes{200, 250, 255, 44, 4, 0, 45, 5, 1}));

    Bytes gray = {1, 1, 1, 1, 0xEE};
    AccumulateRow1(gray.data(), 3);
    EXPECT_EQ(gray, (Bytes{1, 2, 3, 4, 0xEE}));  // the byte beyond Count stays

    // Stride 4: the second pixel becomes 2,3,4,5, and the third adds that result to give 4,5,6,7.
    Bytes rgba = {1, 2, 3, 4, 1, 1, 1, 1, 2, 2, 2, 2};
    AccumulateRow4(rgba.data(), 2);
    EXPECT_EQ(rgba, (Bytes{1, 2, 3, 4, 2, 3, 4, 5, 4, 5, 6, 7}));
}

// Rows long enough for the block-wise sums, of lengths that end anywhere
// in a block, against the sum taken byte by byte.
TEST(AccumulateRowTest, LongRowsSumLikeOneByteAtATime) {
    // Pairing each stride with its routine lets one loop drive all three against the same
    // reference.
    const struct {
        std::size_t stride;
        void (*accumulate)(std::uint8_t*, std::size_t);
    } routines[] = {{1, AccumulateRow1}, {3, AccumulateRow3}, {4, AccumulateRow4}};
    std::uint32_t seed = 99;
    for (const auto& r : routines) {
        for (std::size_t count : {5u, 6u, 15u, 16u, 17u, 31u, 47u, 100u, 1001u}) {
            // The buffer holds the first pixel, Count more pixels and one spare byte. The spare
            // byte must keep its random value, so a write past the last pixel shows up.
            Bytes row((count + 1) * r.stride + 1);
            for (auto& b : row) {
                // A linear congruential step. Taking bits 23 to 30 of the state avoids the short
                // cycles of this generator's low bits.
                seed = seed * 1103515245u + 12345u;
                b = std::uint8_t(seed >> 23);
            }
            Bytes expected = row;
            // The reference adds, in increasing order, the byte one pixel to the left to each byte
            // from the second pixel on. Because it reads values it has already updated, it yields
            // the running sum.
            for (std::size_t i = 0; i < count * r.stride; ++i) {
                expected[i + r.stride] = std::uint8_t(expected[i + r.stride] + expected[i]);
            }
            r.accumulate(row.data(), count);
            EXPECT_EQ(row, expected) << "stride " << r.stride << ", " << count << " pixels";
        }
    }
}

TEST(AccumulateRowTest, ARowOfOnePixelIsLeftAlone) {
    // Exactly one pixel long, so that a touch beyond it shows under ASan.
    for (std::size_t stride : {1u, 3u, 4u}) {
        // The buffer is stride bytes of 7. A Count of 0 must read and write nothing beyond the
        // first pixel.
        Bytes one(stride, 7);
        switch (stride) {
            case 1:
                AccumulateRow1(one.data(), 0);
                break;
            case 3:
                AccumulateRow3(one.data(), 0);
                break;
            default:
                AccumulateRow4(one.data(), 0);
                break;
        }
        EXPECT_EQ(one, Bytes(stride, 7));
    }
}

// Count is the number of values, not bytes: 2 words here means four bytes swapped in pairs.
TEST(SwapTest, BytesOfEachValueAreReversed) {
    Bytes words = {0x01, 0x02, 0x03, 0x04};
    SwapWordsInPlace(words.data(), 2);
    EXPECT_EQ(words, (Bytes{0x02, 0x01, 0x04, 0x03}));

    // An odd address: the helpers make no alignment assumption.
    Bytes longs = {0xEE, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0xEE};
    SwapLongsInPlace(longs.data() + 1, 2);
    // The 0xEE guard bytes on both sides show that exactly 2 longs, eight bytes, were touched.
    EXPECT_EQ(longs, (Bytes{0xEE, 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0xEE}));

    Bytes untouched = {1, 2, 3, 4};
    SwapWordsInPlace(untouched.data(), 0);
    SwapLongsInPlace(untouched.data(), 0);
    EXPECT_EQ(untouched, (Bytes{1, 2, 3, 4}));
    // With a zero count the pointer is not touched, so even null is accepted.
    SwapWordsInPlace(nullptr, 0);

    EXPECT_EQ(SwapLong(0x11223344u), 0x44332211u);
    // 0xFF000001 checks that the outer bytes trade places and the middle zero bytes stay zero.
    EXPECT_EQ(SwapLong(0xFF000001u), 0x010000FFu);
}

// Traced cases: 1*100/3=33.3 gives 33 and 2*100/3=66.7 gives 67. Halves go away from zero: 1/2
// gives 1, -1/2 gives -1, 3/-2=-1.5 gives -2, and 100/200 gives 1 while 100/201 gives 0. A zero
// divisor yields -1.
TEST(MulDivTest, RoundsToNearestWithHalvesAwayFromZero) {
    const struct {
        std::int64_t a, b, c, result;
    } cases[] = {
        {1, 100, 50, 2}, {50, 100, 50, 100}, {1, 100, 3, 33},  {2, 100, 3, 67},
        {1, 1, 2, 1},    {-1, 1, 2, -1},     {3, 1, -2, -2},   {0, 100, 7, 0},
        {7, 100, 0, -1}, {1, 100, 201, 0},   {1, 100, 200, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << " * " << c.b << " / " << c.c;
    }
}

TEST(LoadErrorTest, TemplatesAreFilledFromLeftToRight) {
    try {
        // Each %s takes the next argument in turn, so the scheme name fills the first slot and the
        // format name the second.
        RaiseLoadErrorFmt(kMsgNotSupported, {kMsgCompressionScheme, kFormatNameTIFF});
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(),
                  "Cannot load image. The compression scheme is not supported for TIF/TIFF files.");
    }
    try {
        // The unsupported variant keeps the feature text apart: it is reported by Feature() and
        // does not appear in Message().
        RaiseUnsupportedFmt(kMsgNotSupported, {kMsgCompressionScheme, kFormatNameTIFF},
                            "JBIG compression");
        FAIL() << "no exception";
    } catch (const EUnsupportedGraphic& e) {
        EXPECT_EQ(e.Message(),
                  "Cannot load image. The compression scheme is not supported for TIF/TIFF files.");
        EXPECT_EQ(e.Feature(), "JBIG compression");
    }
    try {
        RaiseLoadError(kMsgUnknownCriticalChunk);
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Cannot load PNG image. Unexpected but critical chunk detected.");
    }
    // Arguments are plain strings, so numbers are passed already converted.
    EXPECT_EQ(FormatMessage(kMsgJPEGError, {"52"}), "JPEG error #52");
    EXPECT_EQ(FormatMessage(kMsgInvalidFormat, {kFormatNamePSD}),
              "Cannot load image. Invalid or unexpected PSD or PDD image format.");
    // When the arguments run out, later %s are left as they stand, and a % not followed by s is
    // copied unchanged.
    EXPECT_EQ(FormatMessage("%s and %s, 100%", {"one"}), "one and %s, 100%");
    // Arguments with no placeholder to fill are ignored.
    EXPECT_EQ(FormatMessage("no placeholder", {"x"}), "no placeholder");
}

}  // namespace
}  // namespace corvala
