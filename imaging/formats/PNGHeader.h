#pragma once

#include <cstddef>
#include <cstdint>

namespace corvala {

struct TImageProperties;

// PNG colour types as the header stores them.
enum TPNGColorType : std::uint8_t {
    ctGray = 0,
    ctTruecolor = 2,
    ctPalette = 3,
    ctGrayAlpha = 4,
    ctTruecolorAlpha = 6,
};

// The 13 bytes of the IHDR chunk, width and height in host order.
struct TPNGHeader {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint8_t BitDepth = 0;
    std::uint8_t ColorType = 0;
    std::uint8_t CompressionMethod = 0;
    std::uint8_t FilterMethod = 0;
    std::uint8_t InterlaceMethod = 0;
};

inline constexpr std::size_t kPNGHeaderSize = 13;

// Data must hold kPNGHeaderSize bytes.
TPNGHeader ParsePNGHeader(const std::uint8_t* Data);

// Fills the image properties that a PNG header tells.
void FillPNGProperties(const TPNGHeader& Header, TImageProperties& Properties);

}  // namespace corvala
