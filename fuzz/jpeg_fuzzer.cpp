// Loads arbitrary bytes as a JPEG image and decodes it once: load and decode
// must fail cleanly with EInvalidGraphic and never touch memory outside their
// buffers.

#include <cstddef>
#include <cstdint>

#include "framework/Exceptions.h"
#include "framework/JPEGImage.h"
#include "framework/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvala::TMemoryStream stream(data, size);
    corvala::TJPEGImage image;
    try {
        image.LoadFromStream(stream);
        image.PixelBitmap();
    } catch (const corvala::Exception&) {
    }
    return 0;
}
