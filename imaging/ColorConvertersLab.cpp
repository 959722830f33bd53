// CIE L*a*b* to RGB or BGR through XYZ, in extended precision.

#include <cmath>

#include "imaging/ColorConverters.h"
#include "imaging/ColorRowSupport.h"

namespace corvala {

namespace {

using Real = long double;

struct TLab {
    Real L, a, b;
};

// 8-bit samples: L* as stored (or 0..255 for 0..100 when unsigned); a* and
// b* signed bytes, or offset by 128. 16-bit samples carry the same values
// times 256, except that unsigned L* spans the full 0..65535.
template <unsigned InBytes>
inline TLab DecodeLab(std::uint16_t l, std::uint16_t a, std::uint16_t b, TSampleOptions options) {
    TLab lab{};
    const bool labUnsigned = (options & soLabUnsigned) != 0;
    const bool offset = (options & soLabOffsetAB) != 0;
    if constexpr (InBytes == 1) {
        lab.L = labUnsigned ? l / Real(2.55) : Real(l);
        lab.a = offset ? Real(int(a) - 128) : Real(static_cast<std::int8_t>(a));
        lab.b = offset ? Real(int(b) - 128) : Real(static_cast<std::int8_t>(b));
    } else {
        lab.L = labUnsigned ? l / Real(655.35) : l / Real(256);
        lab.a = (offset ? Real(int(a) - 32768) : Real(static_cast<std::int16_t>(a))) / 256;
        lab.b = (offset ? Real(int(b) - 32768) : Real(static_cast<std::int16_t>(b))) / 256;
    }
    return lab;
}

struct TRGBReal {
    Real r, g, b;
};

inline TRGBReal LabToRGB(const TLab& lab) {
    Real x, y, z;
    if (lab.L < Real(7.9996)) {
        y = lab.L / Real(903.3);
        x = y + lab.a / Real(3893.5);
        z = y - lab.b / Real(1557.4);
    } else {
        const Real f = (lab.L + 16) / 116;
        const Real fx = f + lab.a / 500;
        const Real fz = f - lab.b / 200;
        x = fx * fx * fx;
        y = f * f * f;
        z = fz * fz * fz;
    }
    return {Real(2.998) * x - Real(1.458) * y - Real(0.541) * z,
            Real(-0.952) * x + Real(1.893) * y + Real(0.059) * z,
            Real(0.099) * x - Real(0.198) * y + Real(1.099) * z};
}

// Scaled to 0..255, rounded to nearest (ties to even), clamped; 16-bit
// targets get that byte times 257, like the other color routines.
template <unsigned OutBytes>
inline std::uint16_t ToSample(Real v) {
    const Real scaled = std::nearbyint(v * 255);
    const std::uint8_t byte = !(scaled > 0) ? 0 : scaled >= 255 ? 255 : std::uint8_t(scaled);
    return OutBytes == 2 ? Widen8To16(byte) : byte;
}

template <unsigned InBytes, bool Swap, unsigned OutBytes>
void RunLabRow(const TColorManager& manager, std::span<const void* const> source,
               std::uint8_t* target, std::uint32_t pixelCount, std::uint8_t mask, bool bgr) {
    const TSampleOptions options = manager.SourceOptions;
    WithSourceAccess<InBytes, Swap>(source, source.size() > 1, 3, 3, [&](const auto src) {
        WithTargetStep<OutBytes>((manager.TargetOptions & soAlpha) != 0, [&](auto step) {
            const std::size_t o0 = (bgr ? 2 : 0) * OutBytes;
            const std::size_t o2 = (bgr ? 0 : 2) * OutBytes;
            ForEachSelectedPixel<step>(
                target, pixelCount, mask, [&](std::uint8_t* t, std::size_t j) {
                    const TRGBReal rgb =
                        LabToRGB(DecodeLab<InBytes>(src(0, j), src(1, j), src(2, j), options));
                    WriteSample<OutBytes>(t + o0, ToSample<OutBytes>(rgb.r));
                    WriteSample<OutBytes>(t + OutBytes, ToSample<OutBytes>(rgb.g));
                    WriteSample<OutBytes>(t + o2, ToSample<OutBytes>(rgb.b));
                });
        });
    });
}

void RowLab(const TColorManager& manager, std::span<const void* const> source, void* target,
            std::uint32_t pixelCount, std::uint8_t mask, bool bgr) {
    auto* t = static_cast<std::uint8_t*>(target);
    WithSampleWidths(manager, pixelCount, [&](auto in, auto swap, auto out) {
        RunLabRow<decltype(in)::value, decltype(swap)::value, decltype(out)::value>(
            manager, source, t, pixelCount, mask, bgr);
    });
}

}  // namespace

void RowLabToRGB(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                 std::uint32_t PixelCount, std::uint8_t Mask) {
    RowLab(Manager, Source, Target, PixelCount, Mask, false);
}

void RowLabToBGR(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                 std::uint32_t PixelCount, std::uint8_t Mask) {
    RowLab(Manager, Source, Target, PixelCount, Mask, true);
}

}  // namespace corvala
