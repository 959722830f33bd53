#pragma once

#include <cstdint>
#include <memory>

#include "imaging/codecs/Decoder.h"

struct ZSTD_DCtx_s;

namespace corvala {

// TIFF's ZSTD (compression 50000), through libzstd. Every Decode call
// decompresses one complete block (a strip or a tile) into the output it is
// given. Decode never reads past InputSize or writes past OutputSize and
// raises nothing: a damaged stream stops decoding, the bytes decoded so far
// stay. Input and Output move past what was consumed and produced.
class TZSTDDecoder final : public TDecoder {
  public:
    TZSTDDecoder();
    ~TZSTDDecoder() override;

    void Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                std::int32_t OutputSize) override;

    // The last block ended cleanly with its frame.
    bool Complete() const { return FComplete; }

  private:
    struct TContextRelease {
        void operator()(ZSTD_DCtx_s* Context) const;
    };
    std::unique_ptr<ZSTD_DCtx_s, TContextRelease> FContext;
    bool FComplete = false;
};

}  // namespace corvala
