#pragma once

#include <cstdint>

#include "imaging/codecs/Decoder.h"

namespace corvala {

// TIFF's WebP (compression 50001): every strip or tile is a WebP bitstream of
// the block's width, decoded by libwebp to rows of red, green, blue (and
// alpha with four samples) bytes. A bitstream of another width, one that does
// not fit the output, or one libwebp refuses produces nothing. Decode never
// reads past InputSize or writes past OutputSize and raises nothing; Output
// moves past the rows produced, Input past the bitstream when it decoded.
class TWebPDecoder final : public TDecoder {
  public:
    // Samples is 3 or 4; Width the pixels of a block row.
    TWebPDecoder(std::uint32_t Samples, std::uint32_t Width);

    void Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                std::int32_t OutputSize) override;

  private:
    std::uint32_t FSamples;
    std::uint32_t FWidth;
};

}  // namespace corvala
