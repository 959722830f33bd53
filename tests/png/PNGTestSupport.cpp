/*
 * Builds PNG byte streams by hand for the tests and reads decoded bitmaps back as colours.
 * TPNGWriter keeps one growing byte vector: the constructor writes the signature, and each chained
 * call (Header, ImageData, RawImageData, End) appends a chunk through Chunk and ChunkWithCrc.
 * EncodeRows and Rows produce the filtered scanlines that ImageData compresses with Zlib, and
 * SimplePNG strings these calls together in file order. After TPNGGraphic has read a stream, Load
 * reports its error text, and PixelAt and IndexAt turn the bitmap, whatever its pixel format, into
 * comparable values.
 */
#include "PNGTestSupport.h"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>

#include "framework/Exceptions.h"
#include "framework/Stream.h"

namespace corvala::pngtest {

TBytes Be16(std::uint16_t v) {
    return {std::uint8_t(v >> 8), std::uint8_t(v)};
}

// Big-endian, as PNG stores every multi-byte integer: Be32(0x01020304) gives {1, 2, 3, 4}.
TBytes Be32(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

// Joins the parts in argument order; an empty list gives an empty vector.
TBytes Concat(std::initializer_list<TBytes> parts) {
    TBytes out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

TBytes Zlib(const TBytes& data, int level) {
    // compressBound gives the worst-case output size, so the buffer never runs short; it is then
    // shrunk to the size compress2 reports.
    uLongf size = compressBound(uLong(data.size()));
    TBytes out(size);
    if (compress2(out.data(), &size, data.data(), uLong(data.size()), level) != Z_OK) {
        throw std::runtime_error("compress failed");
    }
    out.resize(size);
    return out;
}

// Per PNG, the CRC covers the four type bytes and the data but not the length; only the first four
// characters of type are read, so type needs at least four.
std::uint32_t Crc(const std::string& type, const TBytes& data) {
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
    if (!data.empty()) {
        crc = crc32(crc, data.data(), uInt(data.size()));
    }
    return std::uint32_t(crc);
}

// Every stream starts with the eight-byte PNG signature, so chunks are appended after it.
TPNGWriter::TPNGWriter() : bytes_{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A} {}

// Stores the given CRC as it is, so a test can write a wrong one; the length field is always the
// real data size.
TPNGWriter& TPNGWriter::ChunkWithCrc(const std::string& type, const TBytes& data,
                                     std::uint32_t crc) {
    const TBytes length = Be32(std::uint32_t(data.size()));
    bytes_.insert(bytes_.end(), length.begin(), length.end());
    bytes_.insert(bytes_.end(), type.begin(), type.begin() + 4);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    const TBytes c = Be32(crc);
    bytes_.insert(bytes_.end(), c.begin(), c.end());
    return *this;
}

TPNGWriter& TPNGWriter::Chunk(const std::string& type, const TBytes& data) {
    return ChunkWithCrc(type, data, Crc(type, data));
}

// IHDR fields in PNG order: width, height, depth, colour type, compression, filter method (always
// 0), interlace; that is why compression is written before interlace though it is the last
// parameter.
TPNGWriter& TPNGWriter::Header(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                               std::uint8_t colorType, std::uint8_t interlace,
                               std::uint8_t compression) {
    return Chunk("IHDR", Concat({Be32(width), Be32(height),
                                 TBytes{depth, colorType, compression, 0, interlace}}));
}

// One zlib stream spread over consecutive IDAT chunks: 2500 compressed bytes with chunkSize 1000
// give chunks of 1000, 1000 and 500 bytes.
TPNGWriter& TPNGWriter::ImageData(const TBytes& filteredRows, std::size_t chunkSize) {
    const TBytes z = Zlib(filteredRows);
    for (std::size_t pos = 0; pos < z.size(); pos += chunkSize) {
        const std::size_t n = std::min(chunkSize, z.size() - pos);
        Chunk("IDAT", TBytes(z.begin() + std::ptrdiff_t(pos), z.begin() + std::ptrdiff_t(pos + n)));
    }
    return *this;
}

// Each row is prefixed by the same filter-type byte, so the row bytes must already be filtered
// that way.
TBytes Rows(const std::vector<TBytes>& rows, std::uint8_t filter) {
    TBytes out;
    for (const auto& r : rows) {
        out.push_back(filter);
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

namespace {

// Packs samples most significant bit first, each masked to depth bits; depth 2 with samples 3, 1,
// 2 builds 0xC0, then 0xD0, then 0xD8.
TBytes PackRow(const std::vector<std::uint16_t>& samples, std::uint8_t depth) {
    TBytes row;
    if (depth == 16) {
        for (const auto v : samples) {
            row.push_back(std::uint8_t(v >> 8));
            row.push_back(std::uint8_t(v));
        }
        return row;
    }
    int bits = 0;
    std::uint8_t acc = 0;
    for (const auto v : samples) {
        acc = std::uint8_t(acc | ((v & ((1 << depth) - 1)) << (8 - depth - bits)));
        bits += depth;
        if (bits == 8) {
            row.push_back(acc);
            acc = 0;
            bits = 0;
        }
    }
    // A partial last byte is kept with its low bits zero, so every row starts on a fresh byte.
    if (bits > 0) {
        row.push_back(acc);
    }
    return row;
}

}  // namespace

TBytes EncodeRows(std::uint32_t width, std::uint32_t height, std::uint8_t depth, int channels,
                  const std::function<std::uint16_t(int x, int y, int c)>& sample,
                  bool interlaced) {
    struct Pass {
        int row0, col0, rowStep, colStep;
    };
    // Adam7 passes as (first row, first column, row step, column step); without interlacing one
    // pass covers every pixel.
    const std::vector<Pass> passes =
        interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                       {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}}
                   : std::vector<Pass>{{0, 0, 1, 1}};
    TBytes out;
    for (const auto& p : passes) {
        // A pass starting beyond the last column has no pixels and writes no rows: width 1 skips
        // the passes starting at columns 4, 2 and 1. Passes starting below the last row write none
        // through the loop condition.
        if (std::uint32_t(p.col0) >= width) {
            continue;
        }
        for (int y = p.row0; y < int(height); y += p.rowStep) {
            std::vector<std::uint16_t> samples;
            for (int x = p.col0; x < int(width); x += p.colStep) {
                for (int c = 0; c < channels; ++c) {
                    samples.push_back(sample(x, y, c));
                }
            }
            out.push_back(0);
            const TBytes row = PackRow(samples, depth);
            out.insert(out.end(), row.begin(), row.end());
        }
    }
    return out;
}

TBytes SimplePNG(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                 std::uint8_t colorType, const TBytes& filteredRows,
                 const std::vector<std::pair<std::string, TBytes>>& beforeData,
                 std::uint8_t interlace) {
    TPNGWriter w;
    w.Header(width, height, depth, colorType, interlace);
    for (const auto& [type, data] : beforeData) {
        w.Chunk(type, data);
    }
    return w.ImageData(filteredRows).End().Bytes();
}

// Only Corvala's Exception becomes text; any other exception reaches the test.
std::string Load(TPNGGraphic& reader, const TBytes& bytes) {
    TMemoryStream stream(bytes);
    try {
        reader.LoadFromStream(stream);
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

// 1-bit pixels read most significant bit first (x = 5 is bit 2 of byte 0); at 4 bits an even x is
// the high nibble. Non-indexed formats give -1.
int IndexAt(const TBitmap& bitmap, std::int32_t x, std::int32_t y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    switch (bitmap.PixelFormat()) {
        case pf1bit:
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case pf4bit:
            return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
        case pf8bit:
            return row[x];
        default:
            return -1;
    }
}

TRGBA PixelAt(const TBitmap& bitmap, std::int32_t x, std::int32_t y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    switch (bitmap.PixelFormat()) {
        case pf1bit:
        case pf4bit:
        case pf8bit: {
            const auto index = std::size_t(IndexAt(bitmap, x, y));
            // A stored index beyond the palette fails the test instead of reading past it.
            if (index >= bitmap.Palette().size()) {
                throw std::runtime_error("pixel index beyond the palette");
            }
            const TPaletteEntry& e = bitmap.Palette()[index];
            return {e.peRed, e.peGreen, e.peBlue, 255};
        }
        case pf24bit:
            // 24-bit rows store blue, green, red; 32-bit rows add a fourth byte, used as alpha
            // only when the bitmap has alpha.
            return {row[3 * x + 2], row[3 * x + 1], row[3 * x], 255};
        case pf32bit:
        case pfDevice:
            return {row[4 * x + 2], row[4 * x + 1], row[4 * x],
                    bitmap.HasAlpha() ? row[4 * x + 3] : std::uint8_t(255)};
        default:
            throw std::runtime_error("pixel format not handled");
    }
}

std::string ToString(const TRGBA& c) {
    // The longest text, "(255, 255, 255, 255)", takes 20 characters, well inside the buffer.
    char text[40];
    std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", c.R, c.G, c.B, c.A);
    return text;
}

}  // namespace corvala::pngtest
