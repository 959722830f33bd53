/*
 * Tests TLZ77Decoder, a zlib inflate wrapper, against zlib itself, on data packed with compress2
 * at level 9. With the second constructor argument true, each Decode call inflates one whole
 * stream from scratch. With it false, one stream runs on across calls, and the test feeds it
 * blocks and rows of any size, as chunked PNG data would. Decode advances the caller's in and out
 * pointers and leaves zlib's return value in Status, while PendingInput and FreeOutput report what
 * remains. BeginDecoding must come first; the tests also cover errors, calls after the stream's
 * end, InflateWhole and the release of inflate state.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/Exceptions.h"
#include "imaging/codecs/LZ77Decoder.h"

namespace corvala {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Passed as the flush mode both to the decoder and to zlib directly; 1 is zlib's Z_PARTIAL_FLUSH.
constexpr int kPartialFlush = 1;

// Compressible but not trivial: runs mixed with a drifting pattern.
Bytes SampleData(std::size_t size, std::uint32_t seed) {
    Bytes data(size);
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        // Every third run of 16 bytes repeats the run index, which compresses well. The other runs
        // are the top byte of a linear congruential generator.
        data[i] = (i / 16) % 3 == 0 ? std::uint8_t(i / 16) : std::uint8_t(state >> 24);
    }
    return data;
}

Bytes Compress(const Bytes& data) {
    // compressBound gives the worst-case size, and the buffer is cut to the real length
    // afterwards.
    uLongf size = compressBound(uLong(data.size()));
    Bytes packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, data.data(), uLong(data.size()), 9), Z_OK);
    packed.resize(size);
    return packed;
}

TEST(LZ77DecoderTest, EachBlockIsAFreshStreamWithResetEachBlock) {
    const Bytes first = SampleData(3000, 1);
    const Bytes second = SampleData(1234, 2);
    // true makes each Decode call inflate an independent stream.
    TLZ77Decoder decoder(kPartialFlush, true);
    decoder.BeginDecoding();
    for (const Bytes* original : {&first, &second}) {
        Bytes packed = Compress(*original);
        Bytes strip(original->size());
        std::uint8_t* in = packed.data();
        std::uint8_t* out = strip.data();
        // Each stream must be consumed to its last byte and must fill its strip exactly.
        decoder.Decode(in, out, std::int32_t(packed.size()), std::int32_t(strip.size()));
        EXPECT_EQ(decoder.Status(), Z_STREAM_END);
        EXPECT_EQ(strip, *original);
        EXPECT_EQ(in, packed.data() + packed.size());
        EXPECT_EQ(out, strip.data() + strip.size());
    }
    decoder.EndDecoding();
}

TEST(LZ77DecoderTest, ADamagedStripDoesNotBlockTheNextWithResetEachBlock) {
    const Bytes original = SampleData(500, 3);
    Bytes damaged = {0x12, 0x34, 0x56, 0x78};
    Bytes good = Compress(original);
    TLZ77Decoder decoder(kPartialFlush, true);
    decoder.BeginDecoding();
    Bytes strip(original.size());
    std::uint8_t* in = damaged.data();
    std::uint8_t* out = strip.data();
    decoder.Decode(in, out, std::int32_t(damaged.size()), std::int32_t(strip.size()));
    // Four bytes with no valid header give a negative zlib error.
    EXPECT_LT(decoder.Status(), 0);
    in = good.data();
    out = strip.data();
    // Because the decoder resets for each block, the earlier error does not carry over to this
    // stream.
    decoder.Decode(in, out, std::int32_t(good.size()), std::int32_t(strip.size()));
    EXPECT_EQ(decoder.Status(), Z_STREAM_END);
    EXPECT_EQ(strip, original);
    decoder.EndDecoding();
}

// What zlib alone makes of one block in one inflate call, into a window
// that starts zero-filled: the result a reset-each-block decoder must give
// whichever way it inflates.
struct ZlibBlockResult {
    Bytes output;
    int status = Z_OK;
    // Input bytes zlib took and output bytes it wrote in its single call.
    std::size_t consumed = 0;
    std::size_t produced = 0;
};

// The block is taken by value so zlib works on its own copy. The output window starts zero-filled,
// so its bytes are comparable even after a partial or failed inflate.
ZlibBlockResult InflateBlockWithZlib(Bytes block, std::size_t window) {
    ZlibBlockResult result;
    result.output.assign(window, 0);
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    z.next_in = block.data();
    z.avail_in = uInt(block.size());
    z.next_out = result.output.data();
    z.avail_out = uInt(window);
    result.status = inflate(&z, kPartialFlush);
    result.consumed = block.size() - z.avail_in;
    result.produced = window - z.avail_out;
    inflateEnd(&z);
    return result;
}

TEST(LZ77DecoderTest, AWholeBlockReportsWhatZlibReportsWithResetEachBlock) {
    const Bytes original = SampleData(5000, 21);
    const Bytes packed = Compress(original);
    // Truncated keeps the first half. badCheck flips the low bit of the last byte, which lies in
    // the Adler-32 trailer. Damaged flips bits a third of the way in.
    Bytes truncated(packed.begin(), packed.begin() + std::ptrdiff_t(packed.size() / 2));
    Bytes badCheck = packed;
    badCheck.back() ^= 0x01;
    Bytes damaged = packed;
    damaged[packed.size() / 3] ^= 0x55;
    Bytes badHeader = packed;
    badHeader[1] ^= 0x01;  // the header check no longer divides by 31
    Bytes trailing = packed;
    trailing.insert(trailing.end(), {1, 2, 3});
    const struct {
        const char* name;
        Bytes block;
        std::size_t window;
    } cases[] = {
        {"exact", packed, original.size()},
        {"window larger than the data", packed, original.size() + 10},
        {"bytes behind the stream", trailing, original.size()},
        {"data longer than the window", packed, original.size() - 100},
        {"truncated", truncated, original.size()},
        {"failed Adler-32 check", badCheck, original.size()},
        {"damaged in the middle", damaged, original.size()},
        {"bad zlib header", badHeader, original.size()},
        {"one byte", Bytes{0x78}, original.size()},
    };
    TLZ77Decoder decoder(kPartialFlush, true);
    decoder.BeginDecoding();
    for (const auto& c : cases) {
        const ZlibBlockResult expected = InflateBlockWithZlib(c.block, c.window);
        Bytes block = c.block;
        Bytes output(c.window, 0);
        std::uint8_t* in = block.data();
        std::uint8_t* out = output.data();
        // Status, pointer advance, PendingInput, FreeOutput and window contents must all match
        // zlib, including any partial output written before an error.
        decoder.Decode(in, out, std::int32_t(block.size()), std::int32_t(c.window));
        EXPECT_EQ(decoder.Status(), expected.status) << c.name;
        EXPECT_EQ(std::size_t(in - block.data()), expected.consumed) << c.name;
        EXPECT_EQ(std::size_t(out - output.data()), expected.produced) << c.name;
        EXPECT_EQ(decoder.PendingInput(), block.size() - expected.consumed) << c.name;
        EXPECT_EQ(decoder.FreeOutput(), c.window - expected.produced) << c.name;
        EXPECT_TRUE(output == expected.output) << c.name;
    }
    decoder.EndDecoding();
}

TEST(LZ77DecoderTest, InflateWholeIsCompleteOnlyForASoundStreamThatFits) {
    const Bytes original = SampleData(3000, 23);
    Bytes packed = Compress(original);
    // InflateWhole works on raw pointers and sizes and needs no BeginDecoding.
    TLZ77Decoder decoder(kPartialFlush, false);  // never begun: not needed
    Bytes output(original.size() + 5);
    const auto whole =
        decoder.InflateWhole(packed.data(), packed.size(), output.data(), output.size());
    EXPECT_TRUE(whole.Complete);
    EXPECT_EQ(whole.Consumed, packed.size());
    EXPECT_EQ(whole.Produced, original.size());
    EXPECT_TRUE(std::equal(original.begin(), original.end(), output.begin()));
    // The decoder's own Status still reads Z_OK after InflateWhole.
    EXPECT_EQ(decoder.Status(), Z_OK);

    // One byte short of the 3000 the data inflates to, so the stream cannot finish.
    EXPECT_FALSE(decoder.InflateWhole(packed.data(), packed.size(), output.data(), 2999).Complete);
    EXPECT_FALSE(
        decoder.InflateWhole(packed.data(), packed.size() - 1, output.data(), output.size())
            .Complete);
    // The byte flipped here lies in the Adler-32 trailer, so the check fails even though the data
    // fits.
    packed[packed.size() - 2] ^= 0x10;
    EXPECT_FALSE(
        decoder.InflateWhole(packed.data(), packed.size(), output.data(), output.size()).Complete);
}

// Feeds the packed data in blocks of the given sizes (the last repeated) and
// asks for rows of rowSize bytes, the way the PNG reader walks its chunks.
Bytes InflateInPieces(const Bytes& packed, const std::vector<std::size_t>& blockSizes,
                      std::size_t rowSize, std::size_t total) {
    // The stream runs on across calls, so blocks and rows may split it anywhere.
    TLZ77Decoder decoder(kPartialFlush, false);
    decoder.BeginDecoding();
    Bytes output(total, 0);
    std::size_t blockStart = 0;
    std::size_t blockIndex = 0;
    Bytes block;  // exactly the block, so reads past it are caught
    std::uint8_t* in = nullptr;
    std::size_t produced = 0;
    // Each pass fills one row of at most rowSize bytes; the last row may be shorter.
    while (produced < total) {
        const std::size_t want = std::min(rowSize, total - produced);
        Bytes row(want);
        std::uint8_t* out = row.data();
        while (out != row.data() + want) {
            // zlib may still hold output for consumed input: with no block
            // left, it is asked for that with an empty one.
            if (decoder.PendingInput() == 0 && blockStart < packed.size()) {
                // blockIndex is clamped to the last entry, so the last size repeats for every
                // later block, and a block never runs past the packed data.
                const std::size_t size =
                    std::min(blockSizes[std::min(blockIndex, blockSizes.size() - 1)],
                             packed.size() - blockStart);
                block.assign(packed.begin() + std::ptrdiff_t(blockStart),
                             packed.begin() + std::ptrdiff_t(blockStart + size));
                blockStart += size;
                ++blockIndex;
                in = block.data();
            }
            // What is left of the current block. Before the first block in is null, so 0 is
            // passed.
            const auto pending = in ? std::int32_t(block.data() + block.size() - in) : 0;
            const auto room = std::int32_t(row.data() + want - out);
            decoder.Decode(in, out, pending, room);
            // Any status other than Z_OK or Z_STREAM_END is a failure, and the partial output is
            // returned at once.
            if (decoder.Status() != Z_OK && decoder.Status() != Z_STREAM_END) {
                ADD_FAILURE() << "status " << decoder.Status();
                return output;
            }
            // The stream's end stops filling even if the row still has room.
            if (decoder.Status() == Z_STREAM_END) {
                break;
            }
        }
        // Only the bytes actually produced into the row are copied.
        std::copy(row.begin(), row.begin() + (out - row.data()),
                  output.begin() + std::ptrdiff_t(produced));
        produced += std::size_t(out - row.data());
        if (decoder.Status() == Z_STREAM_END) {
            // At the end, the last row is exactly full and no input is left, since total is the
            // inflated size.
            EXPECT_EQ(decoder.FreeOutput(), 0u);
            EXPECT_EQ(decoder.PendingInput(), 0u);
            break;
        }
    }
    decoder.EndDecoding();
    EXPECT_EQ(produced, total);
    return output;
}

TEST(LZ77DecoderTest, AStreamSplitIntoAnyBlocksInflatesLikeOneCall) {
    const Bytes original = SampleData(4099, 7);
    const Bytes packed = Compress(original);
    const struct {
        std::vector<std::size_t> blocks;
        std::size_t rowSize;
    } cases[] = {
        {{packed.size()}, original.size()},
        {{1}, 37},
        {{1}, 1},
        {{2, 1, 5, 64}, 100},
        {{8192}, 13},
        {{3, 700}, 4099},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InflateInPieces(packed, c.blocks, c.rowSize, original.size()), original)
            << "first block " << c.blocks[0] << ", row " << c.rowSize;
    }
}

TEST(LZ77DecoderTest, NothingChangesAfterTheStreamEndWithoutReset) {
    const Bytes original = SampleData(300, 9);
    Bytes packed = Compress(original);
    // One byte after the stream's end stays unread.
    packed.push_back(0x00);  // something left behind the stream
    TLZ77Decoder decoder(kPartialFlush, false);
    decoder.BeginDecoding();
    Bytes output(original.size() + 10, 0xEE);
    std::uint8_t* in = packed.data();
    std::uint8_t* out = output.data();
    decoder.Decode(in, out, std::int32_t(packed.size()), std::int32_t(output.size()));
    ASSERT_EQ(decoder.Status(), Z_STREAM_END);
    // After the end, the spare byte stays pending and 10 bytes of output window stay free.
    EXPECT_EQ(decoder.PendingInput(), 1u);
    EXPECT_EQ(decoder.FreeOutput(), 10u);

    const Bytes before = output;
    std::uint8_t* const inBefore = in;
    std::uint8_t* const outBefore = out;
    // Once the stream has ended, a decoder that does not reset reads and writes nothing more.
    decoder.Decode(in, out, 1, 10);
    EXPECT_EQ(decoder.Status(), Z_STREAM_END);
    EXPECT_EQ(in, inBefore);
    EXPECT_EQ(out, outBefore);
    EXPECT_EQ(output, before);
    decoder.EndDecoding();
}

TEST(LZ77DecoderTest, ASmallOutputWindowIsFilledAndInputWaits) {
    const Bytes original = SampleData(2000, 11);
    Bytes packed = Compress(original);
    TLZ77Decoder decoder(kPartialFlush, false);
    decoder.BeginDecoding();
    Bytes output(original.size());
    std::uint8_t* in = packed.data();
    std::uint8_t* out = output.data();
    // A 100-byte window is filled completely with Z_OK status, and the unread input is reported as
    // pending, matching the in pointer.
    decoder.Decode(in, out, std::int32_t(packed.size()), 100);
    EXPECT_EQ(decoder.Status(), Z_OK);
    EXPECT_EQ(decoder.FreeOutput(), 0u);
    EXPECT_GT(decoder.PendingInput(), 0u);
    EXPECT_EQ(decoder.PendingInput(), std::uint32_t(packed.data() + packed.size() - in));
    EXPECT_EQ(out, output.data() + 100);

    // The second call picks up the remaining input and window and reaches the stream's end.
    decoder.Decode(in, out, std::int32_t(decoder.PendingInput()),
                   std::int32_t(output.data() + output.size() - out));
    EXPECT_EQ(decoder.Status(), Z_STREAM_END);
    EXPECT_EQ(output, original);
    decoder.EndDecoding();
}

TEST(LZ77DecoderTest, DamagedDataIsReportedByStatusOnly) {
    const Bytes original = SampleData(1000, 13);
    Bytes packed = Compress(original);
    packed[packed.size() - 1] ^= 0xFF;  // Adler-32 check fails
    TLZ77Decoder decoder(kPartialFlush, false);
    decoder.BeginDecoding();
    Bytes output(original.size());
    std::uint8_t* in = packed.data();
    std::uint8_t* out = output.data();
    // Damaged data does not throw; the failure is seen only through Status.
    EXPECT_NO_THROW(
        decoder.Decode(in, out, std::int32_t(packed.size()), std::int32_t(output.size())));
    EXPECT_EQ(decoder.Status(), Z_DATA_ERROR);
    // The Adler-32 check comes after all the data, so the output is already complete when it
    // fails.
    EXPECT_EQ(output, original);  // everything before the check was inflated

    // An error is final for a stream that runs on.
    std::uint8_t* const outBefore = out;
    // Even with 10 bytes of room, nothing is written after the error.
    decoder.Decode(in, out, 0, 10);
    EXPECT_EQ(decoder.Status(), Z_DATA_ERROR);
    EXPECT_EQ(out, outBefore);
    decoder.EndDecoding();
}

TEST(LZ77DecoderTest, DecodingBeforeBeginningFindsNoStream) {
    for (bool reset : {false, true}) {
        TLZ77Decoder decoder(kPartialFlush, reset);
        Bytes packed = Compress(SampleData(10, 1));
        Bytes output(10, 0xEE);
        std::uint8_t* in = packed.data();
        std::uint8_t* out = output.data();
        // Without BeginDecoding there is no inflate stream. Status becomes Z_STREAM_ERROR, and
        // neither the pointers nor the output bytes change, in either mode.
        decoder.Decode(in, out, std::int32_t(packed.size()), 10);
        EXPECT_EQ(decoder.Status(), Z_STREAM_ERROR);
        EXPECT_EQ(in, packed.data());
        EXPECT_EQ(out, output.data());
        EXPECT_EQ(output, Bytes(10, 0xEE));
    }
}

TEST(LZ77DecoderTest, EndingAStreamNeverBegunRaises) {
    TLZ77Decoder decoder(kPartialFlush, false);
    try {
        decoder.EndDecoding();
        FAIL() << "no exception";
    } catch (const EGraphicCompression& e) {
        // Ending a decoder that was never begun throws this fixed message.
        EXPECT_EQ(e.Message(), "LZ77 decompression error.");
    }
}

// The leak checker of the sanitizer build watches these.
TEST(LZ77DecoderTest, InflateStateIsReleasedWithoutEndDecoding) {
    {
        // This decoder is destroyed mid-stream without EndDecoding, so its destructor must free
        // the inflate state.
        TLZ77Decoder decoder(kPartialFlush, false);
        decoder.BeginDecoding();
        Bytes packed = Compress(SampleData(5000, 5));
        Bytes output(100);
        std::uint8_t* in = packed.data();
        std::uint8_t* out = output.data();
        decoder.Decode(in, out, std::int32_t(packed.size()), 100);
        EXPECT_EQ(decoder.Status(), Z_OK);
    }
    {
        TLZ77Decoder decoder(kPartialFlush, true);
        decoder.BeginDecoding();
        // A second BeginDecoding must not leak the state made by the first.
        decoder.BeginDecoding();
        decoder.EndDecoding();
    }
}

}  // namespace
}  // namespace corvala
