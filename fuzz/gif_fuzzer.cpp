// Loads arbitrary bytes with the GIF reader: it must fail cleanly with its
// own errors and never touch memory outside its buffers.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "imaging/formats/GIFGraphic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvala::fuzz::LoadReader<corvala::TGIFGraphic>(data, size);
    return 0;
}
