// TIFF LZW streams (new and old style, told apart by their first bytes), one
// complete stream per block, decoded into output windows of any size.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "imaging/codecs/LZWDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvala::fuzz::TFuzzInput input(data, size);
    corvala::TLZWDecoder decoder;
    corvala::fuzz::RunDecoder(decoder, input);
    return 0;
}
