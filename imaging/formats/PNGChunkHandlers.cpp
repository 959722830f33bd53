#include <cstdint>

#include "imaging/formats/PNGGraphic.h"

namespace corvala {

namespace {

// Screen gamma that PNG images are shown for.
constexpr float kScreenGamma = 2.2f;

}  // namespace

void TPNGGraphic::ReadPaletteChunk() {
    if (Chunks.ChunkLength % 3 != 0) {
        RaiseLoadErrorFmt(kMsgInvalidPalette, {kFormatNamePNG});
    }
    Chunks.ReadChunkData();
    if (Header.ColorType != ctPalette) {
        return;
    }
    FilterStride = ConfigureColorManager(Header.ColorType, Header.BitDepth);
    PaletteEntries = Chunks.ChunkLength / 3;
    const auto& data = Chunks.ChunkData();
    ImagePalette =
        ColorManager.BuildColorPalette({data.data()}, 0, PaletteEntries, false, data.size());
}

void TPNGGraphic::ReadGammaChunk() {
    Chunks.ReadChunkData();
    // A chunk too short for its value is ignored, like any damaged
    // ancillary chunk.
    if (Chunks.ChunkLength < 4) {
        return;
    }
    // A profile or sRGB chunk before it names the colour space already.
    if (colourSpaceSet_) {
        return;
    }
    const float imageGamma = float(ReadBigEndian32(Chunks.ChunkData().data())) / 100000.0f;
    ColorManager.SetGammaValues(imageGamma, kScreenGamma);
    ColorManager.TargetOptions |= soGamma;
    Properties.Flags |= sfGammaSet;
}

// The samples of a bKGD or tRNS chunk for this image's colour type: one gray
// level or palette index, or three colour values. Not present when the chunk
// is too short for them.
TPNGChunkSamples TPNGGraphic::ReadChunkSamples() {
    Chunks.ReadChunkData();
    const auto& data = Chunks.ChunkData();
    TPNGChunkSamples samples;
    switch (Header.ColorType) {
        case ctGray:
        case ctGrayAlpha:
            if (data.size() >= 2) {
                samples.Values[0] = ReadBigEndian16(data.data());
                samples.Present = true;
            }
            break;
        case ctTruecolor:
        case ctTruecolorAlpha:
            if (data.size() >= 6) {
                for (std::size_t i = 0; i < 3; ++i) {
                    samples.Values[i] = ReadBigEndian16(data.data() + 2 * i);
                }
                samples.Present = true;
            }
            break;
        default:
            if (!data.empty()) {
                samples.Values[0] = data[0];
                samples.Present = true;
            }
            break;
    }
    return samples;
}

void TPNGGraphic::ReadBackgroundChunk() {
    const TPNGChunkSamples samples = ReadChunkSamples();
    if (samples.Present) {
        BackgroundSamples = samples;
    }
}

void TPNGGraphic::ReadTransparencyChunk() {
    const TPNGChunkSamples samples = ReadChunkSamples();
    // Images with alpha samples carry their transparency in the pixels, and
    // palette images get no per-entry alpha: for them the chunk is only
    // verified.
    if (samples.Present && (Header.ColorType == ctGray || Header.ColorType == ctTruecolor)) {
        TransparentSamples = samples;
    }
}

std::optional<TColor> TPNGGraphic::ShownColor(const TPNGChunkSamples& Samples) const {
    if (!Samples.Present) {
        return std::nullopt;
    }
    const std::uint32_t depth = Header.BitDepth;
    if (Header.ColorType == ctTruecolor || Header.ColorType == ctTruecolorAlpha) {
        // The conversion each colour sample of a pixel gets: 16 bits reduced
        // by truncation, 8 bits taken as stored, then the gamma table.
        const bool gamma = (ColorManager.TargetOptions & soGamma) != 0;
        std::array<std::uint8_t, 3> rgb{};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::uint32_t v = Samples.Values[i];
            const auto reduced = std::uint8_t(depth == 16 ? v * 255 / 65535 : v & 0xFF);
            rgb[i] = gamma ? ColorManager.GammaTable()[reduced] : reduced;
        }
        return RGBToColor(rgb[0], rgb[1], rgb[2]);
    }
    // Gray and palette pixels are indices into the bitmap's palette: the
    // stored value scaled to the target bits, as the color manager does.
    if (depth == 0 || depth > 16) {
        return std::nullopt;
    }
    const std::uint32_t sourceMax = (1u << depth) - 1;
    std::uint32_t value = Samples.Values[0];
    if (Header.ColorType == ctPalette) {
        if (value > sourceMax || value >= PaletteEntries) {
            return std::nullopt;
        }
    } else {
        value &= sourceMax;
    }
    const std::uint32_t targetMax = (1u << ColorManager.TargetSampleBits()) - 1;
    const std::uint32_t index = value * targetMax / sourceMax;
    const TPalette& palette = Palette();
    if (index >= palette.size()) {
        return std::nullopt;
    }
    const TPaletteEntry& entry = palette[index];
    return RGBToColor(entry.peRed, entry.peGreen, entry.peBlue);
}

}  // namespace corvala
