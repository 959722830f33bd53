#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/ImageGraphic.h"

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

// Reader for Tagged Image File Format files (.tif, .tiff). Loads the first
// image: strips of interleaved samples, uncompressed or compressed with
// PackBits, LZW, deflate, CCITT modified Huffman, Group 3 or Group 4,
// JPEG or ThunderScan. Tiled images load as an empty bitmap.
class TTIFFGraphic : public TImageGraphic {
  public:
    bool RecognizesStream(TStream& Stream) override;
    bool ReadProperties(TStream& Stream, std::int32_t ImageIndex) override;
    const char* FormatName() const override;
    void ReadFromStream(TStream& Stream) override;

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
    TFloatArray TagFloats(std::uint32_t Tag) const;

  protected:
    // Big-endian entries to machine byte order; then order by tag.
    void ConvertDirectory();
    void SortDirectory();

  private:
    // Reads the entry count and entries at Offset (relative to StreamBase).
    void ReadDirectory(TStream& Stream, std::uint32_t Offset);
    bool Motorola() const { return (Properties.Flags & sfMotorola) != 0; }
    std::uint16_t FileWord(std::uint16_t Value) const;
    std::uint32_t FileLong(std::uint32_t Value) const;
    // Reads Size bytes at Offset into Buffer; raises the stream's read
    // error when they are not all in the stream.
    void ReadAt(std::uint32_t Offset, void* Buffer, std::size_t Size) const;
    // The values of an entry as 32-bit numbers (rationals as quotients when
    // Quotients is given); false when the entry reads as absent.
    bool EntryValues(const TDirectoryEntry& Entry, std::vector<std::uint32_t>* Numbers,
                     std::vector<double>* Quotients) const;

    // Loading (TIFFLoad.cpp).
    void SetUpColorManager();
    void LoadPalette(TStream& Stream);
    void ReadStrips(TStream& Stream, const TCardinalArray& Offsets,
                    const TCardinalArray& ByteCounts);
    void CreateDecoder();

    std::vector<TDirectoryEntry> FDirectoryEntries;
    std::vector<std::uint16_t> FColorMapValues;
    std::uint32_t FChromaPositioning = 1;
    TFloatArray FChromaWeights;
};

}  // namespace corvala
