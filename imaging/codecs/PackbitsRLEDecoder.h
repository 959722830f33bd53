#pragma once

#include "imaging/codecs/Decoder.h"

namespace corvala {

// PackBits run-length data (TIFF compression 32773, Photoshop rows). Keeps
// no state between calls and moves neither Input nor Output: callers walk
// their packed buffer by the block sizes they know. Never reads past
// InputSize or writes past OutputSize; raises nothing.
class TPackbitsRLEDecoder final : public TDecoder {
  public:
    void Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                std::int32_t OutputSize) override;
};

}  // namespace corvala
