// CIE L*a*b* to sRGB: through CIE XYZ (D65 white) to linear sRGB, then the
// sRGB transfer curve, as other programs show such images.

#include <algorithm>
#include <array>
#include <cmath>

#include "imaging/ColorConverters.h"
#include "imaging/ColorRowSupport.h"

namespace corvala {

namespace {

struct TLab {
    double L, a, b;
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
        lab.L = labUnsigned ? l / 2.55 : double(l);
        lab.a = offset ? int(a) - 128 : static_cast<std::int8_t>(a);
        lab.b = offset ? int(b) - 128 : static_cast<std::int8_t>(b);
    } else {
        lab.L = labUnsigned ? l / 655.35 : l / 256.0;
        lab.a = (offset ? int(a) - 32768 : static_cast<std::int16_t>(a)) / 256.0;
        lab.b = (offset ? int(b) - 32768 : static_cast<std::int16_t>(b)) / 256.0;
    }
    return lab;
}

// CIE XYZ of the D65 white, Y = 1: the reference white of L*a*b* data as
// libtiff's RGBA reader and ImageMagick take it.
constexpr double WhiteX = 0.950470;
constexpr double WhiteZ = 1.088827;

// The inverse of the CIE lightness function f, with its linear part for the
// darkest values.
inline double InverseLabF(double f) {
    constexpr double Epsilon = 6.0 / 29.0;
    return f > Epsilon ? f * f * f : 3 * Epsilon * Epsilon * (f - 4.0 / 29.0);
}

// Linear light of one sRGB primary, 0..1 (unclamped).
struct TLinearRGB {
    double r, g, b;
};

inline TLinearRGB LabToLinearRGB(const TLab& lab) {
    const double fy = (lab.L + 16) / 116;
    const double x = WhiteX * InverseLabF(fy + lab.a / 500);
    const double y = InverseLabF(fy);
    const double z = WhiteZ * InverseLabF(fy - lab.b / 200);
    // XYZ to linear sRGB (IEC 61966-2-1).
    return {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
            0.0557 * x - 0.2040 * y + 1.0570 * z};
}

// The sRGB transfer curve from linear light to 8-bit levels, looked up in
// steps fine enough that no level is missed: the curve rises at most 12.92
// times as fast as its input, so a step moves less than a quarter level.
class TSRGBCurve {
  public:
    static constexpr std::size_t Steps = 16384;

    TSRGBCurve() {
        for (std::size_t i = 0; i <= Steps; ++i) {
            const double v = double(i) / Steps;
            const double encoded =
                v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
            FLevels[i] = std::uint8_t(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
        }
    }

    std::uint8_t operator()(double Linear) const {
        if (!(Linear > 0)) {
            return 0;  // below black, and NaN
        }
        return Linear >= 1 ? 255 : FLevels[std::size_t(Linear * Steps + 0.5)];
    }

  private:
    std::array<std::uint8_t, Steps + 1> FLevels{};
};

const TSRGBCurve& SRGBCurve() {
    static const TSRGBCurve curve;
    return curve;
}

// 16-bit targets get the byte times 257, like the other color routines.
template <unsigned OutBytes>
inline std::uint16_t ToSample(std::uint8_t Level) {
    return OutBytes == 2 ? Widen8To16(Level) : Level;
}

template <unsigned InBytes, bool Swap, unsigned OutBytes>
void RunLabRow(const TColorManager& manager, std::span<const void* const> source,
               std::uint8_t* target, std::uint32_t pixelCount, std::uint8_t mask, bool bgr) {
    const TSampleOptions options = manager.SourceOptions;
    const TSRGBCurve& curve = SRGBCurve();
    WithSourceAccess<InBytes, Swap>(source, source.size() > 1, 3, 3, [&](const auto src) {
        WithTargetStep<OutBytes>((manager.TargetOptions & soAlpha) != 0, [&](auto step) {
            const std::size_t o0 = (bgr ? 2 : 0) * OutBytes;
            const std::size_t o2 = (bgr ? 0 : 2) * OutBytes;
            ForEachSelectedPixel<step>(
                target, pixelCount, mask, [&](std::uint8_t* t, std::size_t j) {
                    const TLinearRGB rgb = LabToLinearRGB(
                        DecodeLab<InBytes>(src(0, j), src(1, j), src(2, j), options));
                    WriteSample<OutBytes>(t + o0, ToSample<OutBytes>(curve(rgb.r)));
                    WriteSample<OutBytes>(t + OutBytes, ToSample<OutBytes>(curve(rgb.g)));
                    WriteSample<OutBytes>(t + o2, ToSample<OutBytes>(curve(rgb.b)));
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
