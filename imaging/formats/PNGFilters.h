#pragma once

#include <cstdint>

#include "imaging/ColorManager.h"

namespace corvala {

// The Paeth predictor of PNG row filters: whichever of Left, Above and
// UpperLeft is closest to Left + Above - UpperLeft; ties favour Left, then
// Above.
std::uint8_t PredictPaeth(std::uint8_t Left, std::uint8_t Above, std::uint8_t UpperLeft);

// Undoes one PNG row filter on Count bytes. Line holds the filtered bytes,
// Previous the reconstructed row above (all zeros for a first row), Target
// receives the result and may be Line itself. Stride is the distance between
// a byte and its left neighbour. Filter types above 4 leave the bytes as they
// are.
void UnfilterRow(std::uint8_t FilterType, const std::uint8_t* Line, const std::uint8_t* Previous,
                 std::uint8_t* Target, std::int32_t Stride, std::int32_t Count);

// UnfilterRow into Row (not Line itself), and in the same pass each
// reconstructed pixel of Placement.SourceStep bytes placed into Pixels, the
// bitmap row, as the color manager's whole-row conversion places it: the
// same bytes as UnfilterRow followed by ConvertScanline. Count is a whole
// number of pixels.
void UnfilterAndPlaceRow(std::uint8_t FilterType, const std::uint8_t* Line,
                         const std::uint8_t* Previous, std::uint8_t* Row, std::int32_t Count,
                         const TPlainPlacement& Placement, std::uint8_t* Pixels);

}  // namespace corvala
