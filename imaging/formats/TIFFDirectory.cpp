// Header, directory and tag reading of the TIFF reader.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/ExifOrientation.h"
#include "imaging/formats/TIFFGraphic.h"
#include "imaging/formats/TIFFTags.h"

namespace corvala {

// Values inside ValueField are taken from its low end up.
static_assert(std::endian::native == std::endian::little);

namespace {

// Version number of BigTIFF files (8-byte offsets and counts).
constexpr std::uint32_t BigTIFFVersion = 43;

constexpr std::uint16_t Swap16(std::uint16_t Value) {
    return std::uint16_t((Value >> 8) | (Value << 8));
}

// Reads exactly Size bytes or raises the stream's read error; the size is
// checked against the stream before anything is allocated by the caller.
void CheckInStream(TStream& Stream, std::int64_t Position, std::uint64_t Size) {
    // Throws EReadError unless the range Position to Position + Size lies inside the stream, and
    // reads nothing itself. Size is compared with the bytes left rather than added to Position, so
    // a huge Size cannot wrap round. For example, total 100, Position 90 and Size 20 throws
    // because 20 > 10.
    const std::int64_t total = Stream.Size();
    if (Position < 0 || Position > total || Size > std::uint64_t(total - Position)) {
        throw EReadError("Stream read error");
    }
}

// Maps the Compression tag's number to a decoder kind; 8 and 32946 both give ckDeflate, and any
// number not listed gives ckUnknown.
TCompressionKind CompressionKindFor(std::uint16_t Compression) {
    switch (Compression) {
        case 1:
            return ckNone;
        case 2:
            return ckFaxMH;
        case 3:
            return ckFax3;
        case 4:
            return ckFax4;
        case 5:
            return ckLZW;
        case 6:
            return ckOldJPEG;
        case 7:
            return ckJPEG;
        case 8:
            return ckDeflate;
        case 32946:
            return ckDeflate;
        case 32766:
            return ckNeXT;
        case 32771:
            return ckFaxMHWord;
        case 32773:
            return ckPackBits;
        case 32809:
            return ckThunderScan;
        case 32895:
            return ckIT8CTPad;
        case 32896:
            return ckIT8LW;
        case 32897:
            return ckIT8MP;
        case 32898:
            return ckIT8BL;
        case 32908:
            return ckPixarFilm;
        case 32909:
            return ckPixarLog;
        case 32947:
            return ckKodakDCS;
        case 34661:
            return ckJBIG;
        case 34925:
            return ckLZMA;
        case 50000:
            return ckZSTD;
        case 50001:
            return ckWebP;
        default:
            return ckUnknown;
    }
}

// Photometric 0 and 1 both give gray, and 2 picks RGBA only from four samples up: 3 samples give
// cmRGB, 4 give cmRGBA. Values not listed give cmUnknown.
TColorModel ColorModelFor(std::uint8_t Photometric, std::uint8_t SampleCount) {
    switch (Photometric) {
        case 0:
        case 1:
            return cmGray;
        case 2:
            return SampleCount < 4 ? cmRGB : cmRGBA;
        case 3:
            return cmIndexed;
        case 5:
            return cmCMYK;
        case 6:
            return cmYCbCr;
        case 8:
            return cmCIELab;
        default:
            return cmUnknown;
    }
}

}  // namespace

const char* TTIFFGraphic::FormatName() const {
    return kFormatNameTIFF;
}

// Turns a 16-bit value between file order and native little-endian order by swapping only for
// Motorola files; FileLong does the same for 32 bits.
std::uint16_t TTIFFGraphic::FileWord(std::uint16_t Value) const {
    return Motorola() ? Swap16(Value) : Value;
}

std::uint32_t TTIFFGraphic::FileLong(std::uint32_t Value) const {
    return Motorola() ? SwapLong(Value) : Value;
}

// Peeks at the header and puts the stream back where it was, so the caller's position is unchanged
// on every return path. The stream must hold more than 8 bytes past the current position.
bool TTIFFGraphic::RecognizesStream(TStream& Stream) {
    const std::int64_t start = Stream.Position();
    const std::int64_t available = Stream.Size() - start;
    if (available <= 8) {
        return false;
    }
    std::uint8_t header[8];
    Stream.ReadBuffer(header, 8);
    Stream.SetPosition(start);
    const bool intel = header[0] == 'I' && header[1] == 'I';
    const bool motorola = header[0] == 'M' && header[1] == 'M';
    if (!intel && !motorola) {
        return false;
    }
    // Decodes the 16-bit word at byte i of the header in the file's byte order: for Motorola the
    // first byte is the high one.
    const auto word = [&](int i) {
        return motorola ? std::uint16_t(header[i] << 8 | header[i + 1])
                        : std::uint16_t(header[i + 1] << 8 | header[i]);
    };
    if (word(2) == BigTIFFVersion) {
        // The 8-byte first-directory offset follows the offset size (8) and
        // a reserved 0.
        if (word(4) != 8 || word(6) != 0 || available <= 16) {
            return false;
        }
        std::uint8_t offset[8];
        // The position was restored at the start, so the first 8 bytes are read again only to move
        // past them to the 8-byte offset.
        Stream.ReadBuffer(header, 8);
        Stream.ReadBuffer(offset, 8);
        Stream.SetPosition(start);
        std::uint64_t firstDirectory = 0;
        for (int i = 0; i < 8; ++i) {
            firstDirectory |= std::uint64_t(offset[i]) << (motorola ? (7 - i) * 8 : i * 8);
        }
        // The first directory must start before the end of the bytes available from the start
        // position.
        return firstDirectory < std::uint64_t(available);
    }
    // Joins the two halves of the 32-bit offset in file order. Motorola puts the high word at byte
    // 4 and Intel at byte 6.
    const std::int32_t firstDirectory =
        std::int32_t(std::uint32_t(word(motorola ? 4 : 6)) << 16 | word(motorola ? 6 : 4));
    return word(2) == 42 && firstDirectory < available;
}

// Offset is relative to StreamBase. The first test keeps StreamBase + Offset within int64 before
// the range check and the read.
void TTIFFGraphic::ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Size) const {
    if (Offset > std::uint64_t(std::numeric_limits<std::int64_t>::max() - StreamBase)) {
        throw EReadError("Stream read error");
    }
    CheckInStream(*SourceStream, StreamBase + std::int64_t(Offset), Size);
    SourceStream->SetPosition(StreamBase + std::int64_t(Offset));
    SourceStream->ReadBuffer(Buffer, std::int64_t(Size));
}

// Builds an unsigned value from Size bytes (at most 8) in file order. For bytes 01 02 with Size 2,
// an Intel file gives 0x0201 and a Motorola file gives 0x0102.
std::uint64_t TTIFFGraphic::FileValue(const std::uint8_t* Bytes, unsigned Size) const {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < Size; ++i) {
        const unsigned shift = Motorola() ? (Size - 1 - i) * 8 : i * 8;
        value |= std::uint64_t(Bytes[i]) << shift;
    }
    return value;
}

// Fills FDirectoryEntries and FEntryData as parallel vectors, one element per entry. It then
// brings classic Motorola entries into native order and sorts both vectors by tag, which LocateTag
// needs.
void TTIFFGraphic::ReadDirectory(TStream& Stream, std::uint64_t Offset) {
    if (Offset > std::uint64_t(std::numeric_limits<std::int64_t>::max() - StreamBase)) {
        throw EReadError("Stream read error");
    }
    Stream.SetPosition(StreamBase + std::int64_t(Offset));
    const unsigned countSize = FBigTIFF ? 8 : 2;
    const unsigned entrySize = FBigTIFF ? 20 : 12;
    std::uint8_t countBytes[8] = {};
    Stream.ReadBuffer(countBytes, countSize);
    const std::uint64_t count = FileValue(countBytes, countSize);
    // Checked before multiplying: a BigTIFF count near 2^64 would wrap round
    // to a small size.
    if ((count > 0xFFFF && !FBigTIFF) || count > std::uint64_t(Stream.Size()) / entrySize) {
        throw EReadError("Stream read error");
    }
    // Checking the whole entry table against the stream before allocating means a large count in a
    // short file throws instead of reserving memory.
    CheckInStream(Stream, Stream.Position(), count * entrySize);
    std::vector<std::uint8_t> raw(std::size_t(count * entrySize));
    Stream.ReadBuffer(raw.data(), std::int64_t(raw.size()));
    FDirectoryEntries.assign(std::size_t(count), {});
    FEntryData.assign(std::size_t(count), {});
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* at = &raw[i * entrySize];
        TEntryData& data = FEntryData[i];
        // The field type sits after the 2-byte tag id in both classic and BigTIFF entries.
        const std::uint16_t type = std::uint16_t(FileValue(at + 2, 2));
        if (FBigTIFF) {
            data.Count = FileValue(at + 4, 8);
            std::memcpy(data.Inline.data(), at + 12, 8);
            data.Offset = FileValue(at + 12, 8);
        } else {
            data.Count = FileValue(at + 4, 4);
            std::memcpy(data.Inline.data(), at + 8, 4);
            data.Offset = FileValue(at + 8, 4);
        }
        // Compared by division: a BigTIFF count times the type's size can
        // wrap round 2^64 to a few bytes.
        const unsigned typeSize = tifftype::Size(type);
        // A value is inline when all its items fit in the 4- or 8-byte value field. In a classic
        // file, 2 Shorts give 2 <= 4/2 and are inline, while 3 Shorts are not. An unknown type
        // with size 0 is never inline.
        data.IsInline = typeSize != 0 && data.Count <= (FBigTIFF ? 8u : 4u) / typeSize;
        const std::uint64_t size = data.IsInline ? typeSize * data.Count : 0;
        if (!FBigTIFF) {
            // Classic entries keep their raw 12 bytes. On this little-endian host they are already
            // native for Intel files, and ConvertDirectory swaps them for Motorola files.
            std::memcpy(&FDirectoryEntries[i], at, 12);
            continue;
        }
        // The classic 12-byte view of a BigTIFF entry: counts and offsets
        // beyond 32 bits keep their low bits; the values themselves are read
        // through FEntryData.
        TDirectoryEntry& entry = FDirectoryEntries[i];
        // BigTIFF entries are built field by field through FileValue, so they are already native.
        // This is why ConvertDirectory is skipped for them.
        entry.TagId = std::uint16_t(FileValue(at, 2));
        entry.FieldType = type;
        entry.ValueCount = std::uint32_t(std::min<std::uint64_t>(data.Count, 0xFFFFFFFFu));
        entry.ValueField = std::uint32_t(data.Offset);
        // Small inline values are packed from the low end up, one item per typeSize bytes. Shorts
        // 1 and 2 become ValueField 0x00020001.
        if (data.IsInline && size <= 4) {
            entry.ValueField = 0;
            for (std::uint64_t k = 0; k < data.Count; ++k) {
                entry.ValueField |= std::uint32_t(FileValue(&data.Inline[k * typeSize], typeSize))
                                    << (k * typeSize * 8);
            }
        } else if (data.IsInline && data.Count == 1) {
            entry.ValueField = std::uint32_t(FileValue(data.Inline.data(), 8));
        }
    }
    if (Motorola() && !FBigTIFF) {
        ConvertDirectory();
    }
    SortDirectory();
}

// Swaps the fields of classic entries read from a Motorola file, in place. It must run only once
// per directory, because a second run would swap the fields back.
void TTIFFGraphic::ConvertDirectory() {
    for (TDirectoryEntry& entry : FDirectoryEntries) {
        entry.TagId = Swap16(entry.TagId);
        entry.FieldType = Swap16(entry.FieldType);
        entry.ValueCount = SwapLong(entry.ValueCount);
        const std::uint32_t typeSize = tifftype::Size(entry.FieldType);
        const std::uint64_t size = std::uint64_t(typeSize) * entry.ValueCount;
        // Offsets, and values of unknown type, are swapped as one 32-bit number. Single bytes need
        // no swap because each byte keeps its position.
        if (typeSize == 0 || size > 4) {
            entry.ValueField = SwapLong(entry.ValueField);
        } else if (typeSize == 2) {
            // Each 16-bit half is swapped on its own, so the item order is kept. File bytes 00 01
            // 00 02 read natively as 0x02000100 and become 0x00020001, the same packing that
            // BigTIFF entries get.
            const std::uint32_t v = entry.ValueField;
            entry.ValueField = std::uint32_t(Swap16(std::uint16_t(v))) |
                               std::uint32_t(Swap16(std::uint16_t(v >> 16))) << 16;
            // A single Short uses only the low half; the masking clears whatever padding followed
            // it.
            if (entry.ValueCount < 2) {
                entry.ValueField &= 0xFFFF;
            }
        } else if (typeSize == 4) {
            entry.ValueField = SwapLong(entry.ValueField);
        }
    }
}

// Sorts an index list instead of the entries themselves so that FEntryData can be permuted in
// exactly the same order. Because the sort is stable, entries with equal tag ids keep their file
// order, and LocateTag finds the first of them.
void TTIFFGraphic::SortDirectory() {
    std::vector<std::size_t> order(FDirectoryEntries.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return FDirectoryEntries[a].TagId < FDirectoryEntries[b].TagId;
    });
    std::vector<TDirectoryEntry> entries;
    std::vector<TEntryData> data;
    entries.reserve(order.size());
    for (std::size_t i : order) {
        entries.push_back(FDirectoryEntries[i]);
        // The data is carried along only while the two vectors are parallel; otherwise FEntryData
        // ends up empty.
        if (FEntryData.size() == FDirectoryEntries.size()) {
            data.push_back(FEntryData[i]);
        }
    }
    FDirectoryEntries = std::move(entries);
    FEntryData = std::move(data);
}

// Binary search over entries sorted by TagId. Index receives the insertion point even when the tag
// is absent.
bool TTIFFGraphic::LocateTag(std::uint32_t Tag, std::size_t& Index) const {
    const auto found = std::lower_bound(
        FDirectoryEntries.begin(), FDirectoryEntries.end(), Tag,
        [](const TDirectoryEntry& entry, std::uint32_t tag) { return entry.TagId < tag; });
    Index = std::size_t(found - FDirectoryEntries.begin());
    return found != FDirectoryEntries.end() && found->TagId == Tag;
}

std::uint32_t TTIFFGraphic::TagNumber(std::uint32_t Tag, std::uint32_t Default) const {
    std::uint32_t count = 0;
    return TagNumberAndCount(Tag, Default, count);
}

// Count is 0 for an absent tag. For a count other than 1, the raw ValueField comes back as it is:
// packed small values or the low 32 bits of an offset.
std::uint32_t TTIFFGraphic::TagNumberAndCount(std::uint32_t Tag, std::uint32_t Default,
                                              std::uint32_t& Count) const {
    std::size_t index = 0;
    Count = 0;
    if (!LocateTag(Tag, index)) {
        return Default;
    }
    const TDirectoryEntry& entry = FDirectoryEntries[index];
    Count = entry.ValueCount;
    if (entry.ValueCount != 1) {
        return entry.ValueField;
    }
    // Signed types are returned as their bit pattern without sign extension, so an SShort of -1
    // reads as 65535. Types not listed, such as rationals, give Default.
    switch (entry.FieldType) {
        case tifftype::Byte:
            return entry.ValueField & 0xFF;
        case tifftype::Short:
        case tifftype::SShort:
            return entry.ValueField & 0xFFFF;
        case tifftype::Long:
        case tifftype::SLong:
            return entry.ValueField;
        case tifftype::Long8:
        case tifftype::SLong8:
        case tifftype::Ifd8: {
            // Only values that fit in 32 bits are numbers here.
            const std::uint64_t value = FileValue(FEntryData[index].Inline.data(), 8);
            // A 64-bit value above 0xFFFFFFFF gives Default rather than a truncated number.
            return value > 0xFFFFFFFFu ? Default : std::uint32_t(value);
        }
        default:
            return Default;
    }
}

// Appends the decoded values of the entry at Index to whichever output vectors are given. It
// returns false without reading for an unknown type, zero count or missing entry data, and for a
// rational when Quotients is null. Rationals go only to Quotients; other types go to both vectors
// when both are given.
bool TTIFFGraphic::EntryValues(std::size_t Index, std::vector<std::uint64_t>* Numbers,
                               std::vector<double>* Quotients) const {
    const TDirectoryEntry& entry = FDirectoryEntries[Index];
    const std::uint32_t typeSize = tifftype::Size(entry.FieldType);
    const bool rational =
        entry.FieldType == tifftype::Rational || entry.FieldType == tifftype::SRational;
    if (typeSize == 0 || entry.ValueCount == 0 || (rational && Quotients == nullptr) ||
        Index >= FEntryData.size()) {
        return false;
    }
    const TEntryData& data = FEntryData[Index];
    // Keeps typeSize * Count within int64, so the byte size neither wraps nor turns negative as a
    // stream length.
    if (data.Count > std::uint64_t(std::numeric_limits<std::int64_t>::max()) / typeSize) {
        throw EReadError("Stream read error");
    }
    const std::uint64_t size = std::uint64_t(typeSize) * data.Count;
    std::vector<std::uint8_t> raw(0);
    const std::uint8_t* bytes = data.Inline.data();
    if (!data.IsInline) {
        if (size > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
            throw EReadError("Stream read error");
        }
        // Checked against the stream before anything is allocated.
        if (data.Offset > std::uint64_t(SourceStream->Size())) {
            throw EReadError("Stream read error");
        }
        CheckInStream(*SourceStream, StreamBase + std::int64_t(data.Offset), size);
        raw.resize(std::size_t(size));
        ReadAt(data.Offset, raw.data(), raw.size());
        bytes = raw.data();
    }
    for (std::uint64_t i = 0; i < data.Count; ++i) {
        const std::uint8_t* at = bytes + i * typeSize;
        if (rational) {
            // Each rational is two 4-byte numbers, numerator first. For example, 72 over 1 gives
            // 72.0, and a zero denominator gives NaN for the callers to treat as absent.
            const double numerator = double(FileValue(at, 4));
            const double denominator = double(FileValue(at + 4, 4));
            Quotients->push_back(denominator == 0 ? std::nan("") : numerator / denominator);
            continue;
        }
        const std::uint64_t value = FileValue(at, typeSize);
        if (Numbers != nullptr) {
            Numbers->push_back(value);
        }
        if (Quotients != nullptr) {
            Quotients->push_back(double(value));
        }
    }
    return true;
}

// Only single-valued entries of the listed types give a number. Integers go through TagNumber,
// rationals through EntryValues, and 64-bit types give Default.
float TTIFFGraphic::TagFloat(std::uint32_t Tag, float Default) const {
    std::size_t index = 0;
    if (!LocateTag(Tag, index) || FDirectoryEntries[index].ValueCount != 1) {
        return Default;
    }
    const TDirectoryEntry& entry = FDirectoryEntries[index];
    switch (entry.FieldType) {
        case tifftype::Byte:
        case tifftype::Short:
        case tifftype::SShort:
        case tifftype::Long:
        case tifftype::SLong:
            return float(TagNumber(Tag, 0));
        case tifftype::Rational:
        case tifftype::SRational: {
            // A value that is not in the stream, or divides by zero, is no
            // reason to refuse the picture: it reads as absent.
            std::vector<double> quotients;
            try {
                EntryValues(index, nullptr, &quotients);
            } catch (const EReadError&) {
                return Default;
            }
            return quotients.empty() || std::isnan(quotients[0]) ? Default : float(quotients[0]);
        }
        default:
            return Default;
    }
}

// Each value keeps only its low 32 bits, so a Long8 offset of 2^32 + 5 becomes 5.
TCardinalArray TTIFFGraphic::TagLongs(std::uint32_t Tag) const {
    TCardinalArray values;
    for (std::uint64_t value : TagLongs64(Tag)) {
        values.push_back(std::uint32_t(value));
    }
    return values;
}

// Empty when the tag is absent or its type cannot be read as integers; rationals fall in the
// second case because no Quotients vector is passed.
std::vector<std::uint64_t> TTIFFGraphic::TagLongs64(std::uint32_t Tag) const {
    std::vector<std::uint64_t> values;
    std::size_t index = 0;
    if (LocateTag(Tag, index)) {
        EntryValues(index, &values, nullptr);
    }
    return values;
}

// Byte-sized values stored at an offset are read in one block. Every other case goes through
// EntryValues and keeps the low 8 bits of each value.
TByteArray TTIFFGraphic::TagBytes(std::uint32_t Tag) const {
    TByteArray bytes;
    std::size_t index = 0;
    if (!LocateTag(Tag, index)) {
        return bytes;
    }
    const TDirectoryEntry& entry = FDirectoryEntries[index];
    const TEntryData& data = FEntryData[index];
    if (tifftype::Size(entry.FieldType) == 1 && !data.IsInline) {
        // Byte-sized values at an offset: one block.
        if (data.Count > std::uint64_t(std::numeric_limits<std::int32_t>::max())) {
            throw EReadError("Stream read error");
        }
        if (data.Offset > std::uint64_t(SourceStream->Size())) {
            throw EReadError("Stream read error");
        }
        CheckInStream(*SourceStream, StreamBase + std::int64_t(data.Offset), data.Count);
        bytes.resize(std::size_t(data.Count));
        ReadAt(data.Offset, bytes.data(), bytes.size());
        return bytes;
    }
    std::vector<std::uint64_t> values;
    EntryValues(index, &values, nullptr);
    bytes.reserve(values.size());
    for (std::uint64_t value : values) {
        bytes.push_back(std::uint8_t(value));
    }
    return bytes;
}

// Every value becomes a float, and a NaN from a zero denominator becomes 0.0f. A read error gives
// an empty array, not a partial one.
TFloatArray TTIFFGraphic::TagFloats(std::uint32_t Tag) const {
    TFloatArray floats;
    std::size_t index = 0;
    if (!LocateTag(Tag, index)) {
        return floats;
    }
    std::vector<double> quotients;
    try {
        EntryValues(index, nullptr, &quotients);
    } catch (const EReadError&) {
        return floats;
    }
    for (double value : quotients) {
        floats.push_back(std::isnan(value) ? 0.0f : float(value));
    }
    return floats;
}

// Resets the per-directory state, parses the header at StreamBase and walks the directory chain to
// ImageIndex. It returns false for a header it does not accept or a chain that ends early.
bool TTIFFGraphic::ReadImageDirectory(TStream& Stream, std::int32_t ImageIndex) {
    SourceStream = &Stream;
    FDirectoryEntries.clear();
    FEntryData.clear();
    FBigTIFF = false;

    std::uint8_t header[16] = {};
    Stream.SetPosition(StreamBase);
    Stream.ReadBuffer(header, 8);
    // The Motorola flag must be set before the first FileValue call, because FileValue picks the
    // byte order from it.
    Properties.Flags &= ~sfMotorola;
    if (header[0] == 'M' && header[1] == 'M') {
        Properties.Flags |= sfMotorola;
    }
    Properties.FormatVersion = std::uint32_t(FileValue(header + 2, 2));
    FBigTIFF = Properties.FormatVersion == BigTIFFVersion;
    if (FBigTIFF) {
        // BigTIFF: offset size 8, a reserved 0, then an 8-byte offset.
        Stream.ReadBuffer(header + 8, 8);
        if (FileValue(header + 4, 2) != 8 || FileValue(header + 6, 2) != 0) {
            return false;
        }
        FFirstDirectory = FileValue(header + 8, 8);
    } else {
        FFirstDirectory = FileValue(header + 4, 4);
    }
    // For BigTIFF this property keeps only the low 32 bits; the full offset stays in
    // FFirstDirectory.
    Properties.FirstDirectoryOffset = std::uint32_t(FFirstDirectory);
    if (Properties.FormatVersion != 42 && !FBigTIFF) {
        return false;
    }

    // Walk the chain to the wanted directory; a chain that comes back to a
    // directory already seen has no further images.
    std::uint64_t offset = FFirstDirectory;
    std::set<std::uint64_t> visited;
    const unsigned countSize = FBigTIFF ? 8 : 2;
    const unsigned entrySize = FBigTIFF ? 20 : 12;
    const unsigned offsetSize = FBigTIFF ? 8 : 4;
    // Each step skips one directory: read its count, jump over its entries and read the next
    // offset. ImageIndex 2 takes two steps from the first directory, and index 0 reads the first
    // directory with no step.
    for (; ImageIndex > 0; --ImageIndex) {
        // Each offset must be new and must lie inside the stream past StreamBase.
        if (!visited.insert(offset).second || offset > std::uint64_t(Stream.Size() - StreamBase)) {
            return false;
        }
        Stream.SetPosition(StreamBase + std::int64_t(offset));
        std::uint8_t bytes[8] = {};
        Stream.ReadBuffer(bytes, countSize);
        const std::uint64_t count = FileValue(bytes, countSize);
        // Bounding count by the stream size keeps count * entrySize from wrapping round in the
        // Seek.
        if (count > std::uint64_t(Stream.Size())) {
            return false;
        }
        Stream.Seek(std::int64_t(count * entrySize), TSeekOrigin::Current);
        Stream.ReadBuffer(bytes, offsetSize);
        offset = FileValue(bytes, offsetSize);
        // A next offset of 0 ends the chain, and a repeated offset would loop, so either one means
        // the wanted image does not exist.
        if (offset == 0 || visited.count(offset) != 0) {
            return false;
        }
    }
    ReadDirectory(Stream, offset);
    return true;
}

bool TTIFFGraphic::ReadProperties(TStream& Stream, std::int32_t ImageIndex) {
    TImageGraphic::ReadProperties(Stream, ImageIndex);
    // These defaults are set before the directory is read, so they hold even when reading fails or
    // the image is not YCbCr.
    FSampleFormat = 1;
    FChromaPositioning = 1;
    FChromaWeights.clear();
    if (!ReadImageDirectory(Stream, ImageIndex)) {
        return false;
    }

    Properties.ImageWidth = TagNumber(tifftag::ImageWidth, 0);
    Properties.ImageHeight = TagNumber(tifftag::ImageLength, 0);
    // A missing or zero width or height refuses the image.
    if (Properties.ImageWidth == 0 || Properties.ImageHeight == 0) {
        return false;
    }
    Properties.StripRowCounts = TagLongs(tifftag::RowsPerStrip);
    // An absent RowsPerStrip, or one whose first value is all ones, means one strip holding every
    // row.
    if (Properties.StripRowCounts.empty() || Properties.StripRowCounts[0] == 0xFFFFFFFFu) {
        Properties.StripRowCounts = {Properties.ImageHeight};
    }
    Properties.SampleCount = std::uint8_t(TagNumber(tifftag::SamplesPerPixel, 1));
    const TCardinalArray bits = TagLongs(tifftag::BitsPerSample);
    // Only the first BitsPerSample value is used; one is assumed when the tag is absent.
    Properties.SampleBits = bits.empty() ? 1 : std::uint8_t(bits[0]);
    Properties.TileSizeX = TagNumber(tifftag::TileWidth, 0);
    Properties.TileSizeY = TagNumber(tifftag::TileLength, 0);
    // The image counts as tiled only when both tile sizes are nonzero.
    if (Properties.TileSizeX > 0 && Properties.TileSizeY > 0) {
        Properties.Flags |= sfTiled;
    }
    const std::uint8_t photometric = std::uint8_t(TagNumber(tifftag::Photometric, 0));
    const TCardinalArray extraSamples = TagLongs(tifftag::ExtraSamples);
    // Alpha needs at least one extra sample and every ExtraSamples value at most 2.
    Properties.AlphaPresent =
        !extraSamples.empty() && std::all_of(extraSamples.begin(), extraSamples.end(),
                                             [](std::uint32_t v) { return v <= 2; });
    // For example, 8 bits times 3 samples gives 24 bits per pixel.
    Properties.PixelBits = std::uint8_t(Properties.SampleBits * Properties.SampleCount);
    Properties.CompressionKind =
        CompressionKindFor(std::uint16_t(TagNumber(tifftag::Compression, 0)));

    Properties.ColorModel = ColorModelFor(photometric, Properties.SampleCount);
    // Photometric 0 maps to gray like 1 and also sets the min-is-white flag.
    if (photometric == 0) {
        Properties.Flags |= sfMinIsWhite;
    }
    if (photometric == 6) {
        std::size_t index = 0;
        Properties.ChromaSubsampling = {2, 2};
        // Subsampling defaults to 2 by 2 and is replaced only by an entry with at least two
        // values.
        if (LocateTag(tifftag::YCbCrSubSampling, index)) {
            TByteArray subsampling = TagBytes(tifftag::YCbCrSubSampling);
            // Both values are needed; a shorter entry keeps the default.
            if (subsampling.size() >= 2) {
                Properties.ChromaSubsampling = std::move(subsampling);
            }
        }
        // An absent YCbCrPositioning gives 1. A present one with a count other than 1 gives its
        // raw ValueField.
        FChromaPositioning = LocateTag(tifftag::YCbCrPositioning, index)
                                 ? TagNumber(tifftag::YCbCrPositioning, 0)
                                 : 1;
        FChromaWeights = TagFloats(tifftag::YCbCrCoefficients);
        if (FChromaWeights.empty()) {
            FChromaWeights = {0.299f, 0.587f, 0.114f};
        }
        // ReferenceBlackWhite has no default and stays empty when the tag is absent.
        FReferenceBlackWhite = TagFloats(tifftag::ReferenceBlackWhite);
    }
    Properties.JpegColorHandling = 0;
    Properties.JpegTableHandling = 3;
    Properties.PlanarLayout = TagNumber(tifftag::PlanarConfiguration, 0);
    Properties.ResolutionX = TagFloat(tifftag::XResolution, 0);
    Properties.ResolutionY = TagFloat(tifftag::YResolution, 0);
    // Unit 3 (centimetres) is turned into per-inch by multiplying by 2.54, so 118.11 per cm
    // becomes about 300. An absent unit defaults to 2 and leaves the values unchanged.
    if (TagNumber(tifftag::ResolutionUnit, 2) == 3) {
        Properties.ResolutionX *= 2.54f;
        Properties.ResolutionY *= 2.54f;
    }
    Properties.PredictorKind = TagNumber(tifftag::Predictor, 0);
    const TCardinalArray formats = TagLongs(tifftag::SampleFormat);
    // Only the first SampleFormat value is kept, with 1 when absent.
    FSampleFormat = formats.empty() ? 1 : formats[0];
    if (TagNumber(tifftag::FillOrder, 1) == 2) {
        Properties.Flags |= sfLowBitFirst;
    }
    Properties.Orientation = std::uint8_t(OrientationTag());
    Properties.ColourProfile = ProfileTag();
    return true;
}

TByteArray TTIFFGraphic::ProfileTag() const {
    // A profile is a help, never a reason to refuse the picture: one that is
    // implausibly large or lies outside the file is left out.
    constexpr std::uint64_t kMaxProfileBytes = std::uint64_t(4) << 20;
    std::size_t index = 0;
    // Checks the full 64-bit count against 4 MiB before any read, so a larger profile is dropped
    // without touching the stream.
    if (!LocateTag(tifftag::ICCProfile, index) || FEntryData[index].Count > kMaxProfileBytes) {
        return {};
    }
    try {
        return TagBytes(tifftag::ICCProfile);
    } catch (const EStreamError&) {
        return {};
    }
}

int TTIFFGraphic::OrientationTag() const {
    std::uint32_t count = 0;
    const std::uint32_t value = TagNumberAndCount(tifftag::Orientation, 0, count);
    // Only a single value that ValidOrientation accepts counts; absent, multi-valued or invalid
    // tags give 0.
    return count == 1 && ValidOrientation(int(value)) ? int(value) : 0;
}

}  // namespace corvala
