#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace corvala {

// Old-style JPEG in TIFF often stores its blocks as bare entropy-coded scan
// data and keeps the tables in tags of their own. These build the marker
// segments that turn such a block into a JPEG stream libjpeg can read: a
// tables-only stream read once, and a frame and scan header put before every
// block (the block's data is then followed by an end-of-image marker).

// One table as stored in the file: 64 quantisation values in zigzag order,
// or a Huffman table's 16 code counts followed by its values.
using TJPEGTableBytes = std::vector<std::uint8_t>;
constexpr std::size_t JPEGQuantValues = 64;
constexpr std::size_t JPEGHuffmanCounts = 16;

// The number of values a Huffman table's 16 code counts announce.
std::size_t JPEGHuffmanValueCount(std::span<const std::uint8_t, JPEGHuffmanCounts> Counts);

// libjpeg keeps at most four tables of each kind and four components in a
// scan.
constexpr std::size_t MaxJPEGTables = 4;
constexpr std::size_t MaxJPEGScanComponents = 4;

// The tables-only stream (SOI, DQT, DHT, EOI) for the tables of the
// components, table i getting number i. Huffman tables whose counts claim
// more values than they hold, or more than 256, are refused: false.
bool BuildJPEGTablesStream(std::span<const TJPEGTableBytes> QuantTables,
                           std::span<const TJPEGTableBytes> DCTables,
                           std::span<const TJPEGTableBytes> ACTables,
                           std::vector<std::uint8_t>& Stream);

// What the frame and scan header say besides the block's size.
struct TJPEGScanLayout {
    std::uint32_t Components = 0;  // 1 to MaxJPEGScanComponents
    // Sampling factors of the first component; the others are 1 x 1.
    std::uint32_t HorizontalSampling = 1;
    std::uint32_t VerticalSampling = 1;
    // Table numbers of each component.
    std::array<std::uint8_t, MaxJPEGScanComponents> QuantTable{};
    std::array<std::uint8_t, MaxJPEGScanComponents> DCTable{};
    std::array<std::uint8_t, MaxJPEGScanComponents> ACTable{};
    std::uint32_t RestartInterval = 0;  // MCUs between restart markers; 0 = none
};

// SOI, SOF0 for a baseline frame of Width x Rows, DRI where there is a
// restart interval, and SOS. Sizes beyond 65535 cannot be stored: false.
bool BuildJPEGScanHeader(const TJPEGScanLayout& Layout, std::uint32_t Width, std::uint32_t Rows,
                         std::vector<std::uint8_t>& Header);

// The restart interval (DRI) among the marker segments of a JPEG stream
// before its first scan; 0 when there is none, or the stream ends or breaks
// off before it would be found.
std::uint32_t JPEGRestartInterval(std::span<const std::uint8_t> Stream);

}  // namespace corvala
