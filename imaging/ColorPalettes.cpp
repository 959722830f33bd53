// Palettes for indexed and gray targets.

#include <algorithm>

#include "imaging/ColorComponents.h"
#include "imaging/ColorManager.h"
#include "imaging/ImageMessages.h"

namespace corvala {

namespace {

// Where the red, green and blue samples of palette entry k lie.
struct TColorMapLayout {
    std::array<const std::uint8_t*, 3> Plane{};  // red, green, blue
    std::size_t EntryStride = 0;                 // bytes from entry k to entry k + 1
    std::size_t SampleBytes = 1;
    std::size_t PlaneBytes = 0;
    bool Valid = false;

    std::size_t EntryBytes = 1;  // bytes of one entry read from each plane

    bool Readable(std::size_t k) const { return k * EntryStride + EntryBytes <= PlaneBytes; }
};

TColorMapLayout MakeColorMapLayout(std::span<const void* const> planes, std::uint8_t format,
                                   bool bgrOrder, std::size_t planeBytes) {
    TColorMapLayout layout;
    if (format > 7) {
        return layout;
    }
    const bool wide = format >= 4;
    const unsigned kind = format & 3;  // 0: triples, 1: quads, 2 and 3: planes
    layout.SampleBytes = wide ? 2 : 1;
    layout.PlaneBytes = planeBytes;
    const std::size_t needed = kind >= 2 ? 3 : 1;
    if (planes.size() < needed ||
        std::any_of(planes.begin(), planes.begin() + needed, [](const void* p) { return !p; })) {
        TColorManager::RaiseConversionError(kMsgMissingPlanes);
    }
    if (kind >= 2) {
        for (int c = 0; c < 3; ++c) {
            layout.Plane[c] = static_cast<const std::uint8_t*>(planes[c]);
        }
        layout.EntryStride = layout.SampleBytes;
        layout.EntryBytes = layout.SampleBytes;
    } else {
        const auto* base = static_cast<const std::uint8_t*>(planes[0]);
        const std::size_t s = layout.SampleBytes;
        layout.Plane[0] = base + (bgrOrder ? 2 * s : 0);
        layout.Plane[1] = base + s;
        layout.Plane[2] = base + (bgrOrder ? 0 : 2 * s);
        layout.EntryStride = (kind == 0 ? 3 : 4) * s;
        layout.EntryBytes = 3 * s;
    }
    layout.Valid = true;
    return layout;
}

}  // namespace

TPalette TColorManager::BuildColorPalette(std::span<const void* const> Planes,
                                          std::uint8_t PlaneFormat, std::uint32_t EntryCount,
                                          bool BGROrder, std::size_t PlaneBytes) {
    const TColorMapLayout layout = MakeColorMapLayout(Planes, PlaneFormat, BGROrder, PlaneBytes);
    const bool swap = (SourceOptions & soSwapBytes) != 0;
    const bool gamma = (TargetOptions & soGamma) != 0;

    const auto sample = [&](int c, std::size_t k) -> std::uint8_t {
        const std::uint8_t* p = layout.Plane[c] + k * layout.EntryStride;
        std::uint8_t v;
        if (layout.SampleBytes == 2) {
            v = SampleScale16(swap ? LoadSample16<true>(p) : LoadSample16<false>(p));
        } else {
            v = *p;
        }
        return gamma ? SampleGamma8(gammaTable_, v) : v;
    };
    // Entry k of the color map; black where the map has no such entry.
    const auto entry = [&](std::size_t k) {
        TPaletteEntry e;
        if (layout.Valid && k < EntryCount && layout.Readable(k)) {
            e.peRed = sample(0, k);
            e.peGreen = sample(1, k);
            e.peBlue = sample(2, k);
        }
        return e;
    };

    const unsigned sourceBits = sourceSampleBits_;
    const unsigned targetBits = targetSampleBits_;
    TPalette palette;
    if (targetBits <= 8 && sourceBits != targetBits) {
        // Spread the map the way the row routines scale indices: target
        // index i shows source index (i * SourceMax) div TargetMax. Wide
        // sources are sampled from the whole map rather than its first
        // 256 entries.
        const std::uint32_t sourceMax = (1u << sourceBits) - 1;
        const std::uint32_t targetMax = (1u << targetBits) - 1;
        palette.resize(targetMax + 1);
        for (std::uint32_t i = 0; i <= targetMax; ++i) {
            palette[i] = entry(i * sourceMax / targetMax);
        }
    } else {
        palette.resize(std::min<std::uint32_t>(EntryCount, kMaxPaletteEntries));
        for (std::size_t k = 0; k < palette.size(); ++k) {
            palette[k] = entry(k);
        }
    }
    return palette;
}

TPalette TColorManager::BuildGrayPalette(bool MinIsWhite) const {
    const unsigned bits = std::min(unsigned(targetSampleBits_) * targetSampleCount_, 8u);
    const unsigned entries = 1u << bits;
    const unsigned last = entries - 1;
    const unsigned step = last == 0 ? 0 : 255 / last;
    const bool gamma = (TargetOptions & soGamma) != 0;
    TPalette palette(entries);
    for (unsigned i = 0; i <= last; ++i) {
        const auto value = static_cast<std::uint8_t>(i * step);
        const std::uint8_t gray = gamma ? SampleGamma8(gammaTable_, value) : value;
        TPaletteEntry& e = palette[MinIsWhite ? last - i : i];
        e.peRed = e.peGreen = e.peBlue = gray;
    }
    return palette;
}

}  // namespace corvala
