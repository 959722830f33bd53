// Loads arbitrary bytes as a PNG file: the reader must fail cleanly with its
// own errors, never touch memory outside its buffers.

#include <cstddef>
#include <cstdint>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/PNGGraphic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvala::TMemoryStream stream(data, size);
    corvala::TPNGGraphic reader;
    try {
        reader.LoadFromStream(stream);
    } catch (const corvala::Exception&) {
    }
    return 0;
}
