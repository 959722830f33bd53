// Group 3 fax data with two-dimensional lines (T4Options bit 0 always set):
// the other options, bit order and row width come from the first input bytes.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "imaging/codecs/CCITTDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvala::fuzz::TFuzzInput input(data, size);
    const std::uint32_t faxOptions = input.Long() | 1;
    const std::uint8_t flags = input.Byte();
    const std::uint32_t rowWidth = input.Word();
    corvala::TCCITTFax3Decoder decoder(faxOptions, (flags & 1) != 0, false, rowWidth);
    corvala::fuzz::RunDecoder(decoder, input);
    return 0;
}
