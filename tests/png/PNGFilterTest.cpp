/*
 * Tests the PNG row filters and the Adam7 geometry: PredictPaeth tie-breaking, UnfilterRow and
 * UnfilterAndPlaceRow against the encoder-side Filter, the pass widths and column masks of
 * kAdam7Passes, and PNGRowSize. Most tests filter a row with Filter, undo it with the code under
 * test using the same stride, and expect the original bytes back. Encoder and decoder must
 * therefore agree that Left and UpperLeft are 0 for the first stride bytes.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "imaging/formats/PNGFilters.h"
#include "imaging/formats/PNGInterlace.h"

namespace corvala {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes p = a + b - c and returns the neighbour closest to p. For {200, 10, 255}, p = -45, pa =
// 245, pb = 55 and pc = 300, so Above (10) wins.
TEST(PNGPaeth, TiesFavourLeftThenAbove) {
    struct Case {
        int a, b, c, expected;
    };
    const Case cases[] = {
        {0, 0, 10, 0},                           // pa = pb = 10 < pc = 20: Left wins the tie
        {0, 30, 10, 30},                         // pb = pc = 10 < pa = 20: Above wins the tie
        {0, 30, 20, 0},                          // pa = pc = 10 < pb = 20: Left wins
        {10, 20, 15, 15},                        // UpperLeft is closest
        {0, 0, 0, 0},       {255, 255, 0, 255},  // p = 510 is far above every neighbour
        {200, 10, 255, 10},                      // p negative
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PredictPaeth(std::uint8_t(c.a), std::uint8_t(c.b), std::uint8_t(c.c)), c.expected)
            << c.a << ", " << c.b << ", " << c.c;
    }
}

// Filters a row the way an encoder does, from the reconstructed bytes.
Bytes Filter(int type, const Bytes& row, const Bytes& prev, int stride) {
    // Type 0 and unknown types keep predictor 0 and copy the row. The byte cast wraps the
    // difference modulo 256.
    Bytes out(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int left = i >= std::size_t(stride) ? row[i - stride] : 0;
        const int up = prev[i];
        const int upLeft = i >= std::size_t(stride) ? prev[i - stride] : 0;
        int predictor = 0;
        switch (type) {
            case 1:
                predictor = left;
                break;
            case 2:
                predictor = up;
                break;
            case 3:
                // The sum is taken in int, so 255 + 255 predicts 255 rather than a wrapped byte.
                predictor = (left + up) / 2;
                break;
            case 4:
                predictor =
                    PredictPaeth(std::uint8_t(left), std::uint8_t(up), std::uint8_t(upLeft));
                break;
        }
        out[i] = std::uint8_t(row[i] - predictor);
    }
    return out;
}

TEST(PNGUnfilterRow, EveryFilterRestoresTheRowInPlace) {
    // Ten bytes under strides 1 to 8 make rows where only part of the bytes has a left neighbour.
    // line is both source and target.
    const Bytes prev = {250, 3, 128, 7, 255, 0, 90, 91, 92, 1};
    const Bytes row = {5, 255, 130, 0, 254, 17, 200, 8, 9, 77};
    for (int stride : {1, 2, 3, 4, 6, 8}) {
        for (int type = 0; type <= 4; ++type) {
            Bytes line = Filter(type, row, prev, stride);
            UnfilterRow(std::uint8_t(type), line.data(), prev.data(), line.data(), stride,
                        std::int32_t(line.size()));
            EXPECT_EQ(line, row) << "filter " << type << ", stride " << stride;
        }
    }
}

// Rows long enough for the pixel-wide loops, of every stride the reader
// uses and lengths that end anywhere in a pixel group, restored in place
// and into a separate target.
TEST(PNGUnfilterRow, LongRowsOfEveryStrideRestoreTheirBytes) {
    // A fixed linear congruential generator gives the same noise on every run. Its top byte is
    // taken.
    std::uint32_t seed = 5;
    const auto noise = [&](std::size_t size) {
        Bytes bytes(size);
        for (auto& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            b = std::uint8_t(seed >> 24);
        }
        return bytes;
    };
    for (int stride : {1, 2, 3, 4, 6, 8}) {
        for (std::size_t pixels : {1u, 2u, 3u, 5u, 16u, 61u}) {
            const Bytes prev = noise(pixels * std::size_t(stride));
            const Bytes row = noise(prev.size());
            for (int type = 0; type <= 4; ++type) {
                const Bytes filtered = Filter(type, row, prev, stride);
                Bytes line = filtered;
                UnfilterRow(std::uint8_t(type), line.data(), prev.data(), line.data(), stride,
                            std::int32_t(line.size()));
                EXPECT_EQ(line, row) << "in place, filter " << type << ", stride " << stride << ", "
                                     << pixels << " pixels";
                // The 0xEE fill exposes any target byte the unfilter leaves unwritten.
                Bytes target(row.size(), 0xEE);
                UnfilterRow(std::uint8_t(type), filtered.data(), prev.data(), target.data(), stride,
                            std::int32_t(filtered.size()));
                EXPECT_EQ(target, row) << "separate, filter " << type << ", stride " << stride
                                       << ", " << pixels << " pixels";
            }
        }
    }
}

// Unfiltering and placing in one pass gives what UnfilterRow and the
// placement give one after the other, for every filter type.
TEST(PNGUnfilterAndPlaceRow, GivesTheUnfilteredRowAndItsPlacedPixels) {
    // A falling table (0 maps to 255, 255 to 128) makes any gamma lookup visible in the placed
    // bytes.
    std::array<std::uint8_t, 256> gamma{};
    for (std::size_t i = 0; i < gamma.size(); ++i) {
        gamma[i] = std::uint8_t(255 - i / 2);
    }
    const struct {
        const char* name;
        TPlainPlacement placement;
    } cases[] = {
        {"gray with alpha to gray", {2, 1, false, false, nullptr}},
        {"RGB to BGR", {3, 3, true, false, nullptr}},
        {"RGB to BGR with gamma", {3, 3, true, false, &gamma}},
        {"RGBA to BGRA", {4, 4, true, true, nullptr}},
        {"RGBA to BGRA with gamma", {4, 4, true, true, &gamma}},
        {"RGB to RGB", {3, 3, false, false, nullptr}},
        {"RGBA to BGR", {4, 3, true, false, nullptr}},
        {"gray", {1, 1, false, false, nullptr}},
    };
    std::uint32_t seed = 77;
    for (const auto& c : cases) {
        const TPlainPlacement& p = c.placement;
        for (std::size_t pixels : {1u, 2u, 3u, 9u, 40u}) {
            const std::size_t size = pixels * p.SourceStep;
            Bytes prev(size);
            Bytes line(size);
            for (std::size_t i = 0; i < size; ++i) {
                seed = seed * 1103515245u + 12345u;
                prev[i] = std::uint8_t(seed >> 24);
                // prev and line take different bits of the same generator state, so they differ.
                line[i] = std::uint8_t(seed >> 16);
            }
            // 9 is an unknown type, so the combined path must treat it as UnfilterRow does.
            for (std::uint8_t type : {0, 1, 2, 3, 4, 9}) {
                Bytes expectedRow(size);
                UnfilterRow(type, line.data(), prev.data(), expectedRow.data(), p.SourceStep,
                            std::int32_t(size));
                // One byte past the last pixel must stay 0xEE, so a write beyond the placed pixels
                // shows as a mismatch.
                Bytes expectedPixels(pixels * p.TargetStep + 1, 0xEE);
                for (std::size_t j = 0; j < pixels; ++j) {
                    const std::uint8_t* s = &expectedRow[j * p.SourceStep];
                    std::uint8_t* t = &expectedPixels[j * p.TargetStep];
                    // The reference placement works per pixel. A one-byte target takes the first
                    // source byte, dropping gray's alpha. Otherwise three colour bytes are
                    // written, reversed when Reverse is set and through Gamma when given, and
                    // alpha is copied without gamma.
                    if (p.TargetStep == 1) {
                        t[0] = s[0];
                        continue;
                    }
                    for (int k = 0; k < 3; ++k) {
                        t[p.Reverse ? 2 - k : k] = p.Gamma ? (*p.Gamma)[s[k]] : s[k];
                    }
                    if (p.CopyAlpha) {
                        t[3] = s[3];
                    }
                }
                Bytes row(size, 0xEE);
                Bytes placed(expectedPixels.size(), 0xEE);
                UnfilterAndPlaceRow(type, line.data(), prev.data(), row.data(), std::int32_t(size),
                                    p, placed.data());
                EXPECT_EQ(row, expectedRow)
                    << c.name << ", filter " << int(type) << ", " << pixels << " pixels";
                EXPECT_EQ(placed, expectedPixels)
                    << c.name << ", filter " << int(type) << ", " << pixels << " pixels";
            }
        }
    }
}

TEST(PNGUnfilterRow, WritesToASeparateTarget) {
    const Bytes prev = {1, 2, 3, 4};
    const Bytes line = {10, 20, 30, 40};
    Bytes target(4, 0xEE);
    // The Up filter adds prev byte by byte (10 + 1 = 11), and the source line must stay unchanged.
    UnfilterRow(2, line.data(), prev.data(), target.data(), 1, 4);
    EXPECT_EQ(target, (Bytes{11, 22, 33, 44}));
    EXPECT_EQ(line, (Bytes{10, 20, 30, 40}));
}

TEST(PNGUnfilterRow, AverageSumsWithoutByteOverflow) {
    // Left 255 and Above 255 predict 255; Left 255 and Above 1 predict 128.
    const Bytes prev = {0, 255, 1};
    Bytes line = {255, 0, 0};
    UnfilterRow(3, line.data(), prev.data(), line.data(), 1, 3);
    EXPECT_EQ(line[1], 255);
    EXPECT_EQ(line[2], 128);
}

TEST(PNGUnfilterRow, FirstBytesOfARowHaveNoLeftNeighbour) {
    const Bytes prev = {100, 100, 100, 100};
    struct Case {
        int type;
        Bytes expected;
    };
    // Stride 2: bytes 0 and 1 see Left = UpperLeft = 0.
    const Case cases[] = {
        {1, {1, 2, 4, 6}},          // Sub leaves them
        {3, {51, 52, 78, 80}},      // Average adds Above / 2
        {4, {101, 102, 104, 106}},  // Paeth adds Above
    };
    for (const auto& c : cases) {
        Bytes line = {1, 2, 3, 4};
        // For Average, byte 0 is 1 + 100 / 2 = 51, and byte 2 is 3 + (51 + 100) / 2 = 78. For
        // Paeth, byte 2 sees Left 101, Above 100, UpperLeft 100, so p = 101 picks Left: 3 + 101 =
        // 104.
        UnfilterRow(std::uint8_t(c.type), line.data(), prev.data(), line.data(), 2, 4);
        EXPECT_EQ(line, c.expected) << "filter " << c.type;
    }
}

TEST(PNGUnfilterRow, UnknownFilterTypesLeaveTheRowUntouched) {
    const Bytes prev = {9, 9, 9};
    for (int type : {5, 7, 255}) {
        Bytes line = {1, 2, 3};
        // Stands for filter types outside 0 to 4.
        UnfilterRow(std::uint8_t(type), line.data(), prev.data(), line.data(), 1, 3);
        EXPECT_EQ(line, (Bytes{1, 2, 3})) << "filter " << type;
    }
}

TEST(PNGUnfilterRow, StrideLongerThanTheRow) {
    const Bytes prev = {10, 20};
    Bytes line = {1, 2};
    // No byte has a left neighbour, so Paeth with Left = UpperLeft = 0 picks Above: 1 + 10 and 2 +
    // 20.
    UnfilterRow(4, line.data(), prev.data(), line.data(), 6, 2);
    EXPECT_EQ(line, (Bytes{11, 22}));
}

// Follows the PNG Adam7 layout. For ten pixels, pass 1 (start 0, step 8) takes columns 0 and 8,
// giving width 2, and pass 3 (start 0, step 4) takes 0, 4 and 8, giving width 3.
TEST(PNGAdam7, PassesOfANarrowImage) {
    // One pixel wide: passes 2, 4 and 6 start right of it.
    const std::int64_t expected1[] = {1, 0, 1, 0, 1, 0, 1};
    // Eight pixels: pass widths 1, 1, 2, 2, 4, 4, 8.
    const std::int64_t expected8[] = {1, 1, 2, 2, 4, 4, 8};
    // Ten pixels.
    const std::int64_t expected10[] = {2, 1, 3, 2, 5, 5, 10};
    for (std::size_t p = 0; p < kAdam7Passes.size(); ++p) {
        EXPECT_EQ(Adam7PassWidth(kAdam7Passes[p], 1), expected1[p]) << p;
        EXPECT_EQ(Adam7PassWidth(kAdam7Passes[p], 8), expected8[p]) << p;
        EXPECT_EQ(Adam7PassWidth(kAdam7Passes[p], 10), expected10[p]) << p;
    }
}

TEST(PNGAdam7, MasksCoverEveryColumnOnce) {
    // Over all passes, the columns each pass supplies within a group of
    // eight are the bits of its mask.
    for (const auto& pass : kAdam7Passes) {
        std::uint8_t bits = 0;
        for (int x = pass.StartColumn; x < 8; x += pass.ColumnStep) {
            // Column x sets bit 0x80 >> x, so a pass starting at column 4 with step 8 gives 0x08.
            bits |= std::uint8_t(0x80 >> x);
        }
        EXPECT_EQ(bits, pass.Mask);
    }
}

// The row is (width * depth * channels + 7) / 8 bytes plus one filter byte. Nine 1-bit pixels take
// 2 bytes, giving 3.
TEST(PNGRowSize, CountsTheFilterByte) {
    EXPECT_EQ(PNGRowSize(10, 16, 3), 6 * 10 + 1);           // 16-bit truecolor
    EXPECT_EQ(PNGRowSize(10, 2, 1), (2 * 10 + 7) / 8 + 1);  // 2-bit gray
    EXPECT_EQ(PNGRowSize(1, 1, 1), 2);
    EXPECT_EQ(PNGRowSize(9, 1, 1), 3);
    // Large widths are computed without overflow.
    EXPECT_EQ(PNGRowSize(0xFFFFFFFFLL, 16, 4), 0xFFFFFFFFLL * 8 + 1);
}

}  // namespace
}  // namespace corvala
