#pragma once

#include <cstdint>
#include <functional>

namespace corvala {

class TBitmap;

// LibRaw's flip of a camera raw picture: bit 4 swaps rows and columns,
// then bit 2 turns it upside down and bit 1 mirrors it, as LibRaw's own
// output does (0 upright, 3 half round, 5 a quarter anticlockwise, 6 a
// quarter clockwise).
inline bool FlipSwapsAxes(int Flip) {
    return (Flip & 4) != 0;
}

// Gives the red, green and blue bytes of stored pixel (Row, Column).
using TRGBPixelSource =
    std::function<void(std::int32_t Row, std::int32_t Column, std::uint8_t* RGB)>;

// Fills a pf24bit bitmap, already sized to the flipped picture, from a
// stored picture of Width x Height pixels turned by Flip; OnRow is called
// after each output row.
void CopyFlipped(const TRGBPixelSource& Source, std::int32_t Width, std::int32_t Height, int Flip,
                 TBitmap& Target, const std::function<void()>& OnRow);

}  // namespace corvala
