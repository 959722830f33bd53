#include "imaging/codecs/ThunderDecoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvala {
namespace {

std::vector<std::uint8_t> Thunder(std::vector<std::uint8_t> Packed, std::uint32_t Width,
                                  std::size_t OutputSize, std::uint8_t Fill = 0xEE) {
    TThunderDecoder decoder(Width);
    std::vector<std::uint8_t> output(OutputSize, Fill);
    std::uint8_t* in = Packed.data();
    std::uint8_t* out = output.data();
    decoder.Decode(in, out, std::int32_t(Packed.size()), std::int32_t(OutputSize));
    EXPECT_EQ(in, Packed.data());
    EXPECT_EQ(out, output.data());
    return output;
}

struct TThunderCase {
    const char* Name;
    std::vector<std::uint8_t> Packed;
    std::uint32_t Width;
    std::vector<std::uint8_t> Expected;
};

TEST(ThunderDecoder, DecodesCodesOfEveryKind) {
    const std::vector<TThunderCase> cases = {
        {"raw then run of 3", {0xC5, 0x03}, 4, {0x55, 0x55}},
        {"raw then 2-bit deltas 0, -1, -1", {0xC5, 0x4F}, 4, {0x55, 0x43}},
        {"3-bit deltas +3, -2", {0xC1, 0x9E, 0x00}, 4, {0x14, 0x20}},
        {"3-bit field 4 and 2-bit field 2 give no pixel", {0xC7, 0xA1, 0x68}, 4, {0x78, 0x80}},
        {"deltas wrap modulo 16", {0x7F}, 4, {0xFE, 0xD0}},
        {"3-bit wrap upward", {0xCF, 0x91}, 4, {0xF1, 0x20}},
        {"run of 0 after an odd count", {0xC3, 0x00, 0xC4}, 4, {0x34, 0xEE}},
        {"run of 0 at the start", {0x00, 0xC9}, 2, {0x90}},
        {"run completes a half byte", {0xC2, 0x02, 0xC7}, 4, {0x22, 0x27}},
        {"odd run leaves a half byte", {0xC6, 0x03, 0xC1}, 6, {0x66, 0x66, 0x10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Thunder(c.Packed, c.Width, c.Expected.size()), c.Expected);
    }
}

TEST(ThunderDecoder, EveryRowStartsFromZeroOnItsOwnBytes) {
    // Width 3: rows of 2 bytes, the last nibble padding. The second row's
    // delta +1 starts from 0, not from the first row's last pixel.
    const auto output = Thunder({0xC7, 0xC8, 0xC9, 0x81}, 3, 4, 0x00);
    EXPECT_EQ(output, (std::vector<std::uint8_t>{0x78, 0x90, 0x01, 0x00}));
}

TEST(ThunderDecoder, NeverWritesPastTheRowOrTheOutput) {
    // A run of 63 in a row of 4 pixels fills that row only.
    EXPECT_EQ(Thunder({0xC3, 0x3F, 0xC1}, 4, 4),
              (std::vector<std::uint8_t>{0x33, 0x33, 0x10, 0xEE}));
    // An output that ends inside a row: the row is cut there.
    EXPECT_EQ(Thunder({0xC3, 0x3F}, 8, 3), (std::vector<std::uint8_t>{0x33, 0x33, 0x33}));
    // Packed data that runs out leaves the rest as it was.
    EXPECT_EQ(Thunder({0xC3}, 4, 3), (std::vector<std::uint8_t>{0x30, 0xEE, 0xEE}));
    EXPECT_EQ(Thunder({}, 4, 2), (std::vector<std::uint8_t>{0xEE, 0xEE}));
    EXPECT_EQ(Thunder({0xC3}, 0, 2), (std::vector<std::uint8_t>{0xEE, 0xEE}));
}

}  // namespace
}  // namespace corvala
