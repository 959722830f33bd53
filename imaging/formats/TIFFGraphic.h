#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/ImageGraphic.h"
#include "imaging/formats/TIFFSamples.h"

namespace corvala {

// One image file directory entry, in machine byte order once converted.
struct TDirectoryEntry {
    std::uint16_t TagId = 0;
    std::uint16_t FieldType = 0;
    std::uint32_t ValueCount = 0;
    // The values themselves when they fit in 4 bytes (left-justified, in
    // order), else the offset of the values.
    std::uint32_t ValueField = 0;
};
static_assert(sizeof(TDirectoryEntry) == 12);

class TTIFFJPEGDecoder;
struct TJPEGScanLayout;

// New- or old-style JPEG: libjpeg decodes the blocks (and upsamples chroma).
inline bool IsJPEGCompression(TCompressionKind Kind) {
    return Kind == ckJPEG || Kind == ckOldJPEG;
}

// How the stored samples of a TIFF image reach the color manager.
struct TTIFFSamplePlan {
    TSampleCoding Coding;
    std::uint32_t StoredSamples = 1;  // samples per pixel in the file
    std::uint32_t PlaneCount = 1;     // 1, or StoredSamples for planar data
    // Rows go to the color manager as they are stored; otherwise every row
    // is first turned into 8-bit samples of OutSamples per pixel.
    bool PassThrough = true;
    std::uint32_t ColorSamples = 1;  // samples of the color model
    std::int32_t AlphaSample = -1;   // stored index of the alpha kept, or -1
    bool AssociatedAlpha = false;    // colors are premultiplied by alpha
    bool ExpandGray = false;         // gray written as red = green = blue
    bool InvertGray = false;         // that gray is min-is-white
    std::uint32_t TopBitsMask = 0;   // samples taken as their top 8 bits
    TColorModel Model = cmUnknown;   // source model of the converted rows
    std::uint32_t OutSamples = 1;
    bool DrawAlpha = false;  // the bitmap keeps a real alpha channel
    // Palette indices wider than a bitmap palette holds are looked up in the
    // color map and drawn as RGB.
    bool PaletteToRGB = false;
};

// Reader for Tagged Image File Format files (.tif, .tiff), classic and
// BigTIFF. Loads the first image: strips or tiles, interleaved or planar
// samples of 1 to 64 bits (unsigned, signed or floating point), uncompressed
// or compressed with PackBits, LZW, deflate, ZSTD, LZMA, WebP, CCITT modified
// Huffman, Group 3 or Group 4, JPEG (new style, and old style where a JPEG
// stream is stored, whole or over JPEGInterchangeFormat and the strips, or
// the tables lie in tags) or ThunderScan.
class TTIFFGraphic : public TImageGraphic {
  public:
    bool RecognizesStream(TStream& Stream) override;
    bool ReadProperties(TStream& Stream, std::int32_t ImageIndex) override;
    const char* FormatName() const override;
    void ReadFromStream(TStream& Stream) override;

    // Reads the header and directory number ImageIndex (0 = first) into
    // DirectoryEntries, taking no image property from it: Exif blocks hold
    // such directories without an image. False when there is no such
    // directory; a directory that ends early raises the stream's read error.
    bool ReadImageDirectory(TStream& Stream, std::int32_t ImageIndex);

    // Directory of the image last examined, sorted by tag.
    const std::vector<TDirectoryEntry>& DirectoryEntries() const { return FDirectoryEntries; }
    // Raw ColorMap values of the last indexed load: red, green, blue planes
    // as stored in the file, each a third of the values (at most 65536).
    const std::vector<std::uint16_t>& ColorMapValues() const { return FColorMapValues; }
    std::uint32_t ChromaPositioning() const { return FChromaPositioning; }
    const TFloatArray& ChromaWeights() const { return FChromaWeights; }

    // Tag look-ups on DirectoryEntries. Values stored at an offset are read
    // from the stream of the last ReadProperties. Entries of a type the
    // reader does not know (0, FLOAT, DOUBLE, above 12) read as absent.
    bool LocateTag(std::uint32_t Tag, std::size_t& Index) const;
    std::uint32_t TagNumber(std::uint32_t Tag, std::uint32_t Default) const;
    std::uint32_t TagNumberAndCount(std::uint32_t Tag, std::uint32_t Default,
                                    std::uint32_t& Count) const;
    float TagFloat(std::uint32_t Tag, float Default) const;
    TCardinalArray TagLongs(std::uint32_t Tag) const;
    TByteArray TagBytes(std::uint32_t Tag) const;
    // The embedded ICC profile; empty when there is none or it is unusable.
    TByteArray ProfileTag() const;
    TFloatArray TagFloats(std::uint32_t Tag) const;
    // The directory's Orientation (tag 274), 1 to 8; 0 when it is absent, not
    // a single number, or out of range.
    int OrientationTag() const;
    // TagLongs with 64-bit values (BigTIFF offsets and counts).
    std::vector<std::uint64_t> TagLongs64(std::uint32_t Tag) const;

    // The file is a BigTIFF (version 43) file.
    bool IsBigTIFF() const { return FBigTIFF; }
    // SampleFormat of the image last examined (1 when absent).
    std::uint32_t SampleFormat() const { return FSampleFormat; }

  protected:
    // Big-endian entries to machine byte order; then order by tag.
    void ConvertDirectory();
    void SortDirectory();

  private:
    // Where the values of an entry lie, for classic and BigTIFF entries
    // alike: the value field's raw bytes (file order) or their offset.
    struct TEntryData {
        std::uint64_t Count = 0;
        std::uint64_t Offset = 0;
        std::array<std::uint8_t, 8> Inline{};
        bool IsInline = false;
    };

    // Reads the entry count and entries at Offset (relative to StreamBase).
    void ReadDirectory(TStream& Stream, std::uint64_t Offset);
    bool Motorola() const { return (Properties.Flags & sfMotorola) != 0; }
    std::uint16_t FileWord(std::uint16_t Value) const;
    std::uint32_t FileLong(std::uint32_t Value) const;
    // An unsigned number of Size bytes in the file's byte order.
    std::uint64_t FileValue(const std::uint8_t* Bytes, unsigned Size) const;
    // Reads Size bytes at Offset into Buffer; raises the stream's read
    // error when they are not all in the stream.
    void ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Size) const;
    // The values of entry Index as numbers (rationals as quotients when
    // Quotients is given); false when the entry reads as absent.
    bool EntryValues(std::size_t Index, std::vector<std::uint64_t>* Numbers,
                     std::vector<double>* Quotients) const;

    // Loading (TIFFLoad.cpp, TIFFBlocks.cpp).
    void PlanSamples();
    void SetUpColorManager();
    void LoadPalette(TStream& Stream);
    // Reads the ColorMap into ColorMapValues; the number of colors.
    std::size_t ReadColorMap();
    void CreateDecoder();
    void ReadBlocks(TStream& Stream);
    // Turns the row at RowStart of every plane of Band into 8-bit samples of
    // the plan's output layout in Out.
    // Wide holds the 16-bit levels of premultiplied samples wider than 8 bits.
    void ComposeRow(const std::vector<std::vector<std::uint8_t>>& Band, std::size_t RowStart,
                    std::size_t RowBytes, const TSampleCoding& Coding,
                    std::vector<std::uint8_t>& Unpacked, std::vector<std::uint16_t>& Wide,
                    std::vector<std::uint8_t>& Out) const;
    // Old-style JPEG: whether a complete JPEG stream starts at Offset, and
    // where the file's stream lies (JPEGInterchangeFormat, or the strips).
    bool StartsJPEGStream(std::uint64_t Offset) const;
    bool LocateWholeJPEGStream();
    // Old-style JPEG whose blocks are bare scan data: reads the tables from
    // their tags into JpegTableData and fills Layout; false when the file is
    // not of that kind or cannot be read as such.
    bool ReadOldJPEGTables(TJPEGScanLayout& Layout);

    std::vector<TDirectoryEntry> FDirectoryEntries;
    std::vector<TEntryData> FEntryData;
    bool FBigTIFF = false;
    std::uint64_t FFirstDirectory = 0;
    std::uint32_t FSampleFormat = 1;
    TTIFFSamplePlan FPlan;
    // The JPEG decoder of the current load, when there is one (owned by
    // Decoder); it is told the size of every block.
    TTIFFJPEGDecoder* FJPEG = nullptr;
    // The parts of the complete stream of an old-style JPEG file, put
    // together as libtiff puts them: the JPEGInterchangeFormat bytes, then
    // the strips, a restart marker between strips when the stream has a
    // restart interval.
    struct TStreamPiece {
        std::uint64_t Offset = 0;
        std::uint64_t Size = 0;
        bool Strip = false;
    };
    std::vector<TStreamPiece> FWholeStreamPieces;
    // Reads and joins the pieces; at most Limit bytes.
    std::vector<std::uint8_t> ReadWholeJPEGStream(std::uint64_t Limit) const;
    // The old-style JPEG blocks are bare scan data, decoded block by block.
    bool FBareJPEGScans = false;
    std::vector<std::uint16_t> FColorMapValues;
    std::uint32_t FChromaPositioning = 1;
    TFloatArray FChromaWeights;
    TFloatArray FReferenceBlackWhite;
};

}  // namespace corvala
