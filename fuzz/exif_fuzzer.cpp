// Reads arbitrary bytes as an Exif block and as a bare TIFF structure: the
// orientation reader must answer 1 to 8 for anything and never read outside
// the bytes it was given.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/formats/ExifOrientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fromExif = corvala::ReadExifOrientation(data, size);
    const int fromTiff = corvala::ReadTIFFOrientation(data, size);
    if (!corvala::ValidOrientation(fromExif) || !corvala::ValidOrientation(fromTiff)) {
        std::abort();
    }
    return 0;
}
