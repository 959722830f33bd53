#pragma once

#include <cstdint>

#include "imaging/codecs/Decoder.h"

namespace corvala {

// ThunderScan 4-bit gray (TIFF compression 32809): each packed byte is a
// run, two or three small deltas, or a raw value. Output rows hold two pixels
// per byte, the first in the high nibble.
class TThunderDecoder final : public TDecoder {
  public:
    explicit TThunderDecoder(std::uint32_t RowWidth) : FRowWidth(RowWidth) {}

    void Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                std::int32_t OutputSize) override;

  private:
    std::uint32_t FRowWidth;
};

}  // namespace corvala
