#pragma once

// The parts every row routine shares: where the source samples of a pixel
// lie, and the walk over the target pixels under an interlace mask.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "imaging/ColorComponents.h"
#include "imaging/ColorManager.h"
#include "imaging/ImageMessages.h"

namespace corvala {

// Reads sample k of source pixel j. Samples = 0: one plane per sample;
// otherwise one interleaved plane of Samples samples per pixel. The layout
// is a template argument so that the row loops see fixed strides.
template <unsigned Bytes, bool Swap, unsigned Samples>
struct TSourceAccess {
    std::array<const std::uint8_t*, 4> Plane{};

    std::uint16_t operator()(unsigned k, std::size_t j) const {
        const std::uint8_t* p;
        if constexpr (Samples == 0) {
            p = Plane[k] + j * Bytes;
        } else {
            p = Plane[0] + (j * Samples + k) * Bytes;
        }
        if constexpr (Bytes == 1) {
            return *p;
        } else {
            return LoadSample16<Swap>(p);
        }
    }
};

// Calls Body(access) with the access for the source: planar (PlanesRead
// addresses are used) or interleaved with SamplesPerPixel (3 or 4) samples.
template <unsigned Bytes, bool Swap, class Body>
inline void WithSourceAccess(std::span<const void* const> Source, bool Planar,
                             unsigned SamplesPerPixel, unsigned PlanesRead, Body&& body) {
    const std::size_t needed = Planar ? PlanesRead : 1;
    if (Source.size() < needed) {
        TColorManager::RaiseConversionError(kMsgMissingPlanes);
    }
    for (std::size_t k = 0; k < needed; ++k) {
        if (Source[k] == nullptr) {
            TColorManager::RaiseConversionError(kMsgMissingPlanes);
        }
    }
    if (Planar) {
        TSourceAccess<Bytes, Swap, 0> access;
        for (std::size_t k = 0; k < needed && k < access.Plane.size(); ++k) {
            access.Plane[k] = static_cast<const std::uint8_t*>(Source[k]);
        }
        body(access);
    } else if (SamplesPerPixel == 4) {
        TSourceAccess<Bytes, Swap, 4> access;
        access.Plane[0] = static_cast<const std::uint8_t*>(Source[0]);
        body(access);
    } else {
        TSourceAccess<Bytes, Swap, 3> access;
        access.Plane[0] = static_cast<const std::uint8_t*>(Source[0]);
        body(access);
    }
}

// The first source plane, for routines that read only one.
inline const std::uint8_t* FirstPlane(std::span<const void* const> Source) {
    if (Source.empty() || Source[0] == nullptr) {
        TColorManager::RaiseConversionError(kMsgMissingPlanes);
    }
    return static_cast<const std::uint8_t*>(Source[0]);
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
template <std::size_t TargetStep, class Fn>
inline void ForEachSelectedPixel(std::uint8_t* target, std::uint32_t pixelCount, std::uint8_t mask,
                                 Fn&& convert) {
    if (mask == 0xFF) {
        for (std::size_t i = 0; i < pixelCount; ++i) {
            convert(target + i * TargetStep, i);
        }
        return;
    }
    std::size_t j = 0;
    std::uint8_t bit = 0x80;
    for (std::size_t i = 0; i < pixelCount; ++i) {
        if (mask & bit) {
            convert(target + i * TargetStep, j++);
        }
        bit = bit == 1 ? 0x80 : static_cast<std::uint8_t>(bit >> 1);
    }
}

// Sample bits the color routines handle; other widths leave the row alone.
inline bool IsColorWidth(std::uint8_t bits) {
    return bits == 8 || bits == 16;
}

// Calls Body(in, swap, out) with, as compile-time constants, the bytes of a
// source sample (1 or 2), whether 16-bit source samples are byte-swapped,
// and the bytes of a target sample. Widths the colour routines do not handle
// and empty rows call nothing, leaving the row alone.
template <class Body>
inline void WithSampleWidths(const TColorManager& manager, std::uint32_t pixelCount, Body&& body) {
    const std::uint8_t sb = manager.SourceSampleBits();
    const std::uint8_t tb = manager.TargetSampleBits();
    if (!IsColorWidth(sb) || !IsColorWidth(tb) || pixelCount == 0) {
        return;
    }
    using One = std::integral_constant<unsigned, 1>;
    using Two = std::integral_constant<unsigned, 2>;
    const bool swap = (manager.SourceOptions & soSwapBytes) != 0;
    if (sb == 8) {
        tb == 8 ? body(One{}, std::false_type{}, One{}) : body(One{}, std::false_type{}, Two{});
    } else if (tb == 8) {
        swap ? body(Two{}, std::true_type{}, One{}) : body(Two{}, std::false_type{}, One{});
    } else {
        swap ? body(Two{}, std::true_type{}, Two{}) : body(Two{}, std::false_type{}, Two{});
    }
}

// Calls Body(std::integral_constant<std::size_t, step>) with the byte step
// of a target pixel: three samples, or four when the target has alpha.
template <unsigned Bytes, class Body>
inline void WithTargetStep(bool alpha, Body&& body) {
    if (alpha) {
        body(std::integral_constant<std::size_t, 4 * Bytes>{});
    } else {
        body(std::integral_constant<std::size_t, 3 * Bytes>{});
    }
}

// Calls Body(std::bool_constant<reverse>): whether the three color samples
// land in the opposite order (RGB to BGR and back).
template <class Body>
inline void WithOrder(bool reverse, Body&& body) {
    if (reverse) {
        body(std::true_type{});
    } else {
        body(std::false_type{});
    }
}

}  // namespace corvala
