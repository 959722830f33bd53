#pragma once

#include <cstdint>

#include "imaging/codecs/Decoder.h"

namespace corvala {

// TIFF's LZMA (compression 34925): an .xz stream per strip or tile, through
// liblzma. Every Decode call decompresses one complete block into the output
// it is given. Decode never reads past InputSize or writes past OutputSize
// and raises nothing: a damaged stream stops decoding, the bytes decoded so
// far stay. Input and Output move past what was consumed and produced.
class TLZMADecoder final : public TDecoder {
  public:
    void Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                std::int32_t OutputSize) override;

    // The last block ended cleanly with its stream.
    bool Complete() const { return FComplete; }

  private:
    bool FComplete = false;
};

}  // namespace corvala
