// PackBits data in blocks and output windows of arbitrary sizes.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "imaging/codecs/PackbitsRLEDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvala::fuzz::TFuzzInput input(data, size);
    corvala::TPackbitsRLEDecoder decoder;
    corvala::fuzz::RunDecoder(decoder, input);
    return 0;
}
