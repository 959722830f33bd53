// Gray samples of 8 or 16 bits, with or without an alpha sample that is
// dropped. No gamma: gray targets get it through their palettes.

#include "imaging/ColorConverters.h"
#include "imaging/ColorRowSupport.h"

namespace corvala {

void RowGrayWide(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                 std::uint32_t PixelCount, std::uint8_t Mask) {
    if (PixelCount == 0) {
        return;
    }
    const unsigned sb = Manager.SourceSampleBits();
    const unsigned tb = Manager.TargetSampleBits();
    // Both widths must pass IsColorWidth; any other row returns with the target untouched.
    if (!IsColorWidth(static_cast<std::uint8_t>(sb)) ||
        !IsColorWidth(static_cast<std::uint8_t>(tb))) {
        return;
    }
    const std::uint8_t* src = FirstPlane(Source);
    auto* dst = static_cast<std::uint8_t*>(Target);
    const std::size_t sourceBytes = sb == 16 ? 2 : 1;
    // An alpha sample of the same width follows each gray one, so the step doubles: 16-bit gray
    // with alpha advances four bytes, and the alpha is never read.
    const std::size_t sourceStep = sourceBytes * ((Manager.SourceOptions & soAlpha) != 0 ? 2 : 1);
    const bool swap = (Manager.SourceOptions & soSwapBytes) != 0;
    const auto sample16 = [&](std::size_t j) {
        const std::uint8_t* p = src + j * sourceStep;
        return swap ? LoadSample16<true>(p) : LoadSample16<false>(p);
    };
    // Each width pair gets its own loop, so no width test runs per pixel.
    if (sb == 8 && tb == 8) {
        ForEachSelectedPixel<1>(dst, PixelCount, Mask,
                                [&](std::uint8_t* t, std::size_t j) { *t = src[j * sourceStep]; });
    } else if (sb == 8) {
        ForEachSelectedPixel<2>(dst, PixelCount, Mask, [&](std::uint8_t* t, std::size_t j) {
            // 8 to 16 bits multiplies by 257: 0x80 becomes 0x8080.
            StoreSample16(t, Widen8To16(src[j * sourceStep]));
        });
    } else if (tb == 8) {
        // 16 to 8 bits truncates: 0x8080 gives exactly 128.
        ForEachSelectedPixel<1>(dst, PixelCount, Mask, [&](std::uint8_t* t, std::size_t j) {
            *t = SampleScale16(sample16(j));
        });
    } else {
        // For 16 to 16, sample16 undoes the source byte order, and the target is written low byte
        // first.
        ForEachSelectedPixel<2>(dst, PixelCount, Mask, [&](std::uint8_t* t, std::size_t j) {
            StoreSample16(t, sample16(j));
        });
    }
}

}  // namespace corvala
