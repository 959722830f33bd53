/*
 * These tests drive TLZWDecoder with hand-packed code sequences and with streams from
 * TLZWTestEncoder, checking the output bytes, the produced and consumed counts and the final
 * status. The Decode helper wraps the decoder's pointer-advancing Decode call. It sizes the output
 * window exactly and fills it with 0xEE beforehand, so writes past the produced count show up in
 * the output and overruns show up under sanitizers. One decoder can be passed in and reused across
 * streams, as it is for strips, and its OldStyle() reports the bit order found in the last stream.
 */
#include "imaging/codecs/LZWDecoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/codecs/LZWTestEncoder.h"

namespace corvala {
namespace {

using testing::TLZWTestEncoder;
using testing::TLZWTestOptions;

// Codes of the given widths, most significant bit first.
std::vector<std::uint8_t> Codes(const std::vector<std::pair<std::uint32_t, unsigned>>& Codes) {
    // Codes are shifted into the low end of buffer, and each full byte is taken from the top of
    // the live bits. For example, 256 at 9 bits gives the byte 0x80 and leaves one zero bit
    // pending. Older bits that stay high in buffer are harmless, because each byte is masked by
    // the uint8_t cast.
    std::vector<std::uint8_t> bytes;
    std::uint64_t buffer = 0;
    unsigned count = 0;
    for (const auto& [code, width] : Codes) {
        buffer = buffer << width | code;
        count += width;
        while (count >= 8) {
            bytes.push_back(std::uint8_t(buffer >> (count - 8)));
            count -= 8;
        }
    }
    if (count > 0) {
        // The last partial byte is left-aligned and padded with zero bits on the right.
        bytes.push_back(std::uint8_t(buffer << (8 - count)));
    }
    return bytes;
}

// Nine-bit codes.
std::vector<std::uint8_t> Codes9(const std::vector<std::uint32_t>& Values) {
    std::vector<std::pair<std::uint32_t, unsigned>> codes;
    for (std::uint32_t value : Values) {
        codes.emplace_back(value, 9);
    }
    return Codes(codes);
}

struct TDecoded {
    std::vector<std::uint8_t> Output;  // the whole output window
    std::size_t Produced = 0;
    std::size_t Consumed = 0;
    // The default status is only a placeholder; Decode always overwrites it with decoder.Status().
    TLZWDecoder::TStatus Status = TLZWDecoder::lsEndOfInformation;
};

// Decodes into an output of exactly OutputSize bytes (filled with 0xEE
// beforehand), so that the sanitizers see any step past either buffer.
TDecoded Decode(std::vector<std::uint8_t> Packed, std::size_t OutputSize,
                TLZWDecoder* Decoder = nullptr) {
    // Without a caller's decoder, a fresh local one is used, so each such call starts from a new
    // state.
    TLZWDecoder own;
    TLZWDecoder& decoder = Decoder != nullptr ? *Decoder : own;
    TDecoded result;
    result.Output.assign(OutputSize, 0xEE);
    std::uint8_t* in = Packed.data();
    std::uint8_t* out = result.Output.data();
    // Decode advances in and out past what it consumed and produced, so the pointer differences
    // below give the two counts.
    decoder.Decode(in, out, std::int32_t(Packed.size()), std::int32_t(OutputSize));
    result.Produced = std::size_t(out - result.Output.data());
    result.Consumed = std::size_t(in - Packed.data());
    result.Status = decoder.Status();
    EXPECT_LE(result.Produced, OutputSize);
    EXPECT_LE(result.Consumed, Packed.size());
    return result;
}

std::vector<std::uint8_t> Text(const std::string& Value) {
    return {Value.begin(), Value.end()};
}

struct TCodeCase {
    const char* Name;
    std::vector<std::uint32_t> Codes;  // nine bits each
    std::string Expected;              // what the output starts with
    TLZWDecoder::TStatus Status;
};

// The case "the code being defined" shows how codes are resolved. After 'A', code 258 is not yet
// in the table, so it is taken as the previous string plus its own first byte, "AA". Then 259
// becomes "AAA", for six A's in all. In "a code beyond the table", 300 lies past the next free
// code, so decoding stops as damaged and keeps "AB".
TEST(LZWDecoder, DecodesSmallCodeSequences) {
    using D = TLZWDecoder;
    const TCodeCase cases[] = {
        {"one literal", {256, 'A', 257}, "A", D::lsEndOfInformation},
        {"a defined code", {256, 'A', 'B', 258, 257}, "ABAB", D::lsEndOfInformation},
        {"codes built on codes", {256, 'A', 'B', 258, 260, 257}, "ABABABA", D::lsEndOfInformation},
        {"the code being defined", {256, 'A', 258, 259, 257}, "AAAAAA", D::lsEndOfInformation},
        {"no ClearCode first", {'X', 'Y', 258, 257}, "XYXY", D::lsEndOfInformation},
        {"ClearCode in the middle",
         {256, 'A', 'B', 256, 'C', 258, 257},
         "ABCCC",
         D::lsEndOfInformation},
        {"ClearCode drops the table", {256, 'A', 'B', 256, 258}, "AB", D::lsDamaged},
        {"a code beyond the table", {256, 'A', 'B', 300, 'C'}, "AB", D::lsDamaged},
        {"a defined code first", {256, 258}, "", D::lsDamaged},
        {"no EndOfInformation", {256, 'A', 'B'}, "AB", D::lsInputEnded},
        {"codes after EndOfInformation", {256, 'A', 257, 'B'}, "A", D::lsEndOfInformation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A 16-byte window is larger than every expected output, so the end code is reached and
        // the byte after the output can be checked.
        const auto result = Decode(Codes9(c.Codes), 16);
        EXPECT_EQ(result.Status, c.Status);
        ASSERT_EQ(result.Produced, c.Expected.size());
        EXPECT_EQ(std::string(result.Output.begin(), result.Output.begin() + result.Produced),
                  c.Expected);
        // What was not produced is left as it was.
        EXPECT_EQ(result.Output[result.Produced], 0xEE);
    }
}

// Every value i % 200 + 1 lies in 1..200, so each one is a literal. The ten-bit codes start right
// after 510 is defined, one code before 512 would need them.
TEST(LZWDecoder, CodesWidenOneCodeEarly) {
    // 254 literals define the codes 258 .. 510 (the first defines none);
    // with 511 the next to be defined, the codes are 10 bits wide.
    std::vector<std::pair<std::uint32_t, unsigned>> codes = {{256, 9}};
    std::string expected;
    for (std::uint32_t i = 0; i < 254; ++i) {
        codes.emplace_back(i % 200 + 1, 9);
        expected += char(i % 200 + 1);
    }
    codes.emplace_back('Z', 10);
    codes.emplace_back(257, 10);
    expected += 'Z';
    // One spare byte lets the decoder go on to the end code instead of stopping with a full
    // window.
    const auto result = Decode(Codes(codes), expected.size() + 1);
    EXPECT_EQ(result.Status, TLZWDecoder::lsEndOfInformation);
    EXPECT_EQ(std::string(result.Output.begin(), result.Output.begin() + result.Produced),
              expected);
}

TEST(LZWDecoder, RoundTripsThroughEveryCodeWidth) {
    // A fixed seed keeps the inputs the same from run to run.
    std::mt19937 random(15);
    std::vector<std::vector<std::uint8_t>> inputs;
    // Noise (short strings, many literals), a few symbols (long strings),
    // one byte repeated (ever longer strings) and a mix of them.
    std::vector<std::uint8_t> noise(50000);
    for (auto& b : noise) {
        b = std::uint8_t(random());
    }
    std::vector<std::uint8_t> symbols(200000);
    for (auto& b : symbols) {
        b = std::uint8_t(random() % 4);
    }
    const std::vector<std::uint8_t> same(300000, 7);
    std::vector<std::uint8_t> mixed = noise;
    mixed.insert(mixed.end(), same.begin(), same.begin() + 5000);
    mixed.insert(mixed.end(), symbols.begin(), symbols.end());
    // The long inputs fill the table up to 12-bit codes, so the encoder either clears it or,
    // without ClearWhenFull, keeps it full. The empty and one-byte inputs cover the smallest
    // streams.
    inputs = {noise, symbols, same, mixed, {}, {42}};
    const TLZWTestOptions styles[] = {
        {},
        {.OldStyle = true},
        {.ClearWhenFull = false},
        {.OldStyle = true, .ClearWhenFull = false},
        {.StartWithClear = false, .EndWithEndOfInformation = false},
    };
    // Reusing the decoder checks that each new stream resets its table, code width and bit order,
    // including the last style, which starts without a ClearCode.
    TLZWDecoder decoder;  // one decoder for every stream, as for strips
    for (const auto& style : styles) {
        for (const auto& input : inputs) {
            SCOPED_TRACE(::testing::PrintToString(style.OldStyle) + " " +
                         ::testing::PrintToString(style.ClearWhenFull) + " " +
                         std::to_string(input.size()));
            const auto packed = TLZWTestEncoder(style).Encode(input);
            // The window is exactly the input size, so the window fills before the end code can be
            // read.
            const auto result = Decode(packed, input.size(), &decoder);
            EXPECT_EQ(result.Output, input);
            EXPECT_EQ(result.Produced, input.size());
            EXPECT_EQ(decoder.OldStyle(), style.OldStyle);
            if (style.EndWithEndOfInformation && !input.empty()) {
                // The output fills before the end code is read.
                EXPECT_EQ(result.Status, TLZWDecoder::lsOutputFull);
                // A larger window reaches the end code, which ends the input.
                const auto roomy = Decode(packed, input.size() + 100, &decoder);
                EXPECT_EQ(roomy.Status, TLZWDecoder::lsEndOfInformation);
                EXPECT_EQ(roomy.Produced, input.size());
                EXPECT_EQ(roomy.Consumed, packed.size());
            }
        }
    }
}

TEST(LZWDecoder, OutputWindowsCutStringsAnywhere) {
    // Strings of every length end at every distance from the end of the
    // window: the decoder fills it exactly and never writes past it.
    std::vector<std::uint8_t> data;
    for (int length = 1; length < 80; ++length) {
        data.insert(data.end(), std::size_t(length), std::uint8_t(length));
        data.insert(data.end(), std::size_t(length), std::uint8_t(length));
    }
    const auto packed = TLZWTestEncoder().Encode(data);
    // The window sizes go one by one up to 200 and then in steps of 97 up to the full 6320 bytes
    // (twice the sum of 1..79).
    for (std::size_t size = 0; size <= data.size(); size += size < 200 ? 1 : 97) {
        SCOPED_TRACE(size);
        const auto result = Decode(packed, size);
        ASSERT_EQ(result.Produced, size);
        // Output holds exactly size bytes, so this compares the whole window with the start of
        // data.
        EXPECT_TRUE(std::equal(result.Output.begin(), result.Output.end(), data.begin()));
    }
}

TEST(LZWDecoder, ShortOrDamagedInputKeepsWhatWasDecoded) {
    std::vector<std::uint8_t> data(4000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = std::uint8_t(i * i % 251);
    }
    const auto packed = TLZWTestEncoder().Encode(data);
    std::size_t previous = 0;
    for (std::size_t cut = 0; cut <= packed.size(); cut += 7) {
        SCOPED_TRACE(cut);
        const auto result =
            Decode(std::vector<std::uint8_t>(packed.begin(), packed.begin() + cut), data.size());
        EXPECT_GE(result.Produced, previous);
        EXPECT_TRUE(std::equal(result.Output.begin(), result.Output.begin() + result.Produced,
                               data.begin()));
        previous = result.Produced;
    }
    // Every byte of the stream broken in turn: decoding stops or goes on,
    // but never steps outside the buffers (the sanitizer build checks).
    for (std::size_t at = 0; at < packed.size(); at += 3) {
        // Each byte is set to 0xFF or has bit 4 flipped. Nothing is asserted about the result
        // beyond the bounds checks inside Decode.
        for (std::uint8_t value : {std::uint8_t(0xFF), std::uint8_t(packed[at] ^ 0x10)}) {
            auto broken = packed;
            broken[at] = value;
            Decode(broken, data.size());
            Decode(broken, 100);
        }
    }
}

TEST(LZWDecoder, EmptyBlocksAndWindows) {
    const auto packed = TLZWTestEncoder().Encode(Text("corvala"));
    EXPECT_EQ(Decode({}, 10).Status, TLZWDecoder::lsInputEnded);
    EXPECT_EQ(Decode({}, 10).Produced, 0u);
    // With no room for output, the decoder reads no input at all.
    const auto none = Decode(packed, 0);
    EXPECT_EQ(none.Status, TLZWDecoder::lsOutputFull);
    EXPECT_EQ(none.Consumed, 0u);
    // Negative sizes count as empty.
    TLZWDecoder decoder;
    std::uint8_t* in = nullptr;
    std::uint8_t* out = nullptr;
    // Neither pointer may move when the sizes are negative.
    decoder.Decode(in, out, -5, -5);
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(out, nullptr);
}

TEST(LZWDecoder, OldStyleStreamsAreRecognisedByTheirFirstBytes) {
    const auto data = Text("an old LZW stream, least significant bit first, first");
    const auto oldStyle = TLZWTestEncoder({.OldStyle = true}).Encode(data);
    const auto newStyle = TLZWTestEncoder().Encode(data);
    // ClearCode 256 written least significant bit first at 9 bits leaves the first byte zero and
    // puts bit 8 into bit 0 of the second byte. Written most significant bit first, it gives the
    // first byte 0x80.
    EXPECT_EQ(oldStyle[0], 0x00);
    EXPECT_EQ(oldStyle[1] & 1, 1);
    EXPECT_EQ(newStyle[0], 0x80);
    TLZWDecoder decoder;
    EXPECT_EQ(Decode(oldStyle, data.size(), &decoder).Output, data);
    EXPECT_TRUE(decoder.OldStyle());
    EXPECT_EQ(Decode(newStyle, data.size(), &decoder).Output, data);
    EXPECT_FALSE(decoder.OldStyle());
}

}  // namespace
}  // namespace corvala
