#pragma once

#include <cstddef>
#include <cstdint>

namespace corvala {

// Undoes TIFF's horizontal differencing (Predictor 2) in place on one
// decoded row of RowBytes bytes: every sample after the first pixel's
// becomes the sum of itself and the same sample of the pixel before it.
// 8-, 16- and 32-bit samples are summed as whole samples in the file's byte
// order (BigEndian for "MM" files), with any number of samples per pixel;
// other sample sizes are summed byte by byte with a stride of 1, 3 or 4
// bytes. Nothing outside the row's bytes is touched.
void UndoHorizontalDifferencing(std::uint8_t* Row, std::size_t RowBytes,
                                std::uint32_t SamplesPerPixel, std::uint32_t BitsPerSample,
                                bool BigEndian);

}  // namespace corvala
