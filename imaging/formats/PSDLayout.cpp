/*
 * Maps a Photoshop color mode to a color model and sample count, then builds a TPSDLayout from the
 * image properties: the kind of reading, the sizes, the channel counts, the bytes per row and the
 * compression. The size methods saturate at INT64_MAX, so no header value can overflow them.
 * IsReadablePSDLayout decides whether pixels of a layout can be read at all.
 */
#include "imaging/formats/PSDLayout.h"

#include <cstdint>

#include "imaging/ImageGraphic.h"
#include "imaging/formats/PSDHeader.h"

namespace corvala {

TColorModel PSDColorModel(std::uint16_t colorMode, std::uint16_t channelCount) {
    switch (colorMode) {
        case psdBitmap:
        case psdGrayscale:
        case psdDuotone:
            return cmGray;
        case psdIndexed:
            return cmIndexed;
        case psdRGB:
        case psdMultichannel:
            // Exactly three channels give RGB; every other channel count gives RGBA.
            return channelCount == 3 ? cmRGB : cmRGBA;
        case psdCMYK:
            return cmCMYK;
        case psdLab:
            return cmCIELab;
        default:
            return cmUnknown;
    }
}

std::uint8_t PSDModelSampleCount(TColorModel model) {
    switch (model) {
        case cmIndexed:
        case cmGray:
            return 1;
        case cmRGB:
        case cmCIELab:
            return 3;
        case cmRGBA:
        case cmCMYK:
            return 4;
        default:
            return 0;
    }
}

bool IsFloatingPSD(const TImageProperties& properties) {
    const TColorModel model = properties.ColorModel;
    // Only 32-bit gray, RGB and RGBA count as floating; 32-bit CMYK or Lab does not.
    return properties.SampleBits == 32 && (model == cmGray || model == cmRGB || model == cmRGBA);
}

TPSDLayout MakePSDLayout(const TImageProperties& properties) {
    TPSDLayout layout;
    switch (properties.ColorModel) {
        case cmIndexed:
        case cmGray:
            layout.Kind = TPSDLayout::lkSingleChannel;
            break;
        case cmRGB:
        case cmRGBA:
        case cmCMYK:
        case cmCIELab:
            layout.Kind = TPSDLayout::lkPlanar;
            break;
        default:
            layout.Kind = TPSDLayout::lkNone;
            break;
    }
    layout.Width = properties.ImageWidth;
    layout.Height = properties.ImageHeight;
    layout.FileChannels = properties.FileChannelCount;
    // For lkNone the properties' own sample count is kept, since PSDModelSampleCount returns 0 for
    // models without a reading.
    layout.ShownChannels = layout.Kind == TPSDLayout::lkNone
                               ? properties.SampleCount
                               : PSDModelSampleCount(properties.ColorModel);
    layout.SampleBits = properties.SampleBits;
    layout.Floating = IsFloatingPSD(properties);
    // Rounds the row's bits up to whole bytes: width 10 at 1 bit gives (10 + 7) / 8 = 2 bytes, and
    // at 16 bits gives 20.
    layout.RowBytes = (layout.Width * layout.SampleBits + 7) / 8;
    layout.PackBits = properties.CompressionKind == ckPackBits;
    return layout;
}

namespace {

// Products and sums of non-negative sizes, held at the largest value
// instead of overflowing.
std::int64_t Mul(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? INT64_MAX : product;
}

std::int64_t Add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? INT64_MAX : sum;
}

}  // namespace

std::int64_t TPSDLayout::PlaneSize() const {
    return Mul(RowBytes, Height);
}

std::int64_t TPSDLayout::RowCountEntries() const {
    return Mul(Height, FileChannels);
}

std::int64_t TPSDLayout::MinimumDataBytes() const {
    const std::int64_t shownRows = Mul(Height, ShownChannels);
    if (PackBits) {
        // A packed run holds at most 128 bytes and takes at least 2 bytes, so RowBytes 300 needs
        // at least 2 * 3 = 6 bytes.
        const std::int64_t leastPackedRow = 2 * ((RowBytes + 127) / 128);
        // For Height 10, 3 file and 3 shown channels and RowBytes 300, the table takes 30 * 2 = 60
        // bytes and the rows 30 * 6 = 180, so 240 in all.
        return Add(Mul(RowCountEntries(), 2), Mul(shownRows, leastPackedRow));
    }
    if (Kind == lkPlanar) {
        // Raw planar data counts the plane of every file channel, not only the shown ones.
        return Mul(FileChannels, PlaneSize());
    }
    return Mul(shownRows, RowBytes);
}

bool IsReadablePSDLayout(const TPSDLayout& layout) {
    if (layout.Width <= 0 || layout.Height <= 0) {
        return false;
    }
    const std::int64_t bits = layout.SampleBits;
    switch (layout.Kind) {
        case TPSDLayout::lkSingleChannel:
            return layout.FileChannels >= 1 &&
                   (bits == 1 || bits == 8 || bits == 16 || (bits == 32 && layout.Floating));
        case TPSDLayout::lkPlanar:
            // Planes need at least as many file channels as the model shows, and 1-bit planes are
            // refused.
            return layout.FileChannels >= layout.ShownChannels &&
                   (bits == 8 || bits == 16 || (bits == 32 && layout.Floating));
        case TPSDLayout::lkNone:
            // Layouts without a reading pass, since no pixels are read for them.
            return true;
    }
    return false;
}

}  // namespace corvala
