#pragma once

#include <cstdint>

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

}  // namespace corvala
