#pragma once

#include <cstdint>
#include <vector>

#include "imaging/ImageGraphic.h"

namespace corvala {

// Reads WebP files through libwebp: lossy and lossless pictures, with or
// without alpha, and the first frame of an animation as the animation
// decoder composes it. Pictures with alpha become 32-bit bitmaps, the
// others 24-bit. The Exif orientation goes into Properties.Orientation.
class TWebPGraphic : public TImageGraphic {
  public:
    // "RIFF", a length, "WEBP"; the stream position is kept.
    bool RecognizesStream(TStream& Stream) override;
    // Reads the rest of the stream and fills Properties from the file's
    // header (the canvas of an animation) and its Exif chunk. ImageIndex is
    // ignored.
    bool ReadProperties(TStream& Stream, std::int32_t ImageIndex) override;
    const char* FormatName() const override;

    // The payload of the file's EXIF chunk as stored (some writers begin
    // it with "Exif" and two zero bytes, others with the TIFF header);
    // empty when the file has none.
    const std::vector<std::uint8_t>& ExifBlock() const { return exif_; }

  protected:
    void ReadFromStream(TStream& Stream) override;

  private:
    // The EXIF chunk into exif_, the ICCP chunk into the properties.
    void ReadMetadataChunks();
    void DecodeStill();
    void DecodeFirstFrame();

    // The file being loaded, from ReadProperties to the end of the load.
    std::vector<std::uint8_t> data_;
    std::vector<std::uint8_t> exif_;
    bool animated_ = false;
};

}  // namespace corvala
