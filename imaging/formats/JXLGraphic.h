#pragma once

#include <cstdint>
#include <vector>

#include "imaging/ImageGraphic.h"

namespace corvala {

// Reads the first frame of a JPEG XL file (bare codestream or container)
// through libjxl, turned as the codestream's orientation asks, so that
// Properties carry no orientation. Samples of any depth, float included,
// come out as 8 bits: gray pictures make an 8-bit gray bitmap, colour ones
// a 24-bit bitmap, and any picture with alpha a 32-bit bitmap with alpha.
class TJXLGraphic : public TImageGraphic {
  public:
    // The codestream or container signature; the stream position is kept.
    bool RecognizesStream(TStream& Stream) override;
    // Reads the stream to its end and fills Properties from the basic
    // information (size after orientation, samples); false when the stream
    // is no JPEG XL file, EInvalidGraphic when its header is damaged or
    // cut short. ImageIndex is ignored.
    bool ReadProperties(TStream& Stream, std::int32_t ImageIndex) override;
    const char* FormatName() const override;

  protected:
    void ReadFromStream(TStream& Stream) override;

  private:
    void ConfigureColorManager();

    // The file read by ReadProperties, for the load that follows it.
    std::vector<std::uint8_t> bytes_;
};

}  // namespace corvala
