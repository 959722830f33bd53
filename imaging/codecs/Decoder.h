#pragma once

#include <cstdint>
#include <string>

namespace corvala {

// One decompression run: BeginDecoding once, Decode once per packed block,
// EndDecoding once. Decoders that say so move Input and Output past what
// they consumed and produced; the others leave both untouched.
class TDecoder {
  public:
    TDecoder() = default;
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;
    virtual ~TDecoder() = default;

    virtual void Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                        std::int32_t OutputSize) = 0;
    virtual void EndDecoding() {}
    virtual void BeginDecoding() {}
    // The readers never encode; every decoder leaves Written untouched.
    virtual void Compress(const std::uint8_t* /*Input*/, std::uint8_t* /*Output*/,
                          std::uint32_t /*Length*/, std::uint32_t& /*Written*/) {}
};

// Raises EGraphicCompression with the text; never returns.
[[noreturn]] void RaiseDecoderError(const std::string& Text);

}  // namespace corvala
