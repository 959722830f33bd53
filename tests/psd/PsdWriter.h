#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvala::psdtest {

// PackBits as Photoshop writes it: runs of three or more equal bytes become
// replicate runs, everything else literal runs of up to 128 bytes.
std::vector<std::uint8_t> PackBitsEncode(const std::uint8_t* data, std::size_t size);

// A Photoshop document built field by field, so that tests can write any
// variant, including the ones no tool writes and broken ones.
struct PsdDocument {
    std::string signature = "8BPS";
    std::uint16_t version = 1;
    std::uint16_t channels = 3;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint16_t depth = 8;
    std::uint16_t mode = 3;
    std::vector<std::uint8_t> colorModeData;
    std::vector<std::uint8_t> resources;
    std::vector<std::uint8_t> layerInfo;
    std::uint16_t compression = 0;
    // One plane per channel: height rows of (width * depth + 7) / 8 bytes.
    std::vector<std::vector<std::uint8_t>> planes;
    // With compression 1: replaces the packed byte counts that Build works out.
    std::optional<std::vector<std::uint16_t>> rowCounts;

    std::size_t RowBytes() const { return (std::size_t(width) * depth + 7) / 8; }
    std::vector<std::uint8_t> Build() const;
};

}  // namespace corvala::psdtest
