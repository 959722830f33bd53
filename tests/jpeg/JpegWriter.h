#pragma once

#include <cstdint>
#include <vector>

namespace corvala::test {

// Encodes interleaved samples (1 = grey, 3 = RGB, 4 = CMYK with an Adobe
// marker) with libjpeg, for fixtures whose pixels the tests know.
std::vector<std::uint8_t> EncodeJpeg(const std::vector<std::uint8_t>& samples, int width,
                                     int height, int components, int quality = 95,
                                     bool progressive = false);

}  // namespace corvala::test
