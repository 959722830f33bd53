// Loads arbitrary bytes with the HEIF reader: libheif's errors must come out
// as Corvala's, and nothing of ours may touch memory outside its buffers.
// Inputs of odd length ask for a small picture, so that the thumbnail path
// runs too.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "imaging/formats/HEIFGraphic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvala;
    if (!fuzz::SmallEnoughToLoad<THEIFGraphic>(data, size)) {
        return 0;
    }
    TMemoryStream stream(data, size);
    THEIFGraphic reader;
    if (size % 2 == 1) {
        reader.SetMinimumDecodeSize(1, 1);
    }
    try {
        reader.LoadFromStream(stream);
    } catch (const Exception&) {
    }
    return 0;
}
