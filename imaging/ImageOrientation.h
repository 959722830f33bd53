#pragma once

namespace corvala {

class TGraphic;

// The orientation (1 to 8, see ExifOrientation.h) a loaded image asks to be
// shown in: a JPEG's Exif block, a TIFF's first directory; 1 for every
// other image and wherever the file says nothing usable.
int GraphicOrientation(const TGraphic& Image);

}  // namespace corvala
