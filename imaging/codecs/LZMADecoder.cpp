#include "imaging/codecs/LZMADecoder.h"

#include <lzma.h>

#include <new>

namespace corvala {

namespace {

// What liblzma may allocate for one stream's dictionary and state: enough
// for every preset (the largest, 9, needs 65 MiB); a hostile header that
// asks for more stops the decoder.
constexpr std::uint64_t MemoryLimit = std::uint64_t(128) << 20;

// Frees what liblzma allocated for a stream when the block is done.
struct TStreamGuard {
    lzma_stream& Stream;
    ~TStreamGuard() { lzma_end(&Stream); }
};

}  // namespace

void TLZMADecoder::Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                          std::int32_t OutputSize) {
    FComplete = false;
    if (InputSize <= 0 || OutputSize <= 0) {
        return;
    }
    lzma_stream z = LZMA_STREAM_INIT;
    const TStreamGuard guard{z};
    if (lzma_stream_decoder(&z, MemoryLimit, 0) != LZMA_OK) {
        throw std::bad_alloc();
    }
    z.next_in = Input;
    z.avail_in = std::size_t(InputSize);
    z.next_out = Output;
    z.avail_out = std::size_t(OutputSize);
    // Runs until the stream ends, the window is full, the data is damaged or
    // the input runs out (LZMA_BUF_ERROR: no progress possible).
    lzma_ret result = LZMA_OK;
    while (result == LZMA_OK && z.avail_out > 0) {
        result = lzma_code(&z, LZMA_FINISH);
    }
    FComplete = result == LZMA_STREAM_END || (result == LZMA_OK && z.avail_out == 0);
    Input = const_cast<std::uint8_t*>(z.next_in);
    Output = z.next_out;
}

}  // namespace corvala
