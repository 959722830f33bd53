/*
 * Walks the marker segments of an in-memory JPEG file to find its Exif (APP1) or MPF (APP2) block,
 * then reads that block as a TIFF structure through TTiffView to locate an embedded JPEG preview.
 * FindSegment finds the block, TTiffView::ReadHeader fixes the byte order that every later U16 and
 * U32 read uses, and Find, Number and NextDirectory walk its directories. JpegAt accepts a range
 * only if it fits inside its bounds and begins with the JPEG start marker. Results are byte ranges
 * into the caller's buffer; nothing is copied, and any failed or out-of-bounds read gives nothing.
 */
#include "framework/JPEGPreviews.h"

#include <cstring>

namespace corvala {

namespace {

// A TIFF structure held in memory (an Exif or MPF block); every read is
// checked against its end.
class TTiffView {
  public:
    TTiffView(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Reads the byte order; false when the header is not a TIFF one.
    bool ReadHeader() {
        // Eight bytes hold the two-byte byte order, the magic 42 and the offset of the first
        // directory.
        if (size_ < 8) {
            return false;
        }
        if (data_[0] == 'I' && data_[1] == 'I') {
            little_ = true;
        } else if (data_[0] != 'M' || data_[1] != 'M') {
            return false;
        }
        std::uint32_t magic = 0;
        // The magic is read in the order just chosen: "II" followed by 0x2A 0x00 gives 42.
        return U16(2, magic) && magic == 42;
    }
    std::size_t Size() const { return size_; }

    bool U16(std::uint64_t offset, std::uint32_t& value) const {
        // Offsets are 64-bit, so offsets read from 32-bit fields cannot wrap when 2 or 4 is added.
        if (offset + 2 > size_) {
            return false;
        }
        const std::uint8_t* p = data_ + offset;
        value = little_ ? std::uint32_t(p[0] | p[1] << 8) : std::uint32_t(p[0] << 8 | p[1]);
        return true;
    }
    bool U32(std::uint64_t offset, std::uint32_t& value) const {
        if (offset + 4 > size_) {
            return false;
        }
        const std::uint8_t* p = data_ + offset;
        value = little_ ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                              std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24
                        : std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                              std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
        return true;
    }

    // A directory entry found by tag: its type, count and the offset of its
    // value field (the value itself when it fits in four bytes).
    struct TEntry {
        std::uint32_t Type = 0;
        std::uint32_t Count = 0;
        std::uint64_t ValueField = 0;
    };
    std::optional<TEntry> Find(std::uint64_t directory, std::uint32_t tag) const {
        std::uint32_t count = 0;
        // A directory is a two-byte count and then 12-byte entries; the whole table must fit
        // before any entry is read, e.g. 3 entries at offset 8 need 8 + 2 + 36 = 46 bytes.
        if (!U16(directory, count) || directory + 2 + std::uint64_t(count) * 12 > size_) {
            return std::nullopt;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t entry = directory + 2 + std::uint64_t(i) * 12;
            std::uint32_t entryTag = 0;
            TEntry found;
            // An entry whose tag matches but whose type or count cannot be read is passed over,
            // and the scan goes on.
            if (U16(entry, entryTag) && entryTag == tag && U16(entry + 2, found.Type) &&
                U32(entry + 4, found.Count)) {
                found.ValueField = entry + 8;
                return found;
            }
        }
        return std::nullopt;
    }
    // A LONG (or SHORT) of one value.
    bool Number(std::uint64_t directory, std::uint32_t tag, std::uint32_t& value) const {
        const std::optional<TEntry> entry = Find(directory, tag);
        if (!entry || entry->Count != 1) {
            return false;
        }
        // Type 4 is LONG and type 3 is SHORT; a lone SHORT sits in the first two bytes of the
        // value field, so it is read there in either byte order.
        if (entry->Type == 4) {
            return U32(entry->ValueField, value);
        }
        return entry->Type == 3 && U16(entry->ValueField, value);
    }
    // The offset of the directory after this one; 0 when none.
    std::uint32_t NextDirectory(std::uint64_t directory) const {
        std::uint32_t count = 0;
        std::uint32_t next = 0;
        // The next-directory offset follows the last entry; a failed read also gives 0, so callers
        // treat it as no further directory.
        if (!U16(directory, count) || !U32(directory + 2 + std::uint64_t(count) * 12, next)) {
            return 0;
        }
        return next;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    bool little_ = false;
};

constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp2 = 0xE2;

// The payload of the first segment before the scan with this marker whose
// payload starts with signature; nothing when the segments end first or
// are malformed.
std::optional<TByteRange> FindSegment(const std::uint8_t* file, std::size_t size,
                                      std::uint8_t marker, const char* signature,
                                      std::size_t signatureLength) {
    // Anything not starting with the start-of-image marker 0xFF 0xD8 is rejected.
    if (size < 4 || file[0] != 0xFF || file[1] != 0xD8) {
        return std::nullopt;
    }
    std::size_t pos = 2;
    while (pos + 4 <= size) {
        if (file[pos] != 0xFF) {
            return std::nullopt;
        }
        const std::uint8_t kind = file[pos + 1];
        // A second 0xFF is fill: advancing one byte lets the next pass read it as the start of the
        // marker.
        if (kind == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (kind == 0xDA || kind == 0xD9) {  // scan or end: no more headers
            return std::nullopt;
        }
        // Restart markers 0xD0 to 0xD7 and TEM (0x01) carry no length field.
        if ((kind >= 0xD0 && kind <= 0xD7) || kind == 0x01) {  // no length
            pos += 2;
            continue;
        }
        // The big-endian length counts its own two bytes, so 16 means a 14-byte payload at pos +
        // 4, and the next marker is at pos + 18.
        const std::size_t length = std::size_t(file[pos + 2]) << 8 | file[pos + 3];
        if (length < 2 || pos + 2 + length > size) {
            return std::nullopt;
        }
        const std::size_t payload = pos + 4;
        const std::size_t payloadLength = length - 2;
        if (kind == marker && payloadLength >= signatureLength &&
            std::memcmp(file + payload, signature, signatureLength) == 0) {
            return TByteRange{payload, payloadLength};
        }
        pos += 2 + length;
    }
    return std::nullopt;
}

// A range that lies inside the file and starts as a JPEG does.
std::optional<TByteRange> JpegAt(const std::uint8_t* file, std::size_t size, std::uint64_t offset,
                                 std::uint64_t length) {
    if (length < 4 || offset > size || length > size - offset || file[offset] != 0xFF ||
        file[offset + 1] != 0xD8) {
        return std::nullopt;
    }
    return TByteRange{std::size_t(offset), std::size_t(length)};
}

}  // namespace

std::optional<TByteRange> FindExifThumbnail(const std::uint8_t* file, std::size_t size) {
    // The six bytes "Exif" plus two zero bytes come before the TIFF header.
    static constexpr char kSignature[] = {'E', 'x', 'i', 'f', 0, 0};
    const std::optional<TByteRange> segment =
        FindSegment(file, size, kApp1, kSignature, sizeof kSignature);
    if (!segment) {
        return std::nullopt;
    }
    const std::size_t start = segment->Offset + sizeof kSignature;
    TTiffView tiff(file + start, segment->Length - sizeof kSignature);
    std::uint32_t first = 0;
    // The four bytes after the TIFF magic give the offset of the first directory (IFD0); the
    // thumbnail tags are looked up in the directory after it.
    if (!tiff.ReadHeader() || !tiff.U32(4, first)) {
        return std::nullopt;
    }
    const std::uint32_t second = tiff.NextDirectory(first);
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    // A second directory equal to the first is refused. Tag 0x0201 gives the thumbnail's offset
    // and 0x0202 its length, both counted from the TIFF header.
    if (second == 0 || second == first || !tiff.Number(second, 0x0201, offset) ||
        !tiff.Number(second, 0x0202, length)) {
        return std::nullopt;
    }
    // The thumbnail must lie inside the Exif segment.
    const std::optional<TByteRange> inside = JpegAt(file + start, tiff.Size(), offset, length);
    if (!inside) {
        return std::nullopt;
    }
    // The range is moved from TIFF-relative to file-relative by adding the TIFF start.
    return TByteRange{start + inside->Offset, inside->Length};
}

std::optional<TByteRange> FindMpfPreview(const std::uint8_t* file, std::size_t size) {
    static constexpr char kSignature[] = {'M', 'P', 'F', 0};
    const std::optional<TByteRange> segment =
        FindSegment(file, size, kApp2, kSignature, sizeof kSignature);
    if (!segment) {
        return std::nullopt;
    }
    // Offsets in the index count from the byte-order mark, in the file.
    const std::size_t start = segment->Offset + sizeof kSignature;
    TTiffView tiff(file + start, segment->Length - sizeof kSignature);
    std::uint32_t index = 0;
    if (!tiff.ReadHeader() || !tiff.U32(4, index)) {
        return std::nullopt;
    }
    // Tag 0xB002 holds the entry table as UNDEFINED bytes (type 7), 16 bytes per image; at least
    // 32 bytes means a second image exists.
    const auto entries = tiff.Find(index, 0xB002);
    if (!entries || entries->Type != 7 || entries->Count % 16 != 0 || entries->Count < 32) {
        return std::nullopt;
    }
    std::uint32_t table = 0;
    if (!tiff.U32(entries->ValueField, table) ||
        std::uint64_t(table) + entries->Count > tiff.Size()) {
        return std::nullopt;
    }
    // The loop starts at 1, so the first entry (the main image) is never taken.
    for (std::uint32_t i = 1; i < entries->Count / 16; ++i) {
        const std::uint64_t entry = std::uint64_t(table) + std::uint64_t(i) * 16;
        std::uint32_t attribute = 0;
        std::uint32_t length = 0;
        std::uint32_t offset = 0;
        if (!tiff.U32(entry, attribute) || !tiff.U32(entry + 4, length) ||
            !tiff.U32(entry + 8, offset)) {
            return std::nullopt;
        }
        // The low 24 bits hold the image type, and bits 24 to 26 the format, where 0 is JPEG;
        // 0x010001 and 0x010002 are the large-thumbnail types.
        const std::uint32_t type = attribute & 0x00FFFFFF;
        const std::uint32_t format = (attribute >> 24) & 0x7;
        const bool largeThumbnail = type == 0x010001 || type == 0x010002;
        // An entry with offset 0 is passed over. The preview is checked against the whole file,
        // not the segment, because MPF images lie after the main image.
        if (format == 0 && largeThumbnail && offset != 0) {
            return JpegAt(file, size, std::uint64_t(start) + offset, length);
        }
    }
    return std::nullopt;
}

}  // namespace corvala
