#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/codecs/Decoder.h"
#include "imaging/codecs/JPEGScanFrame.h"

namespace corvala {

struct TImageProperties;

// JPEG-compressed TIFF strips (compression 7) through libjpeg. Tables shared
// by all strips (the JPEGTables tag, JpegTableData) are loaded once at
// BeginDecoding; each Decode checks one strip against the directory and
// writes its rows as blue, green, red bytes.
class TTIFFJPEGDecoder final : public TDecoder {
  public:
    // Properties stay owned by the reader and are read at every Decode
    // (RowCursor, StripRowCounts, RowBytes, ...).
    explicit TTIFFJPEGDecoder(TImageProperties& Properties);
    ~TTIFFJPEGDecoder() override;

    void BeginDecoding() override;
    void Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                std::int32_t OutputSize) override;
    void EndDecoding() override;

    // The size of the next block (a strip or a tile) and of one of its
    // output rows; without it a block is a strip of the whole image width.
    void SetBlockSize(std::uint32_t Width, std::uint32_t Rows, std::size_t RowBytes);
    // Every block is a complete JPEG stream of its own (old-style JPEG):
    // its colour space is the stream's, and a stream larger or smaller than
    // the block fills what they share.
    void SetWholeStream(bool On) { FWholeStream = On; }
    // Every block is bare scan data (old-style JPEG with its tables in tags,
    // which come as JpegTableData): a frame and scan header of the block's
    // size made from Layout goes before it, an end-of-image marker after.
    // Set before BeginDecoding, which adds the sampling of the subsampling tag.
    void SetBareScans(const TJPEGScanLayout& Layout);

    struct TState;

  private:
    void CheckStrip();
    void ReadRows(std::uint8_t* Output, std::int32_t OutputSize);
    void ReadWholeStreamRows(std::uint8_t* Output, std::int32_t OutputSize);
    void ChooseColorSpaces();
    // Width and rows of the block being decoded.
    std::uint32_t BlockWidth() const;
    std::uint32_t BlockRows() const;

    TImageProperties& FProperties;
    std::unique_ptr<TState> FState;
    std::uint16_t FHorizontalSubsampling = 1;
    std::uint16_t FVerticalSubsampling = 1;
    bool FBlockSizeSet = false;
    std::uint32_t FBlockWidth = 0;
    std::uint32_t FBlockRows = 0;
    std::size_t FRowBytes = 0;
    bool FWholeStream = false;
    bool FBareScans = false;
    TJPEGScanLayout FScanLayout;
    std::vector<std::uint8_t> FScanHeader;
};

}  // namespace corvala
