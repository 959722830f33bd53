#pragma once

#include <cstddef>
#include <cstdint>

namespace corvala {

// How a camera says its stored pixels must be turned to stand upright: the
// Orientation of an Exif block or of a TIFF directory (tag 274), 1 to 8.
//   1 as stored            2 mirrored left to right
//   3 turned half round    4 mirrored top to bottom
//   5 mirrored about the top-left to bottom-right diagonal
//   6 turned a quarter clockwise
//   7 mirrored about the other diagonal
//   8 turned a quarter anticlockwise
constexpr int kOrientationAsStored = 1;

inline bool ValidOrientation(int Orientation) {
    return Orientation >= 1 && Orientation <= 8;
}
// Orientations 5 to 8 turn a landscape picture into a portrait one.
inline bool OrientationSwapsAxes(int Orientation) {
    return Orientation >= 5 && Orientation <= 8;
}

// The Orientation in the first directory of a TIFF structure (header
// included) held in memory. Anything missing, damaged or out of range
// reads as 1: a picture is never refused for its orientation.
int ReadTIFFOrientation(const std::uint8_t* Data, std::size_t Size);

// The same for the payload of a JPEG APP1 segment: "Exif", two zero bytes,
// then a TIFF structure whose offsets count from its own start.
int ReadExifOrientation(const std::uint8_t* Data, std::size_t Size);

}  // namespace corvala
