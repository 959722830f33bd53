// Group 4 (T.6) fax data: options, bit order and row width come from the
// first input bytes.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "imaging/codecs/CCITTDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvala::fuzz::TFuzzInput input(data, size);
    const std::uint32_t faxOptions = input.Long();
    const std::uint8_t flags = input.Byte();
    const std::uint32_t rowWidth = input.Word();
    corvala::TCCITTFax4Decoder decoder(faxOptions, (flags & 1) != 0, false, rowWidth);
    corvala::fuzz::RunDecoder(decoder, input);
    return 0;
}
