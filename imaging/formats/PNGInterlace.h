#pragma once

#include <array>
#include <cstdint>

namespace corvala {

// One pass of the Adam7 interlace method, with the mask that tells the color
// manager which pixels of each group of eight the pass supplies.
struct TAdam7Pass {
    std::int32_t StartRow;
    std::int32_t StartColumn;
    std::int32_t RowStep;
    std::int32_t ColumnStep;
    std::uint8_t Mask;
};

inline constexpr std::array<TAdam7Pass, 7> kAdam7Passes = {{
    {0, 0, 8, 8, 0x80},
    {0, 4, 8, 8, 0x08},
    {4, 0, 8, 4, 0x88},
    {0, 2, 4, 4, 0x22},
    {2, 0, 4, 2, 0xAA},
    {0, 1, 2, 2, 0x55},
    {1, 0, 2, 1, 0xFF},
}};

// Pixels of one image row that a pass supplies (0 when the pass has no
// column in an image of this width).
constexpr std::int64_t Adam7PassWidth(const TAdam7Pass& pass, std::int64_t width) {
    return width <= pass.StartColumn
               ? 0
               : (width + pass.ColumnStep - pass.StartColumn - 1) / pass.ColumnStep;
}

// Bytes of one stored PNG row of width pixels, the leading filter-type byte
// included. samplesPerPixel is the filter stride, halved for 16-bit samples
// (1 for depths below 8). Computed in 64 bits: callers refuse sizes that do
// not fit their buffers.
constexpr std::int64_t PNGRowSize(std::int64_t width, std::int32_t bitDepth,
                                  std::int32_t samplesPerPixel) {
    return ((width * bitDepth + 7) / 8) * samplesPerPixel + 1;
}

}  // namespace corvala
