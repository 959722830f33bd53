// Files whose values ask for more than they hold: a huge image, a chunk or
// strip of 4 GiB, a directory chain that loops, a directory claiming more
// entries than the file has, a million strips or directory entries, data
// that inflates a thousandfold. Each loads
// correctly or fails with its reader's own message, without allocating
// what the file claims.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/ImageMessages.h"
#include "imaging/formats/PNGGraphic.h"
#include "imaging/formats/TIFFGraphic.h"
#include "tests/png/PNGTestSupport.h"
#include "tests/tiff/TIFFBuilder.h"

namespace corvala {
namespace {

using pngtest::TBytes;
using testing::TTIFFBuilder;

// The error of a load, empty when it loaded. Anything but the library's own
// exceptions escapes and fails the test.
template <class TReader>
std::string LoadError(TReader& Reader, const TBytes& Bytes) {
    TMemoryStream stream(Bytes);
    try {
        Reader.LoadFromStream(stream);
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

// The reader's own message, or the bitmap's refusal of a size beyond its
// limits, which the reader passes on before anything is allocated.
void ExpectReaderMessage(const std::string& Error, const char* FormatName) {
    const bool sizeRefused = Error.rfind("Image size ", 0) == 0;
    EXPECT_TRUE(sizeRefused || Error.find(FormatName) != std::string::npos) << Error;
}

TBytes HugePNG() {
    return pngtest::TPNGWriter()
        .Header(1'000'000, 1'000'000, 8, 2)
        .RawImageData(pngtest::Zlib({0, 1, 2, 3}))
        .End()
        .Bytes();
}

// A PNG whose second chunk says it is 4 GiB long, with a few bytes after it.
TBytes PNGWith4GiBChunk(const std::string& Type) {
    TBytes bytes = pngtest::TPNGWriter().Header(4, 4, 8, 0).Bytes();
    const TBytes tail = pngtest::Concat(
        {{0xFF, 0xFF, 0xFF, 0xFF}, TBytes(Type.begin(), Type.end()), TBytes(64, 0)});
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

TEST(PNGBounds, ClaimsOfTheFileFailWithTheReadersMessage) {
    const struct {
        const char* Name;
        TBytes Bytes;
    } cases[] = {
        {"1,000,000 x 1,000,000 pixels", HugePNG()},
        {"4 GiB IDAT chunk", PNGWith4GiBChunk("IDAT")},
        {"4 GiB ancillary chunk", PNGWith4GiBChunk("tEXt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPNGGraphic reader;
        const std::string error = LoadError(reader, c.Bytes);
        ASSERT_FALSE(error.empty());
        ExpectReaderMessage(error, kFormatNamePNG);
        EXPECT_EQ(reader.Width() * std::int64_t(reader.Height()) <= 16, true);
    }
}

TEST(PNGBounds, ThousandfoldDeflateOfASaneImageLoads) {
    // 1000 x 1000 gray: one filter byte and 1000 zero samples a row, about
    // a thousandfold smaller once compressed.
    const TBytes rows(std::size_t(1001) * 1000, 0);
    const TBytes packed = pngtest::Zlib(rows);
    ASSERT_LT(packed.size() * 500, rows.size());
    TPNGGraphic reader;
    const std::string error = LoadError(
        reader, pngtest::TPNGWriter().Header(1000, 1000, 8, 0).RawImageData(packed).End().Bytes());
    ASSERT_EQ(error, "");
    EXPECT_EQ(reader.Width(), 1000);
    EXPECT_EQ(reader.Height(), 1000);
    EXPECT_EQ(pngtest::PixelAt(reader, 999, 999), (pngtest::TRGBA{0, 0, 0, 255}));
}

TEST(PNGBounds, DeflateFarBeyondTheImageLoadsOrFailsCleanly) {
    // 10 MB of zeros behind a 10 x 10 image: the reader may stop after the
    // image or complain about the extra data, but must not choke on it.
    const TBytes packed = pngtest::Zlib(TBytes(10'000'000, 0));
    TPNGGraphic reader;
    const std::string error = LoadError(
        reader, pngtest::TPNGWriter().Header(10, 10, 8, 0).RawImageData(packed).End().Bytes());
    if (!error.empty()) {
        ExpectReaderMessage(error, kFormatNamePNG);
    } else {
        EXPECT_EQ(reader.Width(), 10);
    }
}

TEST(TIFFBounds, ClaimsOfTheFileFailWithTheReadersMessage) {
    TBytes manyEntries = {'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF};
    manyEntries.resize(manyEntries.size() + 120, 0);
    const struct {
        const char* Name;
        TBytes Bytes;
    } cases[] = {
        {"1,000,000 x 1,000,000 pixels",
         TTIFFBuilder().Basic(1'000'000, 1'000'000, 8, 1, 1).Strips({{1, 2, 3, 4}}).Build()},
        {"65535 directory entries in a file of 130 bytes", manyEntries},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTIFFGraphic reader;
        const std::string error = LoadError(reader, c.Bytes);
        ASSERT_FALSE(error.empty());
        // The stream's own read error is the reader's message for data
        // that is not in the file.
        if (error != "Stream read error") {
            ExpectReaderMessage(error, kFormatNameTIFF);
        }
        EXPECT_EQ(reader.Width() * std::int64_t(reader.Height()) <= 16, true);
    }
}

TEST(TIFFBounds, StripOf4GiBLoadsWhatTheFileHolds) {
    // Uncompressed and PackBits strips stated at 4 GiB: the reader takes
    // what is in the file, never the stated size.
    for (const std::uint32_t compression : {1u, 32773u}) {
        SCOPED_TRACE(compression);
        const TBytes bytes = TTIFFBuilder()
                                 .Basic(4, 4, 8, 1, 1, compression)
                                 .Long(273, 8)
                                 .Long(279, 0xFFFFFFFF)
                                 .Build();
        TTIFFGraphic reader;
        const std::string error = LoadError(reader, bytes);
        if (!error.empty()) {
            ExpectReaderMessage(error, kFormatNameTIFF);
        } else {
            EXPECT_EQ(reader.Width(), 4);
            EXPECT_EQ(reader.Height(), 4);
        }
    }
}

TEST(TIFFBounds, LoopingDirectoryChainEnds) {
    const TBytes bytes = TTIFFBuilder()
                             .Basic(4, 4, 8, 1, 1)
                             .Strips({TBytes(16, 7)})
                             .NextDirectory()
                             .Basic(2, 2, 8, 1, 1)
                             .LoopChain()
                             .Build();
    TTIFFGraphic reader;
    EXPECT_EQ(LoadError(reader, bytes), "");
    EXPECT_EQ(reader.Width(), 4);
    for (const std::int32_t index : {1, 2, 5, 1'000'000}) {
        SCOPED_TRACE(index);
        TMemoryStream stream(bytes);
        try {
            reader.ReadProperties(stream, index);
        } catch (const Exception&) {
        }
    }
}

TEST(TIFFBounds, AMillionStripsLoad) {
    // A 1 x 1,000,000 gray image in strips of one row: eight bytes of tables
    // for every byte of image.
    constexpr std::uint32_t kRows = 1'000'000;
    std::vector<TBytes> strips(kRows);
    for (std::uint32_t row = 0; row < kRows; ++row) {
        strips[row] = {std::uint8_t(row * 7)};
    }
    const TBytes bytes =
        TTIFFBuilder().Basic(1, kRows, 8, 1, 1).Short(278, 1).Strips(std::move(strips)).Build();
    TTIFFGraphic reader;
    ASSERT_EQ(LoadError(reader, bytes), "");
    ASSERT_EQ(reader.Height(), std::int32_t(kRows));
    for (const std::uint32_t row : {0u, 1u, 500'000u, kRows - 1}) {
        SCOPED_TRACE(row);
        const std::uint8_t index = reader.ScanLine(std::int32_t(row))[0];
        EXPECT_EQ(reader.Palette()[index].peRed, std::uint8_t(row * 7));
    }
}

TEST(TIFFBounds, AMillionDirectoryEntriesAreWalked) {
    // Sixteen chained directories of 64,545 entries each (every tag from 1000
    // to 65535 beside the image's own): the last image's properties and the
    // first image read.
    TTIFFBuilder builder;
    constexpr int kDirectories = 16;
    for (int directory = 0; directory < kDirectories; ++directory) {
        if (directory > 0) {
            builder.NextDirectory();
        }
        builder.Basic(std::uint32_t(directory + 1), 1, 8, 1, 1).Long(273, 8).Long(279, 1);
        for (std::uint32_t tag = 1000; tag <= 65535; ++tag) {
            builder.Short(std::uint16_t(tag), 1);
        }
    }
    const TBytes bytes = builder.Build();
    ASSERT_GT(bytes.size(), std::size_t(12) * 1'000'000);
    TTIFFGraphic reader;
    TMemoryStream last(bytes);
    ASSERT_TRUE(reader.ReadProperties(last, kDirectories - 1));
    EXPECT_EQ(reader.Properties.ImageWidth, std::uint32_t(kDirectories));
    EXPECT_EQ(LoadError(reader, bytes), "");
    EXPECT_EQ(reader.Width(), 1);
}

}  // namespace
}  // namespace corvala
