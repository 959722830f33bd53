#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/ImageGraphic.h"

struct heif_image_handle;

namespace corvala {

// Reads the primary picture of a HEIF file (HEIC, AVIF) through libheif.
// The file's rotation, mirroring and crop come applied, so Properties carry
// no orientation and the Exif orientation of such files must not turn the
// picture again. Deeper samples come out as 8 bits; a picture with alpha
// makes a 32-bit bitmap with alpha, any other a 24-bit one (monochrome
// pictures too). When a box was set with SetMinimumDecodeSize, the file's
// own thumbnail is handed over instead of the primary picture if it fills
// the box and has the primary's proportions.
class THEIFGraphic : public TImageGraphic {
  public:
    THEIFGraphic();
    ~THEIFGraphic() override;

    // An ISO media file whose ftyp box names a brand of HEIC or AVIF
    // pictures (ReaderKindForContent); the stream position is kept.
    bool RecognizesStream(TStream& Stream) override;
    // Reads the stream to its end and fills Properties from the primary
    // picture; false when the stream is no HEIF file. Errors of libheif
    // raise as EUnsupportedGraphic (a codec or file type it lacks) or
    // EInvalidGraphic. ImageIndex is ignored.
    bool ReadProperties(TStream& Stream, std::int32_t ImageIndex) override;
    const char* FormatName() const override;

    // The Exif block of the primary picture as the file stores it: a 32-bit
    // big-endian offset to the TIFF header, then the Exif data. Empty when
    // the picture has none. Kept from the last ReadProperties or load.
    const std::vector<std::uint8_t>& ExifBlock() const { return exif_; }
    // Whether the last load handed over the file's thumbnail.
    bool LoadedThumbnail() const { return loadedThumbnail_; }

  protected:
    void ReadFromStream(TStream& Stream) override;

  private:
    struct TFile;

    void Decode(const heif_image_handle* Picture);

    // The file parsed by ReadProperties, for the load that follows it.
    std::unique_ptr<TFile> file_;
    std::vector<std::uint8_t> exif_;
    bool loadedThumbnail_ = false;
};

}  // namespace corvala
