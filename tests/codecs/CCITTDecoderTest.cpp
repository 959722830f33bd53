#include "imaging/codecs/CCITTDecoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/codecs/CodecTestSupport.h"

namespace corvala {
namespace {

using testing::Bits;
using testing::Concat;

// A few code words, written here from the T.4 tables for the tests.
const std::string W0 = "00110101", W3 = "1000", W8 = "10011", W10 = "00111";
const std::string W1792 = "00000001000", W2560 = "000000011111", W64 = "11011";
const std::string B0 = "0000110111", B7 = "00011", B8 = "000101", B2 = "11";
const std::string B64 = "0000001111", B1792 = "00000001000";
const std::string EOL = "000000000001";

std::vector<std::uint8_t> DecodeWith(TDecoder& Decoder, std::vector<std::uint8_t> Packed,
                                     std::size_t OutputSize, std::uint8_t Fill = 0xAA) {
    std::vector<std::uint8_t> output(OutputSize, Fill);
    std::uint8_t* input = Packed.data();
    std::uint8_t* out = output.data();
    Decoder.Decode(input, out, std::int32_t(Packed.size()), std::int32_t(OutputSize));
    EXPECT_EQ(input, Packed.data());
    EXPECT_EQ(out, output.data());
    return output;
}

std::vector<std::uint8_t> DecodeMH(const std::vector<std::uint8_t>& Packed, std::uint32_t Width,
                                   std::size_t OutputSize, bool WordAligned = false) {
    TCCITTMHDecoder decoder(0, false, WordAligned, Width);
    return DecodeWith(decoder, Packed, OutputSize);
}

std::vector<std::uint8_t> DecodeG3(const std::vector<std::uint8_t>& Packed, std::uint32_t Width,
                                   std::size_t OutputSize) {
    TCCITTFax3Decoder decoder(0, false, false, Width);
    return DecodeWith(decoder, Packed, OutputSize);
}

struct TMHCase {
    const char* Name;
    std::vector<std::uint8_t> Packed;
    std::uint32_t Width;
    std::vector<std::uint8_t> Expected;
};

TEST(CCITTMHDecoder, DecodesRowsOfKnownRuns) {
    const std::vector<TMHCase> cases = {
        {"white 0, black 8", Bits(W0 + B8), 8, {0xFF}},
        {"white 8", Bits(W8), 8, {0x00}},
        {"two byte-aligned rows", Concat(Bits(W8), Bits(W0 + B8)), 8, {0x00, 0xFF}},
        {"width 10: white 3, black 7", Bits(W3 + B7), 10, {0x1F, 0xC0}},
        {"width 10: rows of 2 bytes",
         Concat(Bits(W0 + B8 + "0111"), Bits(W10)),
         10,
         {0xFF, 0x00, 0x00, 0x00}},
        {"white 64 make-up + white 0", Bits(W64 + W0), 64, std::vector<std::uint8_t>(8, 0)},
        {"black run across bytes", Bits(W3 + B2 + W3), 8, {0x18}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DecodeMH(c.Packed, c.Width, c.Expected.size()), c.Expected);
    }
}

TEST(CCITTMHDecoder, ExtendedMakeUpCodesServeBothColors) {
    // Row 1: 1792 white; row 2: white 0 then 1792 black.
    const auto packed = Concat(Bits(W1792 + W0), Bits(W0 + B1792 + B0));
    const auto output = DecodeMH(packed, 1792, 2 * 224);
    EXPECT_EQ(std::vector<std::uint8_t>(output.begin(), output.begin() + 224),
              std::vector<std::uint8_t>(224, 0x00));
    EXPECT_EQ(std::vector<std::uint8_t>(output.begin() + 224, output.end()),
              std::vector<std::uint8_t>(224, 0xFF));
}

TEST(CCITTMHDecoder, RunsNeverWritePastTheRow) {
    // A black run of 2560 in a row of 10 pixels fills the row only; the
    // second row is decoded where it belongs.
    const auto packed = Concat(Bits(W0 + "000000011111" + B0), Bits(W10));
    const auto output = DecodeMH(packed, 10, 4);
    EXPECT_EQ(output, (std::vector<std::uint8_t>{0xFF, 0xC0, 0x00, 0x00}));
}

TEST(CCITTMHDecoder, WordAlignedRowsStartOnEvenOffsets) {
    // Row 1 takes one byte; the byte at offset 1 is padding.
    const auto packed = Concat(Concat(Bits(W8), {0xFF}), Bits(W0 + B8));
    EXPECT_EQ(DecodeMH(packed, 8, 2, true), (std::vector<std::uint8_t>{0x00, 0xFF}));
    // Without word alignment the padding byte is read as codes.
    EXPECT_NE(DecodeMH(packed, 8, 2, false), (std::vector<std::uint8_t>{0x00, 0xFF}));
}

TEST(CCITTMHDecoder, BitReversalDecodesTheMirroredBytesInPlace) {
    auto packed = Concat(Bits(W3 + B7), Bits(W0 + B8 + B2));
    std::vector<std::uint8_t> mirrored;
    for (std::uint8_t b : packed) {
        std::uint8_t r = 0;
        for (int i = 0; i < 8; ++i) {
            if (b & (1 << i)) {
                r |= std::uint8_t(0x80 >> i);
            }
        }
        mirrored.push_back(r);
    }
    TCCITTMHDecoder reversing(0, true, false, 10);
    std::vector<std::uint8_t> output(4);
    std::uint8_t* in = mirrored.data();
    std::uint8_t* out = output.data();
    reversing.Decode(in, out, std::int32_t(mirrored.size()), 4);
    EXPECT_EQ(output, DecodeMH(packed, 10, 4));
    EXPECT_EQ(mirrored, packed);  // reversed in the caller's buffer

    // An empty block with reversal set touches nothing.
    std::uint8_t* none = nullptr;
    reversing.Decode(none, out, 0, 0);
}

TEST(CCITTMHDecoder, ShortOrEmptyDataLeavesTheOutputWhite) {
    EXPECT_EQ(DecodeMH({}, 8, 3), (std::vector<std::uint8_t>{0, 0, 0}));
    // Codes for half a row: the rest of the output stays white.
    EXPECT_EQ(DecodeMH(Bits(W0 + B2), 16, 4), (std::vector<std::uint8_t>{0xC0, 0, 0, 0}));
    // A zero-width decoder writes nothing but zeros and returns.
    EXPECT_EQ(DecodeMH(Bits(W0 + B8), 0, 2), (std::vector<std::uint8_t>{0, 0}));
}

TEST(CCITTFax3Decoder, RowsFollowEndOfLineCodes) {
    const auto packed = Bits(EOL + W0 + B8 + EOL + W8 + EOL + W3 + B2 + W3);
    EXPECT_EQ(DecodeG3(packed, 8, 3), (std::vector<std::uint8_t>{0xFF, 0x00, 0x18}));
}

TEST(CCITTFax3Decoder, FillBitsBeforeEndOfLineChangeNothing) {
    const auto plain = Bits(EOL + W0 + B8 + EOL + W3 + B7 + EOL + W8);
    const auto filled =
        Bits("0000" + EOL + W0 + B8 + "0000000000000" + EOL + W3 + B7 + "0" + EOL + W8);
    EXPECT_EQ(DecodeG3(filled, 8, 3), DecodeG3(plain, 8, 3));
    EXPECT_EQ(DecodeG3(plain, 8, 3), (std::vector<std::uint8_t>{0xFF, 0x1F, 0x00}));
}

TEST(CCITTFax3Decoder, FirstRowWithoutEndOfLineIsSkipped) {
    const auto packed = Bits(W0 + B8 + EOL + W3 + B7 + EOL + W0 + B8);
    EXPECT_EQ(DecodeG3(packed, 8, 3), (std::vector<std::uint8_t>{0x1F, 0xFF, 0x00}));
}

TEST(CCITTFax3Decoder, RowEndedEarlyByEndOfLineKeepsTheNextRowIntact) {
    // Row 1 holds only 3 black pixels before its end-of-line; the next row
    // still lands on its own bytes and decodes whole.
    const auto packed = Bits(EOL + W0 + "10" + EOL + W0 + B8);
    EXPECT_EQ(DecodeG3(packed, 16, 4), (std::vector<std::uint8_t>{0xE0, 0x00, 0xFF, 0x00}));
    const auto packed8 = Bits(EOL + W0 + "10" + EOL + W0 + B8);
    EXPECT_EQ(DecodeG3(packed8, 8, 2), (std::vector<std::uint8_t>{0xE0, 0xFF}));
}

TEST(CCITTFax3Decoder, StopsAtTheEndOfTheOutput) {
    const auto packed = Bits(EOL + W0 + B8 + EOL + W0 + B8 + EOL + W0 + B8);
    EXPECT_EQ(DecodeG3(packed, 8, 2), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    // Output not a whole number of rows: the partial row is cut at the end.
    EXPECT_EQ(DecodeG3(Bits(EOL + W0 + "0000001111" + B0), 80, 3),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF}));
}

TEST(CCITTFax3Decoder, KeepsOptionsAndRaisesNothingOnGarbage) {
    TCCITTFax3Decoder decoder(5, false, false, 13);
    EXPECT_EQ(decoder.FaxOptions(), 5u);
    std::vector<std::uint8_t> garbage(300);
    for (std::size_t i = 0; i < garbage.size(); ++i) {
        garbage[i] = std::uint8_t(i * 37 + 11);
    }
    EXPECT_NO_THROW(DecodeWith(decoder, garbage, 40));
    TCCITTMHDecoder mh(0, false, true, 13);
    EXPECT_NO_THROW(DecodeWith(mh, garbage, 40));
}

}  // namespace
}  // namespace corvala
