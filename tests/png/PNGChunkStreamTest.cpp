/*
 * Drives TPNGChunkStream over chunks built by hand in memory. Each test attaches a TMemoryStream,
 * calls ReadChunkHeader, then ReadChunkData or SkipChunk, and checks the header fields, the data,
 * the stream position or the message of the Exception thrown. ChunkBytes lays out length, type,
 * data and CRC in PNG order, and ErrorOf turns a throw into its message so expected failures
 * compare as strings.
 */
#include <gtest/gtest.h>

#include "PNGTestSupport.h"
#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/PNGChunkStream.h"

namespace corvala {
namespace {

using namespace pngtest;

// The length and CRC are written big-endian. The CRC is passed in, so a test can store a wrong
// one.
TBytes ChunkBytes(const std::string& type, const TBytes& data, std::uint32_t crc) {
    return Concat(
        {Be32(std::uint32_t(data.size())), TBytes(type.begin(), type.end()), data, Be32(crc)});
}

// Returns empty when action finishes. Only Exception is caught, so any other throw still fails the
// test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

TEST(PNGChunkStream, ReadsAndVerifiesData) {
    const TBytes data = {1, 2, 3};
    TMemoryStream stream(ChunkBytes("bKGD", data, Crc("bKGD", data)));
    TPNGChunkStream chunks;
    chunks.Attach(stream);
    chunks.ReadChunkHeader();
    EXPECT_EQ(chunks.ChunkLength, 3u);
    EXPECT_TRUE(chunks.MatchesChunk("bKGD"));
    chunks.ReadChunkData();
    EXPECT_EQ(chunks.ChunkData(), data);
    // 4 length + 4 type + 3 data + 4 CRC = 15, so ReadChunkData consumes the CRC too.
    EXPECT_EQ(stream.Position(), 15);
}

TEST(PNGChunkStream, WrongCrcFailsTheLoad) {
    TMemoryStream stream(ChunkBytes("bKGD", {1, 2, 3}, Crc("bKGD", {1, 2, 4})));
    TPNGChunkStream chunks;
    chunks.Attach(stream);
    chunks.ReadChunkHeader();
    EXPECT_EQ(ErrorOf([&] { chunks.ReadChunkData(); }),
              "Cannot load image. CRC error found in PNG file.");
}

// The CRC covers the type as well, so a zero-length chunk still needs Crc("IDAT", {}).
TEST(PNGChunkStream, EmptyChunkCarriesTheCrcOfItsType) {
    TMemoryStream stream(ChunkBytes("IDAT", {}, Crc("IDAT", {})));
    TPNGChunkStream chunks;
    chunks.Attach(stream);
    chunks.ReadChunkHeader();
    EXPECT_EQ(ErrorOf([&] { chunks.ReadChunkData(); }), "");
    EXPECT_TRUE(chunks.ChunkData().empty());
}

TEST(PNGChunkStream, LengthBeyondTheStreamIsAReadError) {
    // The length claims far more than the stream holds: nothing is allocated
    // for it, the stream's read error ends the load.
    TBytes bytes = Concat({Be32(0x7FFFFFF0), TBytes{'t', 'E', 'X', 't', 1, 2, 3}});
    TMemoryStream stream(bytes);
    TPNGChunkStream chunks;
    chunks.Attach(stream);
    chunks.ReadChunkHeader();
    EXPECT_EQ(ErrorOf([&] { chunks.ReadChunkData(); }), "Stream read error");
}

// ReadChunkHeader itself refuses lengths of 2^31 and above, before any data is read.
TEST(PNGChunkStream, LengthsFromTwoToTheThirtyFirstAreRefused) {
    for (std::uint32_t length : {0x80000000u, 0xFFFFFFFFu}) {
        TMemoryStream stream(Concat({Be32(length), TBytes{'t', 'E', 'X', 't'}}));
        TPNGChunkStream chunks;
        chunks.Attach(stream);
        EXPECT_EQ(ErrorOf([&] { chunks.ReadChunkHeader(); }),
                  "Cannot load image. Invalid or unexpected PNG image format.");
    }
}

TEST(PNGChunkStream, SkipMovesForwardPastDataAndCrc) {
    // Both stored CRCs are 0. The second header is still read, so SkipChunk passes the CRC without
    // verifying it.
    TBytes bytes = Concat({ChunkBytes("tEXt", {1, 2, 3, 4, 5}, 0), ChunkBytes("IEND", {}, 0)});
    TMemoryStream stream(bytes);
    TPNGChunkStream chunks;
    chunks.Attach(stream);
    chunks.ReadChunkHeader();
    chunks.SkipChunk();
    chunks.ReadChunkHeader();
    EXPECT_TRUE(chunks.MatchesChunk("IEND"));
}

TEST(PNGChunkStream, TypesCompareWithoutCase) {
    // The CRC of 0 is never checked because no data is read.
    TMemoryStream stream(ChunkBytes("iDaT", {}, 0));
    TPNGChunkStream chunks;
    chunks.Attach(stream);
    chunks.ReadChunkHeader();
    EXPECT_TRUE(chunks.MatchesChunk("IDAT"));
    EXPECT_TRUE(chunks.MatchesChunk("idat"));
    EXPECT_FALSE(chunks.MatchesChunk("IDAX"));
    EXPECT_FALSE(chunks.IsCritical());  // lowercase first letter
}

}  // namespace
}  // namespace corvala
