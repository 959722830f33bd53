#include <algorithm>
#include <cstdint>

#include "imaging/formats/PNGGraphic.h"

namespace corvala {

namespace {

// How each PNG colour type reaches the bitmap.
struct TPNGColorLayout {
    std::uint8_t ColorType;
    std::uint32_t Depths;  // bit n set: bit depth n is accepted
    TColorModel SourceModel;
    std::uint8_t SourceSamples;
    TColorModel TargetModel;
    std::uint8_t TargetSamples;
    std::uint8_t StoredSamples;  // samples per pixel in the file
    bool GrayPalette;
};

constexpr std::uint32_t Depths(std::initializer_list<int> depths) {
    std::uint32_t mask = 0;
    for (const int d : depths) {
        mask |= 1u << d;
    }
    return mask;
}

// Gray with alpha is given one source sample: the color manager steps over
// the alpha by the model and drops it in the 8-bit gray result.
constexpr TPNGColorLayout kLayouts[] = {
    {ctGray, Depths({1, 2, 4, 8, 16}), cmGray, 1, cmGray, 1, 1, true},
    {ctTruecolor, Depths({8, 16}), cmRGB, 3, cmBGR, 3, 3, false},
    {ctPalette, Depths({1, 2, 4, 8}), cmIndexed, 1, cmIndexed, 1, 1, false},
    {ctGrayAlpha, Depths({8, 16}), cmGrayAlpha, 1, cmIndexed, 1, 2, true},
    {ctTruecolorAlpha, Depths({8, 16}), cmRGBA, 4, cmBGRA, 4, 4, false},
};

}  // namespace

std::int32_t TPNGGraphic::ConfigureColorManager(std::uint8_t ColorType, std::uint8_t BitDepth) {
    const auto layout =
        std::find_if(std::begin(kLayouts), std::end(kLayouts),
                     [&](const TPNGColorLayout& l) { return l.ColorType == ColorType; });
    if (layout == std::end(kLayouts) || BitDepth > 16 || (layout->Depths & (1u << BitDepth)) == 0) {
        RaiseLoadErrorFmt(kMsgInvalidColorFormat, {kFormatNamePNG});
    }
    ColorManager.SetSourceModel(layout->SourceModel);
    ColorManager.SetSourceSampleCount(layout->SourceSamples);
    ColorManager.SetSourceSampleBits(BitDepth);
    ColorManager.SetTargetModel(layout->TargetModel);
    ColorManager.SetTargetSampleCount(layout->TargetSamples);
    // 2-bit samples go to a 4-bit bitmap, 16-bit ones to 8 bits.
    ColorManager.SetTargetSampleBits(BitDepth == 2 ? 4 : std::min<std::uint8_t>(BitDepth, 8));
    SetPixelFormat(ColorManager.PixelFormatFor(true));
    if (layout->GrayPalette) {
        ImagePalette = ColorManager.BuildGrayPalette(false);
    }
    return std::max(1, layout->StoredSamples * BitDepth / 8);
}

}  // namespace corvala
