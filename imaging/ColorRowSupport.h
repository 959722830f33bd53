#pragma once

// The parts every row routine shares: where the source samples of a pixel
// lie, and the walk over the target pixels under an interlace mask.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/ColorComponents.h"
#include "imaging/ColorManager.h"
#include "imaging/ColorManagerMessages.h"

namespace corvala {

// Sample k of source pixel j lies at Plane[k] + j * Stride.
struct TSourceLayout {
    std::array<const std::uint8_t*, 4> Plane{};
    std::size_t Stride = 0;
};

// Interleaved: one address, SamplesPerPixel samples per pixel. Planar: one
// address per sample, of which the first PlanesRead are used.
inline TSourceLayout MakeSourceLayout(std::span<const void* const> Source, bool Planar,
                                      unsigned SamplesPerPixel, unsigned PlanesRead,
                                      unsigned SampleBytes) {
    TSourceLayout layout;
    const std::size_t needed = Planar ? PlanesRead : 1;
    if (Source.size() < needed) {
        TColorManager::RaiseConversionError(SMissingPlanes);
    }
    for (std::size_t k = 0; k < needed; ++k) {
        if (Source[k] == nullptr) {
            TColorManager::RaiseConversionError(SMissingPlanes);
        }
    }
    const auto* first = static_cast<const std::uint8_t*>(Source[0]);
    for (unsigned k = 0; k < PlanesRead && k < layout.Plane.size(); ++k) {
        layout.Plane[k] =
            Planar ? static_cast<const std::uint8_t*>(Source[k]) : first + k * SampleBytes;
    }
    layout.Stride = Planar ? SampleBytes : std::size_t(SamplesPerPixel) * SampleBytes;
    return layout;
}

template <unsigned Bytes, bool Swap>
inline std::uint16_t ReadSample(const TSourceLayout& layout, unsigned k, std::size_t j) {
    const std::uint8_t* p = layout.Plane[k] + j * layout.Stride;
    if constexpr (Bytes == 1) {
        return *p;
    } else {
        return LoadSample16<Swap>(p);
    }
}

template <unsigned Bytes>
inline void WriteSample(std::uint8_t* t, std::uint16_t v) {
    if constexpr (Bytes == 1) {
        *t = static_cast<std::uint8_t>(v);
    } else {
        StoreSample16(t, v);
    }
}

// Calls Convert(targetPixel, sourceIndex) for every target pixel the mask
// selects. The mask bit starts at 128 and moves right one place per target
// pixel; unselected pixels consume no source pixel.
template <class Fn>
inline void ForEachSelectedPixel(std::uint8_t* target, std::size_t targetStep,
                                 std::uint32_t pixelCount, std::uint8_t mask, Fn&& convert) {
    if (mask == 0xFF) {
        for (std::size_t i = 0; i < pixelCount; ++i) {
            convert(target + i * targetStep, i);
        }
        return;
    }
    std::size_t j = 0;
    std::uint8_t bit = 0x80;
    for (std::size_t i = 0; i < pixelCount; ++i) {
        if (mask & bit) {
            convert(target + i * targetStep, j++);
        }
        bit = bit == 1 ? 0x80 : static_cast<std::uint8_t>(bit >> 1);
    }
}

// Sample bits the color routines handle; other widths leave the row alone.
inline bool IsColorWidth(std::uint8_t bits) {
    return bits == 8 || bits == 16;
}

// Target offsets of the three color samples given in source order.
struct TColorOrder {
    unsigned First, Second, Third;
};
inline TColorOrder OrderFor(bool reverse) {
    return reverse ? TColorOrder{2, 1, 0} : TColorOrder{0, 1, 2};
}

}  // namespace corvala
