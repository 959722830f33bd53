#pragma once

#include <cstdint>

#include "imaging/ImageGraphic.h"

namespace corvala {

// Reads the first frame of a GIF file through giflib, placed on the
// logical screen as a browser shows it: at its offset, clipped to the
// screen (which grows to a first frame larger than itself), the rest of
// the screen and the transparent color index see-through. Makes a 32-bit
// bitmap, with alpha when anything is see-through. Later frames are never
// read, so damage after the first frame goes unnoticed as in a browser.
class TGIFGraphic : public TImageGraphic {
  public:
    // "GIF87a" or "GIF89a"; the stream position is kept.
    bool RecognizesStream(TStream& Stream) override;
    // Fills Properties from the header (the logical screen) and leaves the
    // stream behind it. ImageIndex is ignored.
    bool ReadProperties(TStream& Stream, std::int32_t ImageIndex) override;
    const char* FormatName() const override;

  protected:
    void ReadFromStream(TStream& Stream) override;
};

}  // namespace corvala
