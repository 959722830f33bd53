// Deflate data in blocks and output windows of arbitrary sizes; the first
// byte picks the flush mode and whether the stream restarts at every block.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "imaging/codecs/LZ77Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvala::fuzz::TFuzzInput input(data, size);
    const std::uint8_t options = input.Byte();
    corvala::TLZ77Decoder decoder(options % 5, (options & 8) != 0);
    corvala::fuzz::RunDecoder(decoder, input);
    return 0;
}
