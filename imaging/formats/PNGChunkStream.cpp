#include "imaging/formats/PNGChunkStream.h"

#include <zlib.h>

#include "framework/Stream.h"
#include "imaging/ImageGraphic.h"
#include "imaging/ImageMessages.h"

namespace corvala {

void TPNGChunkStream::ReadChunkHeader() {
    std::uint8_t header[8];
    stream_->ReadBuffer(header, sizeof header);
    ChunkLength = ReadBigEndian32(header);
    std::copy(header + 4, header + 8, ChunkType.begin());
    ChunkCrc = std::uint32_t(crc32(0, ChunkType.data(), 4));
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
    if (ChunkLength > 0) {
        ChunkCrc = std::uint32_t(crc32(ChunkCrc, chunkData_.data(), ChunkLength));
    }
    if (ReadBigEndian32(stored) != ChunkCrc) {
        RaiseLoadErrorFmt(kMsgCRCError, {kFormatNamePNG});
    }
}

void TPNGChunkStream::SkipChunk() {
    stream_->Seek(std::int64_t(ChunkLength) + 4, TSeekOrigin::Current);
}

bool TPNGChunkStream::MatchesChunk(const char* Code) const {
    for (int i = 0; i < 4; ++i) {
        if ((ChunkType[std::size_t(i)] & ~0x20) != (std::uint8_t(Code[i]) & ~0x20)) {
            return false;
        }
    }
    return true;
}

void TPNGChunkStream::ReleaseData() {
    chunkData_.clear();
    chunkData_.shrink_to_fit();
}

}  // namespace corvala
