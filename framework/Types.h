#pragma once

#include <cstdint>

namespace corvala {

// A colour as 0x00BBGGRR: red in the low byte, the layout the readers'
// colour values (background fill, transparent key) are given in.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor RGBToColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr std::uint8_t ColorRed(TColor c) {
    return std::uint8_t(c & 0xFF);
}
constexpr std::uint8_t ColorGreen(TColor c) {
    return std::uint8_t((c >> 8) & 0xFF);
}
constexpr std::uint8_t ColorBlue(TColor c) {
    return std::uint8_t((c >> 16) & 0xFF);
}

struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    constexpr std::int32_t Width() const { return Right - Left; }
    constexpr std::int32_t Height() const { return Bottom - Top; }
    constexpr void Offset(std::int32_t dx, std::int32_t dy) {
        Left += dx;
        Right += dx;
        Top += dy;
        Bottom += dy;
    }
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

}  // namespace corvala
