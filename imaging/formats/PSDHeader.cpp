#include "imaging/formats/PSDHeader.h"

#include <cstring>

#include "framework/Exceptions.h"
#include "framework/Stream.h"

namespace corvala {

namespace {

constexpr char kSignature[4] = {'8', 'B', 'P', 'S'};

std::uint16_t BigEndian16(const std::uint8_t* p) {
    return std::uint16_t((p[0] << 8) | p[1]);
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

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
    if (count < 0 || count > left) {
        RaiseStreamReadError(stream);
    }
}

std::uint32_t SkipPSDSection(TStream& stream, std::int64_t extra) {
    const std::uint32_t length = ReadBigEndian32(stream);
    const std::int64_t distance = std::int64_t(length) + extra;
    RequireStreamBytes(stream, distance);
    stream.Seek(distance, TSeekOrigin::Current);
    return length;
}

}  // namespace corvala
