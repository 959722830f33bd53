#pragma once

#include <cstddef>
#include <memory>

#include "imaging/codecs/Decoder.h"

struct z_stream_s;
struct libdeflate_decompressor;

namespace corvala {

// Inflates zlib streams. Without ResetEachBlock one stream runs on across
// Decode calls (PNG data spread over chunks, asked for row by row), through
// zlib's streaming inflate. With it every Decode inflates one complete stream
// of its own (a TIFF strip or tile): the whole stream is at hand and the
// window is its exact size, so it is inflated in one call by libdeflate,
// and by zlib only when that fails, so that damaged data ends where zlib
// ends it. Bytes of such a window beyond what the stream holds are zero
// afterwards. Decode raises nothing: callers read Status, PendingInput and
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

    // zlib's return code of the last inflateReset or inflate made by Decode
    // (stream end, too, when a whole block inflated in one call).
    int Status() const { return status_; }
    // Input bytes of the last block not yet consumed.
    std::uint32_t PendingInput() const;
    // Output bytes of the last window not yet filled.
    std::uint32_t FreeOutput() const;

    // What one call made of a whole zlib stream.
    struct TWholeStream {
        // The stream was sound and ended within the input, its data within
        // the output.
        bool Complete = false;
        std::size_t Consumed = 0;  // input bytes up to the end of the stream
        std::size_t Produced = 0;  // bytes of inflated data
    };
    // Inflates a zlib stream that lies whole in Input, in one call, into at
    // most OutputSize bytes. Only a complete result is meaningful: otherwise
    // Output may hold anything up to OutputSize, and the caller restores what
    // it needs and lets zlib's Decode find where the damage lies. Needs no
    // BeginDecoding and leaves Status and the zlib stream alone.
    TWholeStream InflateWhole(const std::uint8_t* Input, std::size_t InputSize,
                              std::uint8_t* Output, std::size_t OutputSize);

  private:
    std::unique_ptr<z_stream_s> stream_;
    struct TDecompressorRelease {
        void operator()(libdeflate_decompressor* d) const;
    };
    std::unique_ptr<libdeflate_decompressor, TDecompressorRelease> whole_;
    int status_ = 0;
    int flush_;
    bool resetEachBlock_;
    bool initialized_ = false;
};

}  // namespace corvala
