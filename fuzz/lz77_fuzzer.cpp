// Deflate data in blocks and output windows of arbitrary sizes; the first
// byte picks the flush mode and whether the stream restarts at every block.
// A decoder that restarts at every block inflates each one whole in one call
// and falls back to zlib when that fails: its results are compared with what
// zlib alone makes of the same block.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "imaging/codecs/LZ77Decoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct TZlibResult {
    Bytes Output;
    int Status = Z_OK;
    std::size_t Consumed = 0;
    std::size_t Produced = 0;
    const char* Message = nullptr;
};

// One block inflated by zlib alone, as a fresh stream, into a zeroed window.
TZlibResult InflateWithZlib(Bytes& block, std::size_t window, int flush) {
    TZlibResult result;
    result.Output.assign(window, 0);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        __builtin_trap();
    }
    z.next_in = block.data();
    z.avail_in = uInt(block.size());
    z.next_out = result.Output.data();
    z.avail_out = uInt(window);
    result.Status = inflate(&z, flush);
    result.Consumed = block.size() - z.avail_in;
    result.Produced = window - z.avail_out;
    result.Message = z.msg;
    inflateEnd(&z);
    return result;
}

// Codes that deflate reserves: zlib refuses them, libdeflate reads them as
// their neighbours. Such data only comes from crafted files.
bool IsReservedCodeRefusal(const TZlibResult& zlib) {
    if (zlib.Status != Z_DATA_ERROR || zlib.Message == nullptr) {
        return false;
    }
    for (const char* text : {"invalid distance code", "invalid literal/length code",
                             "too many length or distance symbols"}) {
        if (std::strcmp(zlib.Message, text) == 0) {
            return true;
        }
    }
    return false;
}

void CompareWholeBlocks(int flush, corvala::fuzz::TFuzzInput& input) {
    const std::size_t window = input.Word();
    corvala::TLZ77Decoder decoder(flush, true);
    decoder.BeginDecoding();
    while (input.Left() > 0) {
        Bytes block = input.Bytes(input.Word());
        const TZlibResult zlib = InflateWithZlib(block, window, flush);
        Bytes output(window, 0);
        std::uint8_t* in = block.data();
        std::uint8_t* out = output.data();
        decoder.Decode(in, out, std::int32_t(block.size()), std::int32_t(window));
        if (decoder.Status() == Z_STREAM_END && zlib.Status != Z_STREAM_END &&
            IsReservedCodeRefusal(zlib)) {
            continue;
        }
        if (decoder.Status() != zlib.Status || std::size_t(in - block.data()) != zlib.Consumed ||
            std::size_t(out - output.data()) != zlib.Produced || output != zlib.Output ||
            decoder.PendingInput() != block.size() - zlib.Consumed ||
            decoder.FreeOutput() != window - zlib.Produced) {
            __builtin_trap();
        }
    }
    decoder.EndDecoding();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvala::fuzz::TFuzzInput input(data, size);
    const std::uint8_t options = input.Byte();
    const int flush = options % 5;
    const bool reset = (options & 8) != 0;
    corvala::TLZ77Decoder decoder(flush, reset);
    corvala::fuzz::RunDecoder(decoder, input);
    if (reset) {
        corvala::fuzz::TFuzzInput again(data + 1, size - 1);
        CompareWholeBlocks(flush, again);
    }
    return 0;
}
