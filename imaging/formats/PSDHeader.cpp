/*
 * Reads the fixed 26-byte header of a Photoshop document and the big-endian numbers after it, then
 * walks its length-prefixed sections. RequireStreamBytes checks a length taken from the file
 * against the bytes left before any skip or allocation. RaiseStreamReadError makes the stream
 * raise its own read error. SkipPSDSection and ReadPSDProfile each read a 32-bit section length
 * and leave the stream just past that section, so callers must use them in the file's order of
 * sections.
 */
#include "imaging/formats/PSDHeader.h"

#include <cstring>

#include "framework/Exceptions.h"
#include "framework/Stream.h"

namespace corvala {

namespace {

constexpr char kSignature[4] = {'8', 'B', 'P', 'S'};

// The first byte is the high one: bytes 0x01, 0x02 give 0x0102, which is 258.
std::uint16_t BigEndian16(const std::uint8_t* p) {
    return std::uint16_t((p[0] << 8) | p[1]);
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

// Only a to z change, so "8bps" matches while the digit and every other byte compare as they are.
char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

}  // namespace

bool TPSDHeader::HasSignature() const {
    return std::memcmp(Signature.data(), kSignature, 4) == 0;
}

bool TPSDHeader::HasSignatureIgnoringCase() const {
    for (std::size_t i = 0; i < 4; ++i) {
        if (UpperAscii(Signature[i]) != kSignature[i]) {
            return false;
        }
    }
    return true;
}

TPSDHeader ReadPSDHeader(TStream& stream) {
    std::uint8_t bytes[TPSDHeader::kSize];
    stream.ReadBuffer(bytes, TPSDHeader::kSize);
    TPSDHeader header;
    std::memcpy(header.Signature.data(), bytes, 4);
    header.Version = BigEndian16(bytes + 4);
    // Bytes 6 to 11 are reserved.
    header.ChannelCount = BigEndian16(bytes + 12);
    // Height comes before width in the file.
    header.Height = BigEndian32(bytes + 14);
    header.Width = BigEndian32(bytes + 18);
    header.Depth = BigEndian16(bytes + 22);
    header.ColorMode = BigEndian16(bytes + 24);
    return header;
}

std::uint16_t ReadBigEndian16(TStream& stream) {
    std::uint8_t bytes[2];
    stream.ReadBuffer(bytes, 2);
    return BigEndian16(bytes);
}

std::uint32_t ReadBigEndian32(TStream& stream) {
    std::uint8_t bytes[4];
    stream.ReadBuffer(bytes, 4);
    return BigEndian32(bytes);
}

void RaiseStreamReadError(TStream& stream) {
    // A read that can never be satisfied: the stream raises its own error.
    stream.ReadBuffer(nullptr, -1);
    throw EReadError("Stream read error");  // not reached
}

void RequireStreamBytes(TStream& stream, std::int64_t count) {
    const std::int64_t left = stream.Size() - stream.Position();
    // A negative count, as a negative extra could give, is refused like one too large.
    if (count < 0 || count > left) {
        RaiseStreamReadError(stream);
    }
}

std::uint32_t SkipPSDSection(TStream& stream, std::int64_t extra) {
    const std::uint32_t length = ReadBigEndian32(stream);
    // Summed in 64 bits, so a length of 0xFFFFFFFF plus 2 gives 4294967297 and does not wrap to 1.
    const std::int64_t distance = std::int64_t(length) + extra;
    RequireStreamBytes(stream, distance);
    stream.Seek(distance, TSeekOrigin::Current);
    return length;
}

std::vector<std::uint8_t> ReadPSDProfile(TStream& stream) {
    constexpr std::uint16_t kIccProfileResource = 1039;
    // Resources beyond this are thumbnails and paths we do not need; the
    // section is then passed over unread.
    constexpr std::uint32_t kMaxSectionBytes = std::uint32_t(16) << 20;
    const std::uint32_t length = ReadBigEndian32(stream);
    RequireStreamBytes(stream, length);
    std::vector<std::uint8_t> profile;
    // The length was already checked against the stream, so the seek stays inside it.
    if (length > kMaxSectionBytes) {
        stream.Seek(length, TSeekOrigin::Current);
        return profile;
    }
    std::vector<std::uint8_t> section(length);
    stream.ReadBuffer(section.data(), std::int64_t(length));
    // Each resource: "8BIM", its number, a Pascal name padded to an even
    // length, the data's size, the data padded to an even length.
    std::size_t pos = 0;
    // Twelve bytes is the smallest resource: signature, number, an empty two-byte name and the
    // size field.
    while (section.size() - pos >= 12) {
        const std::uint8_t* p = section.data() + pos;
        if (std::memcmp(p, "8BIM", 4) != 0) {
            break;
        }
        const std::uint16_t id = BigEndian16(p + 4);
        // Length byte plus name, rounded up to even: a name of 3 takes 4 bytes, a name of 4 takes
        // 6.
        const std::size_t nameBytes = (std::size_t(p[6]) + 2) & ~std::size_t(1);
        if (section.size() - pos < 6 + nameBytes + 4) {
            break;
        }
        const std::size_t sizeAt = pos + 6 + nameBytes;
        const std::size_t size = BigEndian32(section.data() + sizeAt);
        const std::size_t dataAt = sizeAt + 4;
        // Compared against what remains, so dataAt + size is never computed past the section.
        if (size > section.size() - dataAt) {
            break;
        }
        if (id == kIccProfileResource) {
            profile.assign(section.begin() + std::ptrdiff_t(dataAt),
                           section.begin() + std::ptrdiff_t(dataAt + size));
            // The first profile resource wins; the stream is already past the whole section.
            break;
        }
        pos = dataAt + size + (size & 1);
        // Odd padding can put pos one past the end, which would make the unsigned remaining size
        // wrap.
        if (pos > section.size()) {
            break;
        }
    }
    return profile;
}

}  // namespace corvala
