#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace corvala {

// Where a smaller picture lies inside a JPEG file, in bytes from its start.
struct TByteRange {
    std::size_t Offset = 0;
    std::size_t Length = 0;
};

// The Exif thumbnail of a JPEG file: the JPEG that the second directory
// (IFD1) of the first APP1 "Exif" segment points at. Nothing when there is
// none, or when any offset or length leads outside the segment.
std::optional<TByteRange> FindExifThumbnail(const std::uint8_t* file, std::size_t size);

// The large preview of a camera's Multi-Picture index (APP2 "MPF"): the
// first image after the main one that the index calls a large thumbnail
// (VGA or full-HD class) stored as JPEG. Nothing when there is none, or
// when the index leads outside the file. Other second images (gain maps,
// the other eye of a stereo pair) are not previews.
std::optional<TByteRange> FindMpfPreview(const std::uint8_t* file, std::size_t size);

}  // namespace corvala
