/*
 * Tests the PackBits run-length decoder through two entry points: the TPackbitsRLEDecoder object
 * and the free ExpandPackBits function. Both are checked against one shared table of packed inputs
 * and expected outputs. A header byte from 0x00 to 0x7F starts a literal of that value plus one
 * bytes, and a header from 0x81 to 0xFF repeats the next byte 257 minus that value times. The
 * header 0x80 does nothing. Output bytes the decoder never reaches keep the prefill kUntouched, so
 * each expected row shows both what was written and where decoding stopped.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imaging/codecs/PackbitsRLEDecoder.h"

namespace corvala {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kUntouched = 0xEE;

// Decodes into a buffer of exactly OutputSize bytes, prefilled, from a packed
// buffer of exactly InputSize bytes, so that the sanitizers see any access
// outside either.
Bytes Decode(const Bytes& packed, std::int32_t outputSize) {
    Bytes input = packed;
    Bytes output(std::size_t(outputSize), kUntouched);
    std::uint8_t* in = input.data();
    std::uint8_t* out = output.data();
    TPackbitsRLEDecoder decoder;
    decoder.Decode(in, out, std::int32_t(input.size()), outputSize);
    // These checks require the call to leave the caller's pointer variables at the buffer starts,
    // however far it decoded.
    EXPECT_EQ(in, input.data());
    EXPECT_EQ(out, output.data());
    return output;
}

Bytes Repeat(std::uint8_t value, std::size_t count) {
    return Bytes(count, value);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes Counting(std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = std::uint8_t(i + 1);
    }
    return bytes;
}

struct TRunCase {
    const char* name;
    Bytes packed;
    std::int32_t outputSize;
    Bytes expected;
};

const std::vector<TRunCase>& RunCases() {
    // The table is built once on first use and shared by both tests. Worked case, the classic
    // mixed block: 0xFE gives three 0xAA, 0x02 copies the three bytes 0x80 0x00 0x2A, 0xFD gives
    // four 0xAA, 0x03 copies four bytes, and 0xF7 gives ten 0xAA, so 3 + 3 + 4 + 4 + 10 = 24
    // bytes. Later rows cut a run at the end of either buffer, and a repeat header with no value
    // byte writes nothing.
    static const std::vector<TRunCase> cases = {
        {"no-operation header only", {0x80, 0x80, 0x80}, 3, Repeat(kUntouched, 3)},
        {"literal of one", {0x00, 0x41}, 1, {0x41}},
        {"literal of 128", Concat({{0x7F}, Counting(128)}), 128, Counting(128)},
        {"replicate 128", {0x81, 0x5A}, 128, Repeat(0x5A, 128)},
        {"replicate 2", {0xFF, 0x5A}, 2, {0x5A, 0x5A}},
        {"no-operation between runs", {0xFF, 0x01, 0x80, 0x00, 0x02}, 3, {0x01, 0x01, 0x02}},
        {"classic mixed block",
         {0xFE, 0xAA, 0x02, 0x80, 0x00, 0x2A, 0xFD, 0xAA, 0x03, 0x80, 0x00, 0x2A, 0x22, 0xF7, 0xAA},
         24,
         Concat(
             {{0xAA, 0xAA, 0xAA, 0x80, 0x00, 0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x80, 0x00, 0x2A, 0x22},
              Repeat(0xAA, 10)})},
        {"literal longer than the packed data",
         {0x04, 0x01, 0x02},
         5,
         {0x01, 0x02, kUntouched, kUntouched, kUntouched}},
        {"literal longer than the output", {0x04, 1, 2, 3, 4, 5, 0xFF, 9}, 3, {1, 2, 3}},
        {"replicate longer than the output", {0xFD, 0x07, 0x00, 0x09}, 2, {0x07, 0x07}},
        {"output full stops decoding", {0x00, 0x01, 0xFF, 0x02}, 1, {0x01}},
        {"short data leaves the tail", {0xFF, 0x03}, 4, {0x03, 0x03, kUntouched, kUntouched}},
        {"replicate header without its value",
         {0x00, 0x41, 0xFE},
         4,
         {0x41, kUntouched, kUntouched, kUntouched}},
        {"zero output", {0xFF, 0x03}, 0, {}},
    };
    return cases;
}

TEST(PackbitsRLEDecoderTest, RunsAreDecodedAndClipped) {
    for (const auto& c : RunCases()) {
        EXPECT_EQ(Decode(c.packed, c.outputSize), c.expected) << c.name;
    }
}

// The same runs expanded into samples that lie Stride bytes apart: the
// bytes between them stay as they were.
TEST(PackbitsRLEDecoderTest, InterleavedExpansionPlacesTheSameSamples) {
    for (const auto& c : RunCases()) {
        std::size_t written = c.expected.size();
        // Counts the samples actually written by trimming trailing kUntouched from the expected
        // bytes. For example, "short data leaves the tail" expects four bytes but only two are
        // written, so ExpandPackBits must return 2.
        while (written > 0 && c.expected[written - 1] == kUntouched) {
            --written;
        }
        // Stride 1 repeats the contiguous case. Larger strides put sample i at byte i × stride
        // while outputSize still counts samples, so writing densely or touching the gaps would
        // mismatch.
        for (std::size_t stride : {1u, 2u, 3u, 4u}) {
            const Bytes input = c.packed;
            Bytes output(c.expected.size() * stride, kUntouched);
            Bytes expected = output;
            for (std::size_t i = 0; i < c.expected.size(); ++i) {
                expected[i * stride] = c.expected[i];
            }
            EXPECT_EQ(ExpandPackBits(input.data(), std::int32_t(input.size()), output.data(),
                                     c.outputSize, stride),
                      std::int32_t(written))
                << c.name << ", stride " << stride;
            EXPECT_EQ(output, expected) << c.name << ", stride " << stride;
        }
    }
}

TEST(PackbitsRLEDecoderTest, EmptyOrNegativeSizesReadAndWriteNothing) {
    TPackbitsRLEDecoder decoder;
    std::uint8_t out[2] = {kUntouched, kUntouched};
    std::uint8_t in[2] = {0xFF, 0x01};
    std::uint8_t* input = in;
    std::uint8_t* output = out;
    // A zero or negative input length and a negative output length must each return without
    // writing; both bytes staying kUntouched covers all three calls.
    decoder.Decode(input, output, 0, 2);
    decoder.Decode(input, output, -5, 2);
    decoder.Decode(input, output, 2, -1);
    EXPECT_EQ(out[0], kUntouched);
    EXPECT_EQ(out[1], kUntouched);
    // Null pointers with nothing to do are never touched.
    std::uint8_t* none = nullptr;
    std::uint8_t* none2 = nullptr;
    decoder.Decode(none, none2, 0, 0);
    EXPECT_EQ(none, nullptr);
}

TEST(PackbitsRLEDecoderTest, OneDecoderServesManyBlocks) {
    TPackbitsRLEDecoder decoder;
    // BeginDecoding and EndDecoding bracket several Decode calls on one object. Each block 0xFE,
    // value expands to three copies and fills its row, so nothing from the previous block may
    // carry over.
    decoder.BeginDecoding();
    for (std::uint8_t value : {0x10, 0x20, 0x30}) {
        Bytes packed = {0xFE, value};
        Bytes row(3, 0);
        std::uint8_t* in = packed.data();
        std::uint8_t* out = row.data();
        decoder.Decode(in, out, 2, 3);
        EXPECT_EQ(row, Bytes(3, value));
    }
    decoder.EndDecoding();
}

}  // namespace
}  // namespace corvala
