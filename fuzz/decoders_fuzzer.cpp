// Feeds arbitrary bytes to the PackBits and deflate decoders in blocks of
// arbitrary sizes: neither may read outside its block or write outside its
// output window, whatever the data says.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/codecs/LZ77Decoder.h"
#include "imaging/codecs/PackbitsRLEDecoder.h"

// Layout: mode byte, output window size byte, then blocks, each a length
// byte followed by that many packed bytes (cut at the end of the input).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::uint8_t mode = data[0] % 3;
    const std::size_t window = data[1];
    std::unique_ptr<corvala::TDecoder> decoder;
    if (mode == 0) {
        decoder = std::make_unique<corvala::TPackbitsRLEDecoder>();
    } else {
        decoder = std::make_unique<corvala::TLZ77Decoder>(1, mode == 2);
    }
    decoder->BeginDecoding();
    std::size_t pos = 2;
    while (pos < size) {
        const std::size_t length = std::min<std::size_t>(data[pos], size - pos - 1);
        ++pos;
        // Exact-size copies, so that the sanitizer sees any step outside.
        std::vector<std::uint8_t> block(data + pos, data + pos + length);
        std::vector<std::uint8_t> output(window);
        std::uint8_t* in = block.data();
        std::uint8_t* out = output.data();
        decoder->Decode(in, out, std::int32_t(length), std::int32_t(window));
        if (in < block.data() || in > block.data() + block.size() || out < output.data() ||
            out > output.data() + output.size()) {
            __builtin_trap();
        }
        pos += length;
    }
    decoder->EndDecoding();
    return 0;
}
