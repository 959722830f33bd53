// YCbCr and PhotoYCC to RGB or BGR through the chroma tables built when the
// converter was selected. One Cb and one Cr are taken per pixel.

#include "imaging/ColorConverters.h"
#include "imaging/ColorRowSupport.h"

namespace corvala {

namespace {

// Raw pointers into the manager's five 256-entry tables, gathered once so the pixel loop indexes
// them directly; they hold only while those vectors are not rebuilt.
struct TChromaTables {
    const std::int32_t* luma;
    const std::int32_t* crToRed;
    const std::int32_t* cbToBlue;
    const std::int32_t* crToGreen;
    const std::int32_t* cbToGreen;
};

// Turns one source sample into a table index 0..255: 16-bit samples go through SampleScale16, and
// 8-bit ones already fit and are only narrowed in type.
template <unsigned InBytes>
inline std::uint8_t Reduce(std::uint16_t v) {
    if constexpr (InBytes == 2) {
        return SampleScale16(v);
    } else {
        return static_cast<std::uint8_t>(v);
    }
}

// Takes a clamped byte to the target width: unchanged for 8-bit targets, through Widen8To16 for
// 16-bit ones.
template <unsigned OutBytes>
inline std::uint16_t Expand(std::uint8_t v) {
    return OutBytes == 2 ? Widen8To16(v) : v;
}

// The nested helpers turn run-time choices into template arguments, so the pixel lambda is
// compiled once per combination. Those choices are a planar or interleaved source (more than one
// address means planes), the target step with or without alpha, and RGB or BGR order.
template <unsigned InBytes, bool Swap, unsigned OutBytes>
void RunYCbCrRow(const TColorManager& manager, const TChromaTables& tables,
                 std::span<const void* const> source, std::uint8_t* target,
                 std::uint32_t pixelCount, std::uint8_t mask, bool bgr) {
    WithSourceAccess<InBytes, Swap>(source, source.size() > 1, 3, 3, [&](const auto src) {
        WithTargetStep<OutBytes>((manager.TargetOptions & soAlpha) != 0, [&](auto step) {
            WithOrder(bgr, [&](auto reversed) {
                // These are the byte offsets of red, green and blue in a target pixel. For BGR
                // with 16-bit output, red lands at byte 4, green at 2 and blue at 0; for RGB, red
                // is at 0 and blue at 4.
                constexpr std::size_t o0 = (reversed ? 2 : 0) * OutBytes;
                constexpr std::size_t o1 = OutBytes;
                constexpr std::size_t o2 = (reversed ? 0 : 2) * OutBytes;
                const TChromaTables t = tables;
                ForEachSelectedPixel<step>(
                    target, pixelCount, mask, [&](std::uint8_t* p, std::size_t j) {
                        const std::int32_t y = t.luma[Reduce<InBytes>(src(0, j))];
                        const std::uint8_t cb = Reduce<InBytes>(src(1, j));
                        const std::uint8_t cr = Reduce<InBytes>(src(2, j));
                        // Red is Y plus the Cr term, blue is Y plus the Cb term, and green is Y
                        // plus one term from each. Every sum is clamped to 0..255 before widening,
                        // so table values may push a channel past either end without wrapping.
                        const std::int32_t green = y + t.cbToGreen[cb] + t.crToGreen[cr];
                        WriteSample<OutBytes>(p + o0,
                                              Expand<OutBytes>(ClampByte(y + t.crToRed[cr])));
                        WriteSample<OutBytes>(p + o1, Expand<OutBytes>(ClampByte(green)));
                        WriteSample<OutBytes>(p + o2,
                                              Expand<OutBytes>(ClampByte(y + t.cbToBlue[cb])));
                    });
            });
        });
    });
}

// Picks the sample widths from the manager, then checks that all five tables have exactly 256
// entries before any pixel is read. A table left empty or of another size raises the no-method
// error instead of being indexed past its end.
void RowYCbCr(const TColorManager& manager, std::span<const void* const> source, void* target,
              std::uint32_t pixelCount, std::uint8_t mask, bool bgr) {
    WithSampleWidths(manager, pixelCount, [&](auto in, auto swap, auto out) {
        // The tables exist once a YCbCr or PhotoYCC converter was selected.
        if (manager.CrToRed().size() != 256 || manager.CbToBlue().size() != 256 ||
            manager.CrToGreen().size() != 256 || manager.CbToGreen().size() != 256 ||
            manager.LumaLevels().size() != 256) {
            TColorManager::RaiseConversionError(kMsgNoConversionMethod);
        }
        const TChromaTables tables{manager.LumaLevels().data(), manager.CrToRed().data(),
                                   manager.CbToBlue().data(), manager.CrToGreen().data(),
                                   manager.CbToGreen().data()};
        RunYCbCrRow<decltype(in)::value, decltype(swap)::value, decltype(out)::value>(
            manager, tables, source, static_cast<std::uint8_t*>(target), pixelCount, mask, bgr);
    });
}

}  // namespace

void RowYCbCrToRGB(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                   std::uint32_t PixelCount, std::uint8_t Mask) {
    RowYCbCr(Manager, Source, Target, PixelCount, Mask, false);
}

void RowYCbCrToBGR(const TColorManager& Manager, std::span<const void* const> Source, void* Target,
                   std::uint32_t PixelCount, std::uint8_t Mask) {
    RowYCbCr(Manager, Source, Target, PixelCount, Mask, true);
}

// Same computation: the chroma tables were built for the PhotoYCC offsets.
void RowPhotoYCCToRGB(const TColorManager& Manager, std::span<const void* const> Source,
                      void* Target, std::uint32_t PixelCount, std::uint8_t Mask) {
    RowYCbCr(Manager, Source, Target, PixelCount, Mask, false);
}

void RowPhotoYCCToBGR(const TColorManager& Manager, std::span<const void* const> Source,
                      void* Target, std::uint32_t PixelCount, std::uint8_t Mask) {
    RowYCbCr(Manager, Source, Target, PixelCount, Mask, true);
}

}  // namespace corvala
