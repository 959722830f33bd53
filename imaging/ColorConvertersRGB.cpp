// The RGB and BGR family: reorders the three color samples, scales 16-bit
// samples to 8 bits, applies gamma on request and carries alpha.

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "imaging/ColorConverters.h"
#include "imaging/ColorRowSupport.h"

namespace corvala {

namespace {

// One color or alpha sample from InBytes to OutBytes; the source value has
// already been put in host order.
template <unsigned InBytes, unsigned OutBytes, bool Gamma>
inline std::uint16_t ConvertSample(const TGammaTable& table, std::uint16_t v) {
    // 16-bit values narrow with SampleScale16 before gamma, and 16-bit targets get the 8-bit
    // result times 257, so 0x8081 in with 16 bits out and no gamma gives 0x8080.
    std::uint8_t narrow;
    if constexpr (InBytes == 2 && OutBytes == 2) {
        // 16 to 16 returns the sample unchanged, whatever Gamma says.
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

// Holds the arguments of one row call in one place; it keeps a reference to the manager, valid
// only for the call.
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
    // Alpha is carried only when source and target both have it; source alpha alone still widens
    // the source pixel to four samples.
    const bool copyAlpha = sourceAlpha && targetAlpha;
    const TGammaTable& table = a.Manager.GammaTable();
    WithSourceAccess<InBytes, Swap>(
        a.Source, a.Source.size() > 1, sourceAlpha ? 4 : 3, copyAlpha ? 4 : 3, [&](const auto src) {
            WithTargetStep<OutBytes>(targetAlpha, [&](auto step) {
                WithOrder(reverse, [&](auto reversed) {
                    // Reversed order swaps the first and third sample offsets; the middle one
                    // stays.
                    constexpr std::size_t o0 = (reversed ? 2 : 0) * OutBytes;
                    constexpr std::size_t o1 = OutBytes;
                    constexpr std::size_t o2 = (reversed ? 0 : 2) * OutBytes;
                    const auto color = [&](unsigned k, std::size_t j) {
                        return ConvertSample<InBytes, OutBytes, Gamma>(table, src(k, j));
                    };
                    // The alpha choice is made once per row, not per pixel.
                    if (copyAlpha) {
                        ForEachSelectedPixel<step>(
                            a.Target, a.PixelCount, a.Mask, [&](std::uint8_t* t, std::size_t j) {
                                WriteSample<OutBytes>(t + o0, color(0, j));
                                WriteSample<OutBytes>(t + o1, color(1, j));
                                WriteSample<OutBytes>(t + o2, color(2, j));
                                // Alpha is converted without gamma: a 16-bit 0xFFFF becomes 255
                                // for an 8-bit target.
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
    // The runtime swap and gamma options become template arguments, so each loop has no per-pixel
    // tests.
    const bool swap = (a.Manager.SourceOptions & soSwapBytes) != 0;
    // The gamma table maps 8-bit values; 16-bit to 16-bit samples pass as they are.
    const bool gamma = (a.Manager.TargetOptions & soGamma) != 0;
    if constexpr (InBytes == 2 && OutBytes == 2) {
        // 16 to 16 ignores gamma: only the swap option selects the instantiation.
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
        // 8-bit sources ignore the swap option, which concerns byte order within a sample.
        gamma ? RunRGBRow<1, false, OutBytes, true>(a, reverse)
              : RunRGBRow<1, false, OutBytes, false>(a, reverse);
    }
}

#if defined(__x86_64__)
// Turns round the first pixels of three bytes five at a time, sixteen bytes
// per shuffle (the sixteenth rewritten by the next block), where the
// processor has byte shuffles; returns the pixels done.
__attribute__((target("ssse3"))) std::size_t ReverseTriplesSSSE3(const std::uint8_t* s,
                                                                 std::uint8_t* t,
                                                                 std::size_t count) {
    // Reverses the three bytes of each of five pixels and keeps byte 15, which the next block or
    // the scalar loop rewrites.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    std::size_t j = 0;
    // Sixteen bytes read and written from pixel j: within the row while
    // more than five pixels follow.
    for (; j + 6 <= count; j += 5) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * j));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 3 * j), _mm_shuffle_epi8(v, order));
    }
    // For example, count 11 runs blocks at pixels 0 and 5 and returns 10; a block runs only while
    // pixel j + 5, reached by its sixteenth byte, exists.
    return j;
}

std::size_t ReverseTriplesByBlocks(const std::uint8_t* s, std::uint8_t* t, std::size_t count) {
    // The processor check runs once, on the first call, and its result is kept for later rows.
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    return shuffles ? ReverseTriplesSSSE3(s, t, count) : 0;
}
#else
std::size_t ReverseTriplesByBlocks(const std::uint8_t*, std::uint8_t*, std::size_t) {
    return 0;
}
#endif

// Whole rows of interleaved 8-bit samples without gamma, source and target
// apart, whose samples only move: copied as they are, or three-byte pixels
// turned round as words through a byte swap (the pixel after each rewrites
// its fourth byte; the last pixel goes alone), four-byte ones with alpha
// in place. False, with nothing written, for every other row.
bool MoveWholeRow(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                  std::uint32_t PixelCount, std::uint8_t Mask, bool reverse) {
    // Only fully selected rows of one interleaved 8-bit plane, 8-bit in and out with no gamma,
    // qualify.
    if (Mask != 0xFF || Source.size() != 1 || Source[0] == nullptr ||
        Manager.SourceSampleBits() != 8 || Manager.TargetSampleBits() != 8 ||
        (Manager.TargetOptions & soGamma) != 0) {
        return false;
    }
    const bool sourceAlpha = (Manager.SourceOptions & soAlpha) != 0;
    const bool targetAlpha = (Manager.TargetOptions & soAlpha) != 0;
    const std::size_t sourceStep = sourceAlpha ? 4 : 3;
    const std::size_t targetStep = targetAlpha ? 4 : 3;
    const auto* s = static_cast<const std::uint8_t*>(Source[0]);
    auto* t = static_cast<std::uint8_t*>(Target);
    const std::size_t count = PixelCount;
    const auto sourceAt = reinterpret_cast<std::uintptr_t>(s);
    const auto targetAt = reinterpret_cast<std::uintptr_t>(t);
    // The steps must match, and the two byte ranges must not overlap; this is the usual interval
    // test, each range being count times its step.
    if (sourceStep != targetStep ||
        (sourceAt < targetAt + count * targetStep && targetAt < sourceAt + count * sourceStep)) {
        return false;
    }
    if (!reverse) {
        // Same order: one copy of count × step bytes.
        std::memcpy(t, s, count * sourceStep);
        return true;
    }
    // Three-byte rows start with the shuffled blocks where available; the scalar loop finishes
    // from the pixel they reached.
    std::size_t j = sourceStep == 3 ? ReverseTriplesByBlocks(s, t, count) : 0;
    // Every pixel but the last moves as a 4-byte word; for three-byte pixels this reads and writes
    // one byte into the next pixel.
    for (; j + 1 < count; ++j) {
        std::uint32_t v;
        std::memcpy(&v, s + j * sourceStep, sizeof v);
        // On a little-endian host, bytes R G B X load as X B G R in value order, and the swap and
        // shift leave B G R 0 stored, whose zero the next pixel overwrites; four-byte pixels swap
        // bytes 0 and 2, keeping G and alpha.
        v = sourceStep == 3 ? __builtin_bswap32(v) >> 8
                            : (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        std::memcpy(t + j * targetStep, &v, sizeof v);
    }
    // The last pixel goes byte by byte, so nothing past either row is touched.
    const std::uint8_t* last = s + j * sourceStep;
    std::uint8_t* out = t + j * targetStep;
    out[0] = last[2];
    out[1] = last[1];
    out[2] = last[0];
    if (targetStep == 4) {
        out[3] = last[3];
    }
    return true;
}

// Routes every RGB and BGR variant: the plain move is tried first, then the general per-sample
// loops chosen by width.
void RowRGBFamily(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                  std::uint32_t PixelCount, std::uint8_t Mask, bool reverse) {
    const std::uint8_t sb = Manager.SourceSampleBits();
    const std::uint8_t tb = Manager.TargetSampleBits();
    // Widths IsColorWidth rejects, or an empty row, leave the target as it was.
    if (!IsColorWidth(sb) || !IsColorWidth(tb) || PixelCount == 0) {
        return;
    }
    // The plain move writes nothing when it declines, so the general path starts from an untouched
    // target.
    if (MoveWholeRow(Manager, Source, Target, PixelCount, Mask, reverse)) {
        return;
    }
    const TRowArgs a{Manager, Source, static_cast<std::uint8_t*>(Target), PixelCount, Mask};
    // The two widths pick one of four instantiations.
    if (sb == 8) {
        tb == 8 ? RunWithOptions<1, 1>(a, reverse) : RunWithOptions<1, 2>(a, reverse);
    } else {
        tb == 8 ? RunWithOptions<2, 1>(a, reverse) : RunWithOptions<2, 2>(a, reverse);
    }
}

}  // namespace

// Same order needs no reversal; RGB to BGR and BGR to RGB both reverse.
void RowRGBToRGB(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                 std::uint32_t PixelCount, std::uint8_t Mask) {
    RowRGBFamily(Manager, Source, Target, PixelCount, Mask, false);
}

void RowRGBToBGR(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                 std::uint32_t PixelCount, std::uint8_t Mask) {
    RowRGBFamily(Manager, Source, Target, PixelCount, Mask, true);
}

// Mixed order reverses, as RGB to BGR does.
void RowBGRToRGB(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                 std::uint32_t PixelCount, std::uint8_t Mask) {
    RowRGBFamily(Manager, Source, Target, PixelCount, Mask, true);
}

void RowBGRToBGR(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                 std::uint32_t PixelCount, std::uint8_t Mask) {
    RowRGBFamily(Manager, Source, Target, PixelCount, Mask, false);
}

}  // namespace corvala
