#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/Bitmap.h"
#include "imaging/formats/PNGGraphic.h"

namespace corvala::pngtest {

using TBytes = std::vector<std::uint8_t>;

// Writes small PNG streams chunk by chunk, with correct CRCs unless asked
// otherwise.
class TPNGWriter {
  public:
    TPNGWriter();

    TPNGWriter& Chunk(const std::string& type, const TBytes& data);
    TPNGWriter& ChunkWithCrc(const std::string& type, const TBytes& data, std::uint32_t crc);
    TPNGWriter& Header(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                       std::uint8_t colorType, std::uint8_t interlace = 0,
                       std::uint8_t compression = 0);
    // Compresses the filtered rows into one zlib stream and stores it in
    // IDAT chunks of at most chunkSize bytes.
    TPNGWriter& ImageData(const TBytes& filteredRows, std::size_t chunkSize = 1 << 20);
    // Stores already compressed data in one IDAT chunk.
    TPNGWriter& RawImageData(const TBytes& zlibData) { return Chunk("IDAT", zlibData); }
    TPNGWriter& End() { return Chunk("IEND", {}); }

    const TBytes& Bytes() const { return bytes_; }

  private:
    TBytes bytes_;
};

TBytes Be16(std::uint16_t v);
TBytes Be32(std::uint32_t v);
TBytes Concat(std::initializer_list<TBytes> parts);
TBytes Zlib(const TBytes& data, int level = 9);
std::uint32_t Crc(const std::string& type, const TBytes& data);

// Non-interlaced rows, each given as its bytes; filter type None unless set.
TBytes Rows(const std::vector<TBytes>& rows, std::uint8_t filter = 0);

// Rows (filter type None) of an image whose sample c of pixel (x, y) is
// sample(x, y, c), packed at the bit depth; in Adam7 passes when interlaced.
TBytes EncodeRows(std::uint32_t width, std::uint32_t height, std::uint8_t depth, int channels,
                  const std::function<std::uint16_t(int x, int y, int c)>& sample,
                  bool interlaced = false);

// A complete PNG of one colour type with the given filtered rows.
TBytes SimplePNG(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                 std::uint8_t colorType, const TBytes& filteredRows,
                 const std::vector<std::pair<std::string, TBytes>>& beforeData = {},
                 std::uint8_t interlace = 0);

// Loads the bytes into the reader; returns the error text, empty on success.
std::string Load(TPNGGraphic& reader, const TBytes& bytes);

// The colour a pixel shows, whatever the bitmap's pixel format.
struct TRGBA {
    std::uint8_t R = 0, G = 0, B = 0, A = 255;
    friend bool operator==(const TRGBA&, const TRGBA&) = default;
};
TRGBA PixelAt(const TBitmap& bitmap, std::int32_t x, std::int32_t y);
// The stored index of a pixel of an indexed bitmap.
int IndexAt(const TBitmap& bitmap, std::int32_t x, std::int32_t y);

std::string ToString(const TRGBA& c);

}  // namespace corvala::pngtest
