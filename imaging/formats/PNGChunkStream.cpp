#include "imaging/formats/PNGChunkStream.h"

#include <libdeflate.h>

#include <new>

#include "framework/Stream.h"
#include "imaging/ImageGraphic.h"
#include "imaging/ImageMessages.h"

namespace corvala {

namespace {

// Chunk types compare without regard to case: bit 5 of each letter cleared.
bool TypeMatches(const std::array<std::uint8_t, 4>& Type, const char* Code) {
    for (std::size_t i = 0; i < 4; ++i) {
        if ((Type[i] & ~0x20) != (std::uint8_t(Code[i]) & ~0x20)) {
            return false;
        }
    }
    return true;
}

// CRC-32 of the PNG standard (ISO 3309), continued over Size more bytes.
std::uint32_t ContinueCrc(std::uint32_t Crc, const std::uint8_t* Data, std::size_t Size) {
    // libdeflate takes no data at all as a request for the starting value.
    return Size == 0 ? Crc : std::uint32_t(libdeflate_crc32(Crc, Data, Size));
}

// Length and type of a chunk header; false when it is not all there.
bool ReadHeaderAt(TStream& Stream, std::int64_t Position, std::uint32_t& Length,
                  std::array<std::uint8_t, 4>& Type) {
    std::uint8_t header[8];
    Stream.SetPosition(Position);
    if (Stream.Read(header, sizeof header) != std::int64_t(sizeof header)) {
        return false;
    }
    Length = ReadBigEndian32(header);
    std::copy(header + 4, header + 8, Type.begin());
    return true;
}

}  // namespace

void TPNGChunkStream::ReadChunkHeader() {
    std::uint8_t header[8];
    stream_->ReadBuffer(header, sizeof header);
    ChunkLength = ReadBigEndian32(header);
    std::copy(header + 4, header + 8, ChunkType.begin());
    ChunkCrc = ContinueCrc(0, ChunkType.data(), 4);
    if (ChunkLength > kMaxChunkLength) {
        RaiseLoadErrorFmt(kMsgInvalidFormat, {kFormatNamePNG});
    }
}

void TPNGChunkStream::ReadChunkData() {
    const std::int64_t remaining = stream_->Size() - stream_->Position();
    if (std::int64_t(ChunkLength) + 4 > remaining) {
        // Let the stream raise its own read error rather than allocate for
        // data that is not there.
        stream_->Seek(0, TSeekOrigin::End);
        std::uint8_t probe;
        stream_->ReadBuffer(&probe, 1);
    }
    chunkData_.resize(ChunkLength);
    std::uint8_t stored[4];
    stream_->ReadBuffer(chunkData_.data(), ChunkLength);
    stream_->ReadBuffer(stored, sizeof stored);
    ChunkCrc = ContinueCrc(ChunkCrc, chunkData_.data(), ChunkLength);
    if (ReadBigEndian32(stored) != ChunkCrc) {
        RaiseLoadErrorFmt(kMsgCRCError, {kFormatNamePNG});
    }
}

void TPNGChunkStream::SkipChunk() {
    stream_->Seek(std::int64_t(ChunkLength) + 4, TSeekOrigin::Current);
}

bool TPNGChunkStream::MatchesChunk(const char* Code) const {
    return TypeMatches(ChunkType, Code);
}

void TPNGChunkStream::ReleaseData() {
    chunkData_.clear();
    chunkData_.shrink_to_fit();
}

TPNGChunkStream::TMark TPNGChunkStream::Mark() const {
    return {stream_->Position(), ChunkLength, ChunkType, ChunkCrc};
}

void TPNGChunkStream::Rewind(const TMark& At) {
    stream_->SetPosition(At.Position);
    ChunkLength = At.Length;
    ChunkType = At.Type;
    ChunkCrc = At.Crc;
}

bool TPNGChunkStream::GatherRun(const char* Code, TByteBlock& Data) {
    TStream& stream = *stream_;
    const TMark start = Mark();
    const std::int64_t size = stream.Size();
    // First the headers alone: how much data the run holds, and that all of
    // it is there, and the header after it.
    std::uint64_t total = 0;
    std::int64_t position = start.Position;
    std::uint32_t length = ChunkLength;
    std::array<std::uint8_t, 4> type = ChunkType;
    do {
        const std::int64_t next = position + std::int64_t(length) + 4;
        if (next + 8 > size || !ReadHeaderAt(stream, next, length, type) ||
            length > kMaxChunkLength) {
            Rewind(start);
            return false;
        }
        total += std::uint64_t(next - 4 - position);
        position = next + 8;
    } while (TypeMatches(type, Code));

    // Then the data, every chunk's CRC checked as it is read.
    try {
        Data = TByteBlock(std::size_t(total));
    } catch (const std::bad_alloc&) {
        Rewind(start);
        return false;
    }
    stream.SetPosition(start.Position);
    std::uint8_t* out = Data.data();
    do {
        std::uint8_t stored[4];
        if (stream.Read(out, ChunkLength) != std::int64_t(ChunkLength) ||
            stream.Read(stored, sizeof stored) != std::int64_t(sizeof stored) ||
            ReadBigEndian32(stored) != ContinueCrc(ChunkCrc, out, ChunkLength)) {
            Data.clear();
            Rewind(start);
            return false;
        }
        out += ChunkLength;
        ReadChunkHeader();  // known to be there, of a length below the limit
    } while (MatchesChunk(Code));
    return true;
}

bool TPNGChunkStream::ComesBeforeEnd(const char* Code) {
    TStream& stream = *stream_;
    const std::int64_t start = stream.Position();
    const std::int64_t size = stream.Size();
    std::int64_t position = start;
    std::uint32_t length = ChunkLength;
    std::array<std::uint8_t, 4> type = ChunkType;
    bool found = false;
    for (;;) {
        if (TypeMatches(type, Code)) {
            found = true;
            break;
        }
        if (TypeMatches(type, "IEND")) {
            break;
        }
        const std::int64_t next = position + std::int64_t(length) + 4;
        if (next + 8 > size || !ReadHeaderAt(stream, next, length, type) ||
            length > kMaxChunkLength) {
            break;
        }
        position = next + 8;
    }
    stream.SetPosition(start);
    return found;
}

}  // namespace corvala
