#pragma once

#include "framework/Bitmap.h"

namespace corvala {

// A Windows bitmap file (.bmp, .dib, .rle, run-length coded or not) read
// with Qt's BMP decoder into a pf32bit bitmap; alpha is kept where the file
// has it.
class TWindowsBitmap : public TBitmap {
  protected:
    void ReadFromStream(TStream& stream) override;
};

}  // namespace corvala
