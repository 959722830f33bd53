#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "framework/ByteBlock.h"

namespace corvala {

class TStream;

// Reads the chunk framing of a PNG stream: a big-endian length, a four-letter
// type, the data and a CRC-32 over type and data. Only chunks whose data is
// read have their CRC checked; skipped chunks are passed over unread.
class TPNGChunkStream {
  public:
    // Chunk lengths from 2^31 on are not PNG and are refused at the header.
    static constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;

    void Attach(TStream& stream) { stream_ = &stream; }
    TStream& Stream() const { return *stream_; }

    // Reads length and type and starts the CRC over the type. Raises the
    // invalid-format load error for a length of 2^31 or more.
    void ReadChunkHeader();
    // Reads the current chunk's data and stored CRC, and raises the CRC load
    // error when they disagree. A length beyond what the stream still holds
    // raises the stream's read error before anything is allocated.
    void ReadChunkData();
    // Moves past the current chunk's data and CRC without reading them.
    void SkipChunk();

    // The current chunk and the stream's place in it, to come back to.
    struct TMark {
        std::int64_t Position = 0;
        std::uint32_t Length = 0;
        std::array<std::uint8_t, 4> Type{};
        std::uint32_t Crc = 0;
    };
    TMark Mark() const;
    void Rewind(const TMark& At);

    // The data of the run of Code chunks that begins with the current one
    // (its header read, its data not), in one block, every chunk's CRC
    // verified; the chunk after the run is then the current one, as after
    // reading the run chunk by chunk. False, with nothing raised and nothing
    // moved, when the run cannot be read whole and sound: a chunk that runs
    // past the stream's end, a CRC that differs, a header after the run that
    // is not there or not valid. Reading chunk by chunk then meets the fault
    // where it lies.
    bool GatherRun(const char* Code, TByteBlock& Data);
    // Whether a Code chunk comes, from the current chunk on, before IEND or
    // the point where the chunk stream cannot be followed. Moves nothing.
    bool ComesBeforeEnd(const char* Code);

    // Compares the type with a four-letter code without regard to case.
    bool MatchesChunk(const char* Code) const;
    // An uppercase first letter marks a chunk that a reader must understand.
    bool IsCritical() const { return (ChunkType[0] & 0x20) == 0; }

    // Data of the chunk read last, exactly ChunkLength bytes.
    std::vector<std::uint8_t>& ChunkData() { return chunkData_; }
    const std::vector<std::uint8_t>& ChunkData() const { return chunkData_; }
    void ReleaseData();

    std::uint32_t ChunkLength = 0;
    std::array<std::uint8_t, 4> ChunkType{};
    std::uint32_t ChunkCrc = 0;

  private:
    TStream* stream_ = nullptr;
    std::vector<std::uint8_t> chunkData_;
};

// Reads a big-endian value from at least 2 or 4 bytes.
constexpr std::uint16_t ReadBigEndian16(const std::uint8_t* p) {
    return std::uint16_t((p[0] << 8) | p[1]);
}
constexpr std::uint32_t ReadBigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

}  // namespace corvala
