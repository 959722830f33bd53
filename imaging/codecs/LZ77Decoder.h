#pragma once

#include <memory>

#include "imaging/codecs/Decoder.h"

struct z_stream_s;

namespace corvala {

// Inflates zlib streams through zlib. Without ResetEachBlock one stream runs
// on across Decode calls (PNG data spread over chunks, asked for row by row);
// with it every Decode inflates one complete stream of its own (a TIFF
// strip). Decode raises nothing: callers read Status, PendingInput and
// FreeOutput. Once Status is not 0, later calls without ResetEachBlock do
// nothing. Input and Output move past what was consumed and produced.
class TLZ77Decoder final : public TDecoder {
  public:
    // Flush is the zlib flush value given to every inflate call.
    TLZ77Decoder(int Flush, bool ResetEachBlock);
    // Releases the inflate state when EndDecoding was never reached.
    ~TLZ77Decoder() override;

    void Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                std::int32_t OutputSize) override;
    // Both raise EGraphicCompression ("LZ77 decompression error.") when zlib
    // refuses.
    void BeginDecoding() override;
    void EndDecoding() override;

    // zlib's return code of the last inflateReset or inflate made by Decode.
    int Status() const { return status_; }
    // Input bytes of the last block not yet consumed.
    std::uint32_t PendingInput() const;
    // Output bytes of the last window not yet filled.
    std::uint32_t FreeOutput() const;

  private:
    std::unique_ptr<z_stream_s> stream_;
    int status_ = 0;
    int flush_;
    bool resetEachBlock_;
    bool initialized_ = false;
};

}  // namespace corvala
