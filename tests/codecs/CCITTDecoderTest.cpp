/*
 * Tests three CCITT fax decoders: Modified Huffman rows, Group 3 rows separated by end-of-line
 * codes with optional two-dimensional lines, and Group 4 lines coded against the line before.
 * Inputs are bit strings assembled from T.4 code words and packed into bytes with Bits; each Bits
 * call yields whole bytes, so Concat puts every piece on a byte boundary. Outputs are packed rows
 * with 1 for black, most significant bit first, each row rounded up to whole bytes. DecodeWith
 * prefills the output with 0xAA, so any expected white byte proves the decoder wrote it.
 */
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

// Decode receives the input and output pointers as variables. The two checks confirm it leaves
// both pointing at the start of their buffers.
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
    // The arguments are: no options, no bit reversal, the word-alignment flag, and the row width
    // in pixels.
    TCCITTMHDecoder decoder(0, false, WordAligned, Width);
    return DecodeWith(decoder, Packed, OutputSize);
}

// Options 1 decodes two-dimensional lines.
std::vector<std::uint8_t> DecodeG3(const std::vector<std::uint8_t>& Packed, std::uint32_t Width,
                                   std::size_t OutputSize, std::uint32_t Options = 0) {
    // Bit 0 of Options enables two-dimensional lines.
    TCCITTFax3Decoder decoder(Options, false, false, Width);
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
    // Mirrors every byte so that its lowest bit comes first, which is the opposite fill order.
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
    // The decoder reverses the bytes in the caller's buffer, so afterwards mirrored holds the
    // normal order again.
    EXPECT_EQ(mirrored, packed);  // reversed in the caller's buffer

    // An empty block with reversal set touches nothing.
    std::uint8_t* none = nullptr;
    // A zero-length block with a null input and reversal set touches no memory.
    reversing.Decode(none, out, 0, 0);
}

TEST(CCITTMHDecoder, ShortOrEmptyDataLeavesTheOutputWhite) {
    // Empty input still gives zeros over the 0xAA prefill. With W0+B2 at width 16 the row is 0xC0
    // 0x00 and the second row stays white.
    EXPECT_EQ(DecodeMH({}, 8, 3), (std::vector<std::uint8_t>{0, 0, 0}));
    // Codes for half a row: the rest of the output stays white.
    EXPECT_EQ(DecodeMH(Bits(W0 + B2), 16, 4), (std::vector<std::uint8_t>{0xC0, 0, 0, 0}));
    // A zero-width decoder writes nothing but zeros and returns.
    EXPECT_EQ(DecodeMH(Bits(W0 + B8), 0, 2), (std::vector<std::uint8_t>{0, 0}));
}

TEST(CCITTFax3Decoder, RowsFollowEndOfLineCodes) {
    // In Group 3 an end-of-line code comes before each row. White 3, black 2, white 3 again gives
    // 0x18.
    const auto packed = Bits(EOL + W0 + B8 + EOL + W8 + EOL + W3 + B2 + W3);
    EXPECT_EQ(DecodeG3(packed, 8, 3), (std::vector<std::uint8_t>{0xFF, 0x00, 0x18}));
}

TEST(CCITTFax3Decoder, FillBitsBeforeEndOfLineChangeNothing) {
    const auto plain = Bits(EOL + W0 + B8 + EOL + W3 + B7 + EOL + W8);
    // Any number of zero fill bits before an end-of-line code is skipped. W3+B7 at width 8 is
    // clipped to 0x1F.
    const auto filled =
        Bits("0000" + EOL + W0 + B8 + "0000000000000" + EOL + W3 + B7 + "0" + EOL + W8);
    EXPECT_EQ(DecodeG3(filled, 8, 3), DecodeG3(plain, 8, 3));
    EXPECT_EQ(DecodeG3(plain, 8, 3), (std::vector<std::uint8_t>{0xFF, 0x1F, 0x00}));
}

TEST(CCITTFax3Decoder, FirstRowWithoutEndOfLineIsSkipped) {
    // Codes before the first end-of-line code are dropped. Rows therefore start with the W3+B7
    // row, and the unused third byte stays white.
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
    // Three rows of data meet two bytes of output, and decoding stops after two rows. In the
    // second call, 64 black at width 80 is cut after the 3 output bytes.
    EXPECT_EQ(DecodeG3(packed, 8, 2), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    // Output not a whole number of rows: the partial row is cut at the end.
    EXPECT_EQ(DecodeG3(Bits(EOL + W0 + "0000001111" + B0), 80, 3),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF}));
}

TEST(CCITTFax3Decoder, KeepsOptionsAndRaisesNothingOnGarbage) {
    // Bytes from i * 37 + 11 modulo 256 form arbitrary input. Decoding them must not throw, and
    // the options value 5 is kept as given.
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

// Mode codes of two-dimensional coding.
const std::string P = "0001", H = "001", V0 = "1", VR1 = "011", VR2 = "000011", VR3 = "0000011",
                  VL1 = "010", VL2 = "000010", VL3 = "0000010", Ext = "0000001";
const std::string W2 = "0111", W4 = "1011", W5 = "1100", B1 = "010", B3 = "10", B4 = "011",
                  B5 = "0011";

std::vector<std::uint8_t> DecodeG4(const std::vector<std::uint8_t>& Packed, std::uint32_t Width,
                                   std::size_t OutputSize) {
    TCCITTFax4Decoder decoder(0, false, false, Width);
    return DecodeWith(decoder, Packed, OutputSize);
}

std::vector<std::uint8_t> DecodeG32D(const std::vector<std::uint8_t>& Packed, std::uint32_t Width,
                                     std::size_t OutputSize) {
    return DecodeG3(Packed, Width, OutputSize, 1);
}

struct TFaxCase {
    const char* Name;
    std::string Codes;
    std::vector<std::uint8_t> Expected;  // rows of 8 pixels
};

TEST(CCITTFax4Decoder, DecodesModesAgainstTheLineBefore) {
    // Worked traces at width 8. After 0xFF, VR3 puts the change at 3 (0x1F), VR2 at 5 (0x07) and
    // VR1 at 6 (0x03). After W5+B3 (0x07), VL1 gives 4 (0x0F) and VL3 gives 1 (0x7F). After W2+B2
    // (0x30), pass mode skips the black span; a following VL1 then puts black at pixel 7 (0x01).
    const TFaxCase cases[] = {
        {"V0 on a white reference ends the line", V0, {0x00}},
        {"horizontal: white 3, black 5", H + W3 + "0011", {0x1F}},
        {"V0 follows the reference", H + W3 + B5 + V0 + V0, {0x1F, 0x1F}},
        {"VR3, VR2, VR1", H + W0 + B8 + VR3 + V0 + VR2 + V0 + VR1 + V0, {0xFF, 0x1F, 0x07, 0x03}},
        {"VL1, VL3", H + W5 + B3 + VL1 + V0 + VL3 + V0, {0x07, 0x0F, 0x7F}},
        {"VL2", H + W5 + B3 + VL2 + V0, {0x07, 0x1F}},
        {"black from the first pixel", H + W0 + B8, {0xFF}},
        {"pass mode skips a black span of the reference", H + W2 + B2 + V0 + P + V0, {0x30, 0x00}},
        {"pass then vertical", H + W2 + B2 + V0 + P + VL1 + V0, {0x30, 0x01}},
        {"the end of the data leaves the rest white",
         H + W3 + B5 + EOL + EOL + V0,
         {0x1F, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DecodeG4(Bits(c.Codes), 8, c.Expected.size()), c.Expected);
    }
}

TEST(CCITTFax4Decoder, ADamagedLineEndsTheBlock) {
    // In every case a line breaks after 3 black pixels or earlier. The rest of that line is white
    // and the following lines stay white. VL3 on the line after 0xFF would place a change before
    // the current position, and VR1 on a white reference puts a change at 9, past a row of 8.
    const TFaxCase cases[] = {
        // The second line breaks after 3 pixels of black: the rest of it is
        // white, and the lines after it are not decoded.
        {"an extension code",
         H + W0 + B8 + H + W0 + B3 + Ext + "111" + V0 + V0,
         {0xFF, 0xE0, 0x00}},
        {"an invalid pattern", H + W0 + B8 + H + W0 + B3 + "00000001" + V0, {0xFF, 0xE0, 0x00}},
        {"an end-of-line code inside a line",
         H + W0 + B8 + H + W0 + B3 + EOL + V0,
         {0xFF, 0xE0, 0x00}},
        {"a change left of a0", H + W0 + B8 + VL3 + V0, {0xFF, 0x00, 0x00}},
        {"a change beyond the row", VR1, {0x00, 0x00}},
        {"the data ends inside a run", H + W0 + B8 + H + W0 + "0000", {0xFF, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DecodeG4(Bits(c.Codes), 8, c.Expected.size()), c.Expected);
    }
}

TEST(CCITTFax4Decoder, WideRowsAndLongRuns) {
    // 1792 white then 8 black in a row of 1800; the second line repeats it.
    const auto packed = Bits(H + W1792 + W0 + B8 + V0 + V0);
    const auto output = DecodeG4(packed, 1800, 2 * 225);
    for (std::size_t row = 0; row < 2; ++row) {
        EXPECT_EQ(
            std::vector<std::uint8_t>(output.begin() + row * 225, output.begin() + row * 225 + 224),
            std::vector<std::uint8_t>(224, 0x00));
        EXPECT_EQ(output[row * 225 + 224], 0xFF);
    }
}

TEST(CCITTFax3Decoder, TwoDimensionalLinesFollowTheirTagBits) {
    // In two-dimensional Group 3 each end-of-line code is followed by a tag bit: 1 for a
    // one-dimensional line, 0 for a two-dimensional one.
    const std::string oneD = EOL + "1", twoD = EOL + "0";
    const TFaxCase cases[] = {
        {"one- and two-dimensional lines",
         oneD + W3 + B5 + twoD + V0 + V0 + twoD + VR1 + V0 + oneD + W8,
         {0x1F, 0x1F, 0x0F, 0x00}},
        {"fill bits before each end-of-line code",
         "0000" + oneD + W3 + B5 + "0000000" + twoD + V0 + V0 + "00000000000" + twoD + VR1 + V0,
         {0x1F, 0x1F, 0x0F}},
        {"a two-dimensional first line refers to a white line",
         twoD + H + W3 + B5 + twoD + V0 + V0,
         {0x1F, 0x1F}},
        // A line with a bad code ends white from there; the next end-of-line
        // code starts the next line, which refers to what was kept.
        {"a damaged line",
         oneD + W0 + B8 + twoD + H + W0 + B3 + Ext + "0101" + twoD + V0 + V0 + V0,
         {0xFF, 0xE0, 0xE0}},
        {"an end-of-line code inside a line", oneD + W0 + B3 + EOL + "1" + W8, {0xE0, 0x00}},
        // Return to control (six end-of-line codes) after the last line.
        {"RTC", oneD + W3 + B5 + oneD + oneD + oneD + oneD + oneD + oneD, {0x1F}},
        {"empty lines take rows", oneD + W3 + B5 + oneD + oneD + W0 + B8, {0x1F, 0x00, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DecodeG32D(Bits(c.Codes), 8, c.Expected.size()), c.Expected);
    }
}

TEST(CCITTFax3Decoder, TwoDimensionalByteAlignedEndOfLines) {
    // T4Options bit 2: zeros before every end-of-line code make it end on
    // a byte boundary; the search for the code skips them.
    const auto aligned =
        Concat(Concat(Bits("0000" + EOL + "1" + W3 + B5), Bits("000000000000" + EOL.substr(0, 4))),
               Bits(EOL.substr(4) + "0" + V0 + V0));
    // Options 5 sets bits 0 and 2: two-dimensional lines and byte-aligned end-of-line codes.
    TCCITTFax3Decoder decoder(5, false, false, 8);
    EXPECT_EQ(DecodeWith(decoder, aligned, 2), (std::vector<std::uint8_t>{0x1F, 0x1F}));
}

TEST(CCITTFaxDecoders, TwoDimensionalDataInEitherFillOrder) {
    // Trace: H W3 B5 gives 0x1F, VR1 moves the change to 4 (0x0F), and VL2 moves it to 2 (0x3F).
    const auto packed = Bits(H + W3 + B5 + VR1 + V0 + VL2 + V0);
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
    // The second argument true makes the Group 4 decoder read the mirrored bytes.
    TCCITTFax4Decoder reversing(0, true, false, 8);
    EXPECT_EQ(DecodeWith(reversing, mirrored, 3), (std::vector<std::uint8_t>{0x1F, 0x0F, 0x3F}));
}

TEST(CCITTFaxDecoders, TwoDimensionalGarbageStaysInBounds) {
    // Bytes from i * 91 + 7 modulo 256 form arbitrary input.
    std::vector<std::uint8_t> garbage(500);
    for (std::size_t i = 0; i < garbage.size(); ++i) {
        garbage[i] = std::uint8_t(i * 91 + 7);
    }
    // The widths include values that are not multiples of 8. The sizes include zero and less than
    // one row, so every decoder must stay inside its output.
    for (std::uint32_t width : {1u, 7u, 13u, 200u}) {
        TCCITTFax4Decoder g4(0, false, false, width);
        TCCITTFax3Decoder g3(1, false, false, width);
        for (std::size_t size : {0u, 1u, 3u, 40u}) {
            EXPECT_NO_THROW(DecodeWith(g4, garbage, size));
            EXPECT_NO_THROW(DecodeWith(g3, garbage, size));
        }
    }
}

}  // namespace
}  // namespace corvala
