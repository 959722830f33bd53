#include "imaging/formats/PNGFilters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace corvala {

std::uint8_t PredictPaeth(std::uint8_t Left, std::uint8_t Above, std::uint8_t UpperLeft) {
    const int p = int(Left) + int(Above) - int(UpperLeft);
    const int pa = std::abs(p - int(Left));
    const int pb = std::abs(p - int(Above));
    const int pc = std::abs(p - int(UpperLeft));
    if (pa <= pb && pa <= pc) {
        return Left;
    }
    return pb <= pc ? Above : UpperLeft;
}

void UnfilterRow(std::uint8_t FilterType, const std::uint8_t* Line, const std::uint8_t* Previous,
                 std::uint8_t* Target, std::int32_t Stride, std::int32_t Count) {
    if (Count <= 0) {
        return;
    }
    // The bytes before the first full pixel have no left neighbour.
    const std::int32_t lead = std::clamp(Stride, 0, Count);
    switch (FilterType) {
        case 1:  // Sub
            std::memmove(Target, Line, std::size_t(lead));
            for (std::int32_t i = lead; i < Count; ++i) {
                Target[i] = std::uint8_t(Line[i] + Target[i - Stride]);
            }
            return;
        case 2:  // Up
            for (std::int32_t i = 0; i < Count; ++i) {
                Target[i] = std::uint8_t(Line[i] + Previous[i]);
            }
            return;
        case 3:  // Average
            for (std::int32_t i = 0; i < lead; ++i) {
                Target[i] = std::uint8_t(Line[i] + Previous[i] / 2);
            }
            for (std::int32_t i = lead; i < Count; ++i) {
                Target[i] = std::uint8_t(Line[i] + (int(Target[i - Stride]) + Previous[i]) / 2);
            }
            return;
        case 4:  // Paeth
            for (std::int32_t i = 0; i < lead; ++i) {
                Target[i] = std::uint8_t(Line[i] + Previous[i]);
            }
            for (std::int32_t i = lead; i < Count; ++i) {
                Target[i] = std::uint8_t(
                    Line[i] + PredictPaeth(Target[i - Stride], Previous[i], Previous[i - Stride]));
            }
            return;
        default:  // None, and unknown types, which are taken as None
            if (Target != Line) {
                std::memmove(Target, Line, std::size_t(Count));
            }
            return;
    }
}

}  // namespace corvala
