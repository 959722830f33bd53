#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvala::psdtest {

// Shared by the tests and the benchmark, so it lives in this header.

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

namespace detail {

inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

inline void PutSection(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& section) {
    Put32(out, std::uint32_t(section.size()));
    out.insert(out.end(), section.begin(), section.end());
}

}  // namespace detail

inline std::vector<std::uint8_t> PackBitsEncode(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < size) {
        std::size_t run = 1;
        while (i + run < size && run < 128 && data[i + run] == data[i]) {
            ++run;
        }
        if (run >= 3) {
            out.push_back(std::uint8_t(257 - run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        // A literal run ends where a run of three equal bytes begins.
        std::size_t n = 0;
        while (i + n < size && n < 128) {
            if (i + n + 2 < size && data[i + n] == data[i + n + 1] &&
                data[i + n] == data[i + n + 2]) {
                break;
            }
            ++n;
        }
        out.push_back(std::uint8_t(n - 1));
        out.insert(out.end(), data + i, data + i + n);
        i += n;
    }
    return out;
}

inline std::vector<std::uint8_t> PsdDocument::Build() const {
    std::vector<std::uint8_t> out(signature.begin(), signature.end());
    detail::Put16(out, version);
    out.insert(out.end(), 6, 0);
    detail::Put16(out, channels);
    detail::Put32(out, height);
    detail::Put32(out, width);
    detail::Put16(out, depth);
    detail::Put16(out, mode);
    detail::PutSection(out, colorModeData);
    detail::PutSection(out, resources);
    detail::PutSection(out, layerInfo);
    detail::Put16(out, compression);
    const std::size_t rowBytes = RowBytes();
    if (compression != 1) {
        for (const auto& plane : planes) {
            out.insert(out.end(), plane.begin(), plane.end());
        }
        return out;
    }
    std::vector<std::uint16_t> counts;
    std::vector<std::uint8_t> packed;
    for (const auto& plane : planes) {
        for (std::size_t y = 0; y < height; ++y) {
            const std::size_t start = std::min(plane.size(), y * rowBytes);
            const std::size_t length = std::min(plane.size() - start, rowBytes);
            const auto row = PackBitsEncode(plane.data() + start, length);
            counts.push_back(std::uint16_t(row.size()));
            packed.insert(packed.end(), row.begin(), row.end());
        }
    }
    for (const std::uint16_t count : rowCounts ? *rowCounts : counts) {
        detail::Put16(out, count);
    }
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

}  // namespace corvala::psdtest
