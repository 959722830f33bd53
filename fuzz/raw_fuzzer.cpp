// Loads arbitrary bytes with the camera raw reader, with a box for inputs of
// odd length and without one for the others: the preview and the
// development must both fail cleanly with our errors and never touch memory
// outside their buffers.

#include <cstddef>
#include <cstdint>

#include "framework/Stream.h"
#include "fuzz/FuzzSupport.h"
#include "imaging/formats/CameraRawGraphic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!corvala::fuzz::SmallEnoughToLoad<corvala::TCameraRawGraphic>(data, size)) {
        return 0;
    }
    corvala::TMemoryStream stream(data, size);
    corvala::TCameraRawGraphic reader;
    if ((size & 1) != 0) {
        reader.SetMinimumDecodeSize(64, 64);
    }
    try {
        reader.LoadFromStream(stream);
    } catch (const corvala::Exception&) {
    }
    return 0;
}
