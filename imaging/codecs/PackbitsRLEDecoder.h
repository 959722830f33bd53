#pragma once

#include <cstddef>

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

// Decode's expansion of one block into OutputCount samples that lie Stride
// bytes apart (3 or 4: one channel of interleaved pixels; 1: what Decode
// writes).
// Returns the samples written; the samples after them keep what they held.
std::int32_t ExpandPackBits(const std::uint8_t* Input, std::int32_t InputSize, std::uint8_t* Output,
                            std::int32_t OutputCount, std::size_t Stride);

}  // namespace corvala
