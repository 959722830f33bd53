// Loads arbitrary bytes with the JPEG XL reader: libjxl's errors must come
// out as Corvala's, and nothing of ours may touch memory outside its buffers.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "imaging/formats/JXLGraphic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvala::fuzz::LoadReader<corvala::TJXLGraphic>(data, size);
    return 0;
}
