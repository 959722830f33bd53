// CMYK to RGB or BGR: each color is (max - X)(max - K) / max, truncated.

#include <array>

#include "imaging/ColorConverters.h"
#include "imaging/ColorRowSupport.h"

namespace corvala {

namespace {

// Gives the colour from one ink and K, with the widths fixed at compile time; each branch reaches
// (max - x)(max - k) / max without forming the full product, through MulDivWord on x and k.
template <unsigned InBytes, unsigned OutBytes>
inline std::uint16_t InkToColor(std::uint16_t x, std::uint16_t k) {
    if constexpr (InBytes == 2 && OutBytes == 2) {
        // Kept in 16 bits, 65535 - x - k + xk/65535 equals this sum, since 65535 is -1 there; x =
        // k = 0 gives -1, that is 65535, and x = 65535, k = 0 gives 0.
        return static_cast<std::uint16_t>(MulDivWord(x, k, 65535) - x - k - 1);
    } else if constexpr (InBytes == 2) {
        const auto t = static_cast<std::uint16_t>(x + k - MulDivWord(x, k, 65535));
        // The combined coverage is scaled to 8 bits and taken from 255: x = k = 32768 gives t =
        // 49152, which scales to 191, so the result is 64.
        return ClampByte(255 - MulDivWord(t, 255, 65535));
    } else {
        // 255 - x - k + (x * k) div 255 is ((255 - x)(255 - k)) div 255, never
        // outside 0..255, so the clamp is left out of the hot loop.
        const auto v = static_cast<std::uint8_t>(255 - x - k + MulDivWord(x, k, 255));
        return OutBytes == 2 ? Widen8To16(v) : v;
    }
}

// The selected pixels' inks, narrowed to 8 bits, through the manager's
// colour stage a chunk at a time; the colours land at their places.
template <std::size_t TargetStep, unsigned InBytes, class Source>
void RunInkStage(const TColourStage& stage, const Source& src, std::uint8_t* target,
                 std::uint32_t pixelCount, std::uint8_t mask, bool bgr) {
    // Pixels are gathered 256 at a time so the stage runs once per chunk rather than once per
    // pixel.
    constexpr std::size_t kChunk = 256;
    std::array<std::uint8_t, 4 * kChunk> inks;
    std::array<std::uint8_t, 3 * kChunk> colours;
    std::array<std::uint8_t*, kChunk> places;
    std::size_t count = 0;
    const auto flush = [&] {
        stage.Convert(inks.data(), colours.data(), count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* c = colours.data() + 3 * i;
            std::uint8_t* t = places[i];
            // The stage's triples are taken in the order a BGR target stores them; RGB targets
            // exchange the first and third.
            t[0] = bgr ? c[0] : c[2];
            t[1] = c[1];
            t[2] = bgr ? c[2] : c[0];
        }
        count = 0;
    };
    ForEachSelectedPixel<TargetStep>(target, pixelCount, mask, [&](std::uint8_t* t, std::size_t j) {
        for (std::size_t c = 0; c < 4; ++c) {
            const std::uint16_t v = src(c, j);
            // 16-bit inks keep only their high byte before the stage.
            inks[4 * count + c] = InBytes == 2 ? std::uint8_t(v >> 8) : std::uint8_t(v);
        }
        // Each target address is remembered because the mask may skip pixels between entries.
        places[count] = t;
        if (++count == kChunk) {
            flush();
        }
    });
    // This handles the last, partial chunk: 600 selected pixels make two full flushes and one of
    // 88.
    if (count > 0) {
        flush();
    }
}

template <unsigned InBytes, bool Swap, unsigned OutBytes>
void RunCMYKRow(const TColorManager& manager, std::span<const void* const> source,
                std::uint8_t* target, std::uint32_t pixelCount, std::uint8_t mask, bool bgr) {
    // Planes only when exactly four addresses are given.
    WithSourceAccess<InBytes, Swap>(source, source.size() == 4, 4, 4, [&](const auto src) {
        WithTargetStep<OutBytes>((manager.TargetOptions & soAlpha) != 0, [&](auto step) {
            if constexpr (OutBytes == 1) {
                // Only 8-bit targets use the manager's ink stage, and only when it has one; every
                // other case uses the formula below.
                if (manager.InkStage) {
                    RunInkStage<step, InBytes>(*manager.InkStage, src, target, pixelCount, mask,
                                               bgr);
                    return;
                }
            }
            // For BGR, the colour from the first ink lands in the third sample.
            WithOrder(bgr, [&](auto reversed) {
                constexpr std::size_t o0 = (reversed ? 2 : 0) * OutBytes;
                constexpr std::size_t o1 = OutBytes;
                constexpr std::size_t o2 = (reversed ? 0 : 2) * OutBytes;
                ForEachSelectedPixel<step>(
                    target, pixelCount, mask, [&](std::uint8_t* t, std::size_t j) {
                        // K is read once and shared by the three inks.
                        const std::uint16_t k = src(3, j);
                        WriteSample<OutBytes>(t + o0, InkToColor<InBytes, OutBytes>(src(0, j), k));
                        WriteSample<OutBytes>(t + o1, InkToColor<InBytes, OutBytes>(src(1, j), k));
                        WriteSample<OutBytes>(t + o2, InkToColor<InBytes, OutBytes>(src(2, j), k));
                    });
            });
        });
    });
}

void RowCMYK(const TColorManager& manager, std::span<const void* const> source, void* target,
             std::uint32_t pixelCount, std::uint8_t mask, bool bgr) {
    auto* t = static_cast<std::uint8_t*>(target);
    // The manager's sample widths and byte swap option become compile-time values, giving one
    // instantiation per combination.
    WithSampleWidths(manager, pixelCount, [&](auto in, auto swap, auto out) {
        RunCMYKRow<decltype(in)::value, decltype(swap)::value, decltype(out)::value>(
            manager, source, t, pixelCount, mask, bgr);
    });
}

}  // namespace

// RGB and BGR differ only in the order flag.
void RowCMYKToRGB(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                  std::uint32_t PixelCount, std::uint8_t Mask) {
    RowCMYK(Manager, Source, Target, PixelCount, Mask, false);
}

void RowCMYKToBGR(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                  std::uint32_t PixelCount, std::uint8_t Mask) {
    RowCMYK(Manager, Source, Target, PixelCount, Mask, true);
}

}  // namespace corvala
