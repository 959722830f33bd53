/*
 * Checks the sample helpers. Scaling 16 bits to 8 truncates, plain, after a byte swap, and through
 * a gamma table. Also checks MulDivWord, widening, clamping and loading 16-bit samples in either
 * byte order.
 */
#include <gtest/gtest.h>

#include "imaging/ColorComponents.h"

namespace corvala {
namespace {

TEST(ColorComponents, SixteenToEightBitsTruncates) {
    const std::pair<std::uint16_t, std::uint8_t> cases[] = {
        {65535, 255}, {65534, 254}, {257, 1}, {256, 0}, {0, 0}, {32896, 128}, {32895, 127},
    };
    // The table is reversed so a gamma lookup is visible: the gamma variants must give 255 minus
    // the plain result.
    TGammaTable table{};
    for (int i = 0; i < 256; ++i) {
        table[i] = std::uint8_t(255 - i);
    }
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        // The pairs match value * 255 / 65535 truncated: 32896 gives 128.0 exactly and 32895 gives
        // 127.99, so 127.
        EXPECT_EQ(SampleScale16(in), out);
        EXPECT_EQ(SampleSwapScale16(SwapWord(in)), out);
        EXPECT_EQ(SampleScaleGamma16(table, in), 255 - out);
        EXPECT_EQ(SampleSwapScaleGamma16(table, SwapWord(in)), 255 - out);
    }
    EXPECT_EQ(SampleSwap16(0x1234), 0x3412);
    EXPECT_EQ(SamplePass16(0x1234), 0x1234);
    EXPECT_EQ(SamplePass8(7), 7);
    EXPECT_EQ(SampleGamma8(table, 7), 248);
}

TEST(ColorComponents, Arithmetic) {
    EXPECT_EQ(MulDivWord(65535, 65535, 65535), 65535);
    // 100 * 50 / 255 is 19.6, and the result truncates to 19.
    EXPECT_EQ(MulDivWord(100, 50, 255), 19);
    EXPECT_EQ(MulDivWord(7, 65535, 15), 30583);
    EXPECT_EQ(MulDivWord(65535, 2, 1), 65534);  // the quotient is cut to 16 bits
    EXPECT_EQ(Widen8To16(1), 257);
    EXPECT_EQ(Widen8To16(255), 65535);
    EXPECT_EQ(ClampByte(-1), 0);
    EXPECT_EQ(ClampByte(256), 255);
    EXPECT_EQ(ClampByte(128), 128);
    const std::uint8_t bytes[] = {0x12, 0x34};
    // The true argument reads the first byte as the high one.
    EXPECT_EQ(LoadSample16<false>(bytes), 0x3412);
    EXPECT_EQ(LoadSample16<true>(bytes), 0x1234);
}

}  // namespace
}  // namespace corvala
