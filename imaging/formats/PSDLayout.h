#pragma once

#include <cstdint>

#include "imaging/ColorManager.h"

namespace corvala {

struct TImageProperties;

// How the pixels of a Photoshop document are read, worked out from its
// properties before anything is allocated. All sizes are 64-bit so that no
// header value can overflow them.
struct TPSDLayout {
    enum TKind : std::uint8_t {
        // Only the first channel is read, one row at a time (indexed, gray).
        lkSingleChannel,
        // One plane per channel, converted row by row (RGB, CMYK, Lab).
        lkPlanar,
        // Color modes without a reading: the bitmap stays blank.
        lkNone,
    };

    TKind Kind = lkNone;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    // Channels stored in the file.
    std::int64_t FileChannels = 0;
    // Channels whose samples reach the bitmap: 1, 3 or 4 (the sample count
    // for color modes without a reading).
    std::int64_t ShownChannels = 0;
    std::int64_t SampleBits = 0;
    // Bytes of one stored row of one channel: (width * depth + 7) div 8.
    std::int64_t RowBytes = 0;
    bool PackBits = false;
    // 32-bit samples: floating point, 0 to 1, brought to 8 bits before the
    // conversion as the TIFF reader brings them.
    bool Floating = false;

    // Sizes that cannot be represented come out as the largest value, which
    // no stream holds.
    std::int64_t PlaneSize() const;
    // Packed byte count table: one 16-bit entry per row of every channel.
    std::int64_t RowCountEntries() const;
    // The least number of image data bytes a complete document of this
    // layout holds: every shown row present (at best 2 packed bytes per
    // 128 bytes of row), raw planar data with all its channels.
    std::int64_t MinimumDataBytes() const;
};

// The arrangement of the composite's samples for a Photoshop color mode;
// cmUnknown for modes the reader does not show.
TColorModel PSDColorModel(std::uint16_t colorMode, std::uint16_t channelCount);

// Samples per pixel that the conversion sees for a color model: 1 for
// indexed and gray, 3 for RGB and Lab, 4 for RGB with extra channels and
// CMYK; 0 for models without a reading.
std::uint8_t PSDModelSampleCount(TColorModel model);

TPSDLayout MakePSDLayout(const TImageProperties& properties);

// 32-bit gray or RGB documents: their samples are floating point.
bool IsFloatingPSD(const TImageProperties& properties);

// Whether the reader can read the pixels of the layout at all: a size of
// at least one pixel, 1, 8, 16 or floating 32 bits for single channels, 8,
// 16 or floating 32 bits for planes, and as many channels as the color mode
// needs.
bool IsReadablePSDLayout(const TPSDLayout& layout);

}  // namespace corvala
