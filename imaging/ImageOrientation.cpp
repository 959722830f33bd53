/*
 * Finds the orientation a loaded image asks for by its concrete type: JPEGs parse their Exif
 * block, library readers report a stored property, and anything else counts as stored.
 */
#include "imaging/ImageOrientation.h"

#include "framework/JPEGImage.h"
#include "imaging/ImageGraphic.h"
#include "imaging/formats/ExifOrientation.h"

namespace corvala {

int GraphicOrientation(const TGraphic& Image) {
    if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(&Image)) {
        return ReadExifOrientation(jpeg->ExifBlock().data(), jpeg->ExifBlock().size());
    }
    if (const auto* reader = dynamic_cast<const TImageGraphic*>(&Image)) {
        const int orientation = reader->Properties.Orientation;
        // Out-of-range stored values fall back to kOrientationAsStored.
        return ValidOrientation(orientation) ? orientation : kOrientationAsStored;
    }
    return kOrientationAsStored;
}

}  // namespace corvala
