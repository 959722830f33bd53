#pragma once

#include <cstdint>
#include <vector>

namespace corvala::testing {

// Adds an embedded preview to a little-endian DNG whose first directory is
// the raw picture (as tinydng's colorchart.dng): a new first directory
// holding the JPEG stream, of Width x Height, with the raw directory as
// its sub-directory, as cameras write them. Orientation (1 to 8) goes into
// both directories.
std::vector<std::uint8_t> AddDNGPreview(std::vector<std::uint8_t> Dng,
                                        const std::vector<std::uint8_t>& Jpeg, std::uint32_t Width,
                                        std::uint32_t Height, std::uint16_t Orientation);

}  // namespace corvala::testing
