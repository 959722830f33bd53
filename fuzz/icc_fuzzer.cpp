// Hands arbitrary bytes to the colour stage as an embedded ICC profile, for
// every sample layout, and converts a row with whatever stage comes back: a
// damaged profile must be refused cleanly (no stage) and a usable one must
// convert within its buffers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/Bitmap.h"
#include "imaging/ColourProfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using corvala::TColourLayout;
    const std::vector<std::uint8_t> profile(data, data + size);
    std::array<std::uint8_t, 64> row{};
    for (std::size_t i = 0; i < row.size(); ++i) {
        row[i] = std::uint8_t(i * 37);
    }
    for (const TColourLayout layout : {TColourLayout::BGR, TColourLayout::BGRA, TColourLayout::Gray,
                                       TColourLayout::CMYK, TColourLayout::InvertedCMYK}) {
        if (const auto stage = corvala::ColourStageFor(profile, layout)) {
            std::array<std::uint8_t, 64> out{};
            stage->Convert(row.data(), out.data(), 12);  // 12 pixels of 4 bytes at most
        }
    }
    // A palette converted through the profile, as indexed pictures are.
    corvala::TBitmap bitmap;
    bitmap.SetPixelFormat(corvala::pf8bit);
    bitmap.SetSize(4, 1);
    corvala::ConvertBitmapToSRGB(bitmap, profile);
    return 0;
}
