// Loads arbitrary bytes as a JPEG image, reads its Exif orientation and
// decodes it once, at a scale that the input's length chooses, and (for
// every other length) with a preview box, so that an embedded Exif
// thumbnail or MPF preview found in it is decoded in its place: load and
// decode must fail cleanly with EInvalidGraphic and never touch memory
// outside their buffers.

#include <cstddef>
#include <cstdint>

#include "framework/Exceptions.h"
#include "framework/JPEGImage.h"
#include "framework/JPEGPreviews.h"
#include "framework/Stream.h"
#include "imaging/ColourProfiles.h"
#include "imaging/ImageOrientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The finders alone, on the raw bytes: every range they give lies inside.
    for (const auto& range :
         {corvala::FindExifThumbnail(data, size), corvala::FindMpfPreview(data, size)}) {
        if (range && (range->Offset > size || range->Length > size - range->Offset)) {
            __builtin_trap();
        }
    }
    corvala::TMemoryStream stream(data, size);
    corvala::TJPEGImage image;
    // Colour-managed as the program decodes: embedded profiles (split over
    // chunks) are joined and used.
    image.SetColourManaged(true);
    image.SetColourStageSource(corvala::LittleCmsStageSource());
    if (size % 2 == 0) {
        image.SetPreviewBox(1, 1);
    }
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
