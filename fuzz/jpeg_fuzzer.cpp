// Loads arbitrary bytes as a JPEG image, reads its Exif orientation and
// decodes it once, at a scale that the input's length chooses: load and
// decode must fail cleanly with EInvalidGraphic and never touch memory
// outside their buffers.

#include <cstddef>
#include <cstdint>

#include "framework/Exceptions.h"
#include "framework/JPEGImage.h"
#include "framework/Stream.h"
#include "imaging/ColourProfiles.h"
#include "imaging/ImageOrientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvala::TMemoryStream stream(data, size);
    corvala::TJPEGImage image;
    // Colour-managed as the program decodes: embedded profiles (split over
    // chunks) are joined and used.
    image.SetColourManaged(true);
    image.SetColourStageSource(corvala::LittleCmsStageSource());
    try {
        image.LoadFromStream(stream);
        corvala::GraphicOrientation(image);
        const int scale = int(size % 8) + 1;
        image.SetMinimumDecodeSize(image.Width() * scale / 8, image.Height() * scale / 8);
        image.PixelBitmap();
    } catch (const corvala::Exception&) {
    }
    return 0;
}
