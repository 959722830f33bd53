// ThunderScan data with a row width from the first input bytes.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "imaging/codecs/ThunderDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvala::fuzz::TFuzzInput input(data, size);
    corvala::TThunderDecoder decoder(input.Word());
    corvala::fuzz::RunDecoder(decoder, input);
    return 0;
}
