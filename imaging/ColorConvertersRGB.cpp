// The RGB and BGR family: reorders the three color samples, scales 16-bit
// samples to 8 bits, applies gamma on request and carries alpha.

#include "imaging/ColorConverters.h"
#include "imaging/ColorRowSupport.h"

namespace corvala {

namespace {

// One color or alpha sample from InBytes to OutBytes; the source value has
// already been put in host order.
template <unsigned InBytes, unsigned OutBytes, bool Gamma>
inline std::uint16_t ConvertSample(const TGammaTable& table, std::uint16_t v) {
    std::uint8_t narrow;
    if constexpr (InBytes == 2 && OutBytes == 2) {
        return v;
    } else if constexpr (InBytes == 2) {
        narrow = SampleScale16(v);
    } else {
        narrow = static_cast<std::uint8_t>(v);
    }
    if constexpr (Gamma) {
        narrow = SampleGamma8(table, narrow);
    }
    if constexpr (OutBytes == 2) {
        return Widen8To16(narrow);
    } else {
        return narrow;
    }
}

struct TRowArgs {
    const TColorManager& Manager;
    std::span<const void* const> Source;
    std::uint8_t* Target;
    std::uint32_t PixelCount;
    std::uint8_t Mask;
};

template <unsigned InBytes, bool Swap, unsigned OutBytes, bool Gamma>
void RunRGBRow(const TRowArgs& a, bool reverse) {
    const bool sourceAlpha = (a.Manager.SourceOptions & soAlpha) != 0;
    const bool targetAlpha = (a.Manager.TargetOptions & soAlpha) != 0;
    const bool copyAlpha = sourceAlpha && targetAlpha;
    const TGammaTable& table = a.Manager.GammaTable();
    WithSourceAccess<InBytes, Swap>(
        a.Source, a.Source.size() > 1, sourceAlpha ? 4 : 3, copyAlpha ? 4 : 3, [&](const auto src) {
            WithTargetStep<OutBytes>(targetAlpha, [&](auto step) {
                WithOrder(reverse, [&](auto reversed) {
                    constexpr std::size_t o0 = (reversed ? 2 : 0) * OutBytes;
                    constexpr std::size_t o1 = OutBytes;
                    constexpr std::size_t o2 = (reversed ? 0 : 2) * OutBytes;
                    const auto color = [&](unsigned k, std::size_t j) {
                        return ConvertSample<InBytes, OutBytes, Gamma>(table, src(k, j));
                    };
                    if (copyAlpha) {
                        ForEachSelectedPixel<step>(
                            a.Target, a.PixelCount, a.Mask, [&](std::uint8_t* t, std::size_t j) {
                                WriteSample<OutBytes>(t + o0, color(0, j));
                                WriteSample<OutBytes>(t + o1, color(1, j));
                                WriteSample<OutBytes>(t + o2, color(2, j));
                                WriteSample<OutBytes>(
                                    t + 3 * OutBytes,
                                    ConvertSample<InBytes, OutBytes, false>(table, src(3, j)));
                            });
                    } else {
                        ForEachSelectedPixel<step>(a.Target, a.PixelCount, a.Mask,
                                                   [&](std::uint8_t* t, std::size_t j) {
                                                       WriteSample<OutBytes>(t + o0, color(0, j));
                                                       WriteSample<OutBytes>(t + o1, color(1, j));
                                                       WriteSample<OutBytes>(t + o2, color(2, j));
                                                   });
                    }
                });
            });
        });
}

template <unsigned InBytes, unsigned OutBytes>
void RunWithOptions(const TRowArgs& a, bool reverse) {
    const bool swap = (a.Manager.SourceOptions & soSwapBytes) != 0;
    // The gamma table maps 8-bit values; 16-bit to 16-bit samples pass as they are.
    const bool gamma = (a.Manager.TargetOptions & soGamma) != 0;
    if constexpr (InBytes == 2 && OutBytes == 2) {
        swap ? RunRGBRow<2, true, 2, false>(a, reverse) : RunRGBRow<2, false, 2, false>(a, reverse);
    } else if constexpr (InBytes == 2) {
        if (swap) {
            gamma ? RunRGBRow<2, true, OutBytes, true>(a, reverse)
                  : RunRGBRow<2, true, OutBytes, false>(a, reverse);
        } else {
            gamma ? RunRGBRow<2, false, OutBytes, true>(a, reverse)
                  : RunRGBRow<2, false, OutBytes, false>(a, reverse);
        }
    } else {
        gamma ? RunRGBRow<1, false, OutBytes, true>(a, reverse)
              : RunRGBRow<1, false, OutBytes, false>(a, reverse);
    }
}

void RowRGBFamily(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                  std::uint32_t PixelCount, std::uint8_t Mask, bool reverse) {
    const std::uint8_t sb = Manager.SourceSampleBits();
    const std::uint8_t tb = Manager.TargetSampleBits();
    if (!IsColorWidth(sb) || !IsColorWidth(tb) || PixelCount == 0) {
        return;
    }
    const TRowArgs a{Manager, Source, static_cast<std::uint8_t*>(Target), PixelCount, Mask};
    if (sb == 8) {
        tb == 8 ? RunWithOptions<1, 1>(a, reverse) : RunWithOptions<1, 2>(a, reverse);
    } else {
        tb == 8 ? RunWithOptions<2, 1>(a, reverse) : RunWithOptions<2, 2>(a, reverse);
    }
}

}  // namespace

void RowRGBToRGB(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                 std::uint32_t PixelCount, std::uint8_t Mask) {
    RowRGBFamily(Manager, Source, Target, PixelCount, Mask, false);
}

void RowRGBToBGR(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                 std::uint32_t PixelCount, std::uint8_t Mask) {
    RowRGBFamily(Manager, Source, Target, PixelCount, Mask, true);
}

void RowBGRToRGB(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                 std::uint32_t PixelCount, std::uint8_t Mask) {
    RowRGBFamily(Manager, Source, Target, PixelCount, Mask, true);
}

void RowBGRToBGR(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                 std::uint32_t PixelCount, std::uint8_t Mask) {
    RowRGBFamily(Manager, Source, Target, PixelCount, Mask, false);
}

}  // namespace corvala
