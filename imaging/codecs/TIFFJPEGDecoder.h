#pragma once

#include <cstdint>
#include <memory>

#include "imaging/codecs/Decoder.h"

namespace corvala {

struct TImageProperties;

// JPEG-compressed TIFF strips (compression 7) through libjpeg. Tables shared
// by all strips (the JPEGTables tag, JpegTableData) are loaded once at
// BeginDecoding; each Decode checks one strip against the directory and
// writes its rows as blue, green, red bytes.
class TTIFFJPEGDecoder final : public TDecoder {
  public:
    // Properties stay owned by the reader and are read at every Decode
    // (RowCursor, StripRowCounts, RowBytes, ...).
    explicit TTIFFJPEGDecoder(TImageProperties& Properties);
    ~TTIFFJPEGDecoder() override;

    void BeginDecoding() override;
    void Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                std::int32_t OutputSize) override;
    void EndDecoding() override;

    struct TState;

  private:
    void CheckStrip();
    void ReadRows(std::uint8_t* Output, std::int32_t OutputSize);

    TImageProperties& FProperties;
    std::unique_ptr<TState> FState;
    std::uint16_t FHorizontalSubsampling = 1;
    std::uint16_t FVerticalSubsampling = 1;
};

}  // namespace corvala
