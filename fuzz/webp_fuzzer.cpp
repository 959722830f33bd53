// Loads arbitrary bytes with the WebP reader: it must fail cleanly with its
// own errors and never touch memory outside its buffers.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "imaging/formats/WebPGraphic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvala::fuzz::LoadReader<corvala::TWebPGraphic>(data, size);
    return 0;
}
