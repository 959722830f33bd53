#include "imaging/formats/ExifOrientation.h"

#include <cstring>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/TIFFGraphic.h"

namespace corvala {

int ReadTIFFOrientation(const std::uint8_t* Data, std::size_t Size) {
    if (Data == nullptr || Size < 8) {
        return kOrientationAsStored;
    }
    // The TIFF reader's own directory code, so that BigTIFF structures and
    // every kind of entry read as they do in TIFF files.
    TMemoryStream stream(Data, Size);
    TTIFFGraphic directory;
    try {
        if (!directory.RecognizesStream(stream) || !directory.ReadImageDirectory(stream, 0)) {
            return kOrientationAsStored;
        }
    } catch (const Exception&) {
        return kOrientationAsStored;
    }
    const int orientation = directory.OrientationTag();
    return orientation != 0 ? orientation : kOrientationAsStored;
}

int ReadExifOrientation(const std::uint8_t* Data, std::size_t Size) {
    static constexpr std::uint8_t kSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (Data == nullptr || Size < sizeof kSignature ||
        std::memcmp(Data, kSignature, sizeof kSignature) != 0) {
        return kOrientationAsStored;
    }
    return ReadTIFFOrientation(Data + sizeof kSignature, Size - sizeof kSignature);
}

}  // namespace corvala
