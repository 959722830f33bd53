#pragma once

#include <cstdint>
#include <vector>

#include "imaging/ImageGraphic.h"

namespace corvala {

struct TPSDLayout;

// Reads the flattened composite image of a Photoshop document (.psd,
// .pdd). Indexed and gray documents go straight into the bitmap rows;
// RGB, CMYK and Lab planes pass through the color manager. 32-bit gray and
// RGB documents hold linear floating-point samples: 0 to 1 is mapped to 0
// to 255, as the TIFF reader maps floating-point samples.
class TPSDGraphic : public TImageGraphic {
  public:
    // "8BPS" in any letter case, version 1, and more than the 26 header
    // bytes left; the stream position is kept.
    bool RecognizesStream(TStream& Stream) override;
    // Fills Properties from the header and leaves the stream just behind
    // the compression word of the image data. True for the exact signature
    // "8BPS", whatever the version; ImageIndex is ignored.
    bool ReadProperties(TStream& Stream, std::int32_t ImageIndex) override;
    const char* FormatName() const override;

  protected:
    void ReadFromStream(TStream& Stream) override;

  private:
    void SetUpColorManager();
    void ReadColorModeData(TStream& Stream);
    std::vector<std::uint16_t> ReadRowByteCounts(TStream& Stream, const TPSDLayout& Layout);
    void ReadSingleChannel(TStream& Stream, const TPSDLayout& Layout,
                           const std::vector<std::uint16_t>& RowByteCounts);
    void ReadPlanar(TStream& Stream, const TPSDLayout& Layout,
                    const std::vector<std::uint16_t>& RowByteCounts);
};

}  // namespace corvala
