#pragma once

// Arithmetic on single samples shared by the color manager's row routines
// and palettes. Results must match bit for bit wherever they are used.

#include <array>
#include <cstdint>

namespace corvala {

using TGammaTable = std::array<std::uint8_t, 256>;

// (A * B) div C with a 32-bit product, truncated to 16 bits.
constexpr std::uint16_t MulDivWord(std::uint16_t A, std::uint16_t B, std::uint16_t C) {
    return static_cast<std::uint16_t>(std::uint32_t(A) * B / C);
}

constexpr std::uint8_t ClampByte(std::int32_t V) {
    return V < 0 ? 0 : V > 255 ? 255 : static_cast<std::uint8_t>(V);
}

constexpr std::uint16_t SwapWord(std::uint16_t V) {
    return static_cast<std::uint16_t>((V >> 8) | (V << 8));
}

// 8-bit value to 16 bits: v * 257.
constexpr std::uint16_t Widen8To16(std::uint8_t V) {
    return MulDivWord(V, 65535, 255);
}

constexpr std::uint8_t SamplePass8(std::uint8_t Sample) {
    return Sample;
}

constexpr std::uint16_t SamplePass16(std::uint16_t Sample) {
    return Sample;
}

constexpr std::uint8_t SampleGamma8(const TGammaTable& Table, std::uint8_t Sample) {
    return Table[Sample];
}

// Truncating: 65535 -> 255, 65534 -> 254, 257 -> 1, 256 -> 0.
constexpr std::uint8_t SampleScale16(std::uint16_t Sample) {
    return static_cast<std::uint8_t>(MulDivWord(Sample, 255, 65535));
}

constexpr std::uint8_t SampleScaleGamma16(const TGammaTable& Table, std::uint16_t Sample) {
    return Table[SampleScale16(Sample)];
}

constexpr std::uint8_t SampleSwapScale16(std::uint16_t Sample) {
    return SampleScale16(SwapWord(Sample));
}

constexpr std::uint8_t SampleSwapScaleGamma16(const TGammaTable& Table, std::uint16_t Sample) {
    return Table[SampleSwapScale16(Sample)];
}

constexpr std::uint16_t SampleSwap16(std::uint16_t Sample) {
    return SwapWord(Sample);
}

// A stored 16-bit sample, least significant byte first (Swap: most
// significant first). Byte-wise, so that any alignment is fine.
template <bool Swap>
inline std::uint16_t LoadSample16(const std::uint8_t* p) {
    if constexpr (Swap) {
        return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    } else {
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
}

// 16-bit target samples are written least significant byte first.
inline void StoreSample16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace corvala
