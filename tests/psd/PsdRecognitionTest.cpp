/*
 * Covers how TPSDGraphic decides a stream or file is a Photoshop document, and how that differs
 * from ReadProperties. It also checks that recognition leaves the stream position unchanged and
 * needs more than a header. Further tests load a document embedded after other bytes and confirm
 * that the reader factory picks this reader for both Photoshop extensions.
 */
#include <gtest/gtest.h>

#include "PsdTestSupport.h"
#include "PsdWriter.h"
#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/ReaderFactory.h"

namespace corvala::psdtest {
namespace {

// A 2 x 2 gray 8-bit image with one plane of four bytes, so row 1, pixel 1 holds 4.
std::vector<std::uint8_t> SmallDocument(const std::string& signature, std::uint16_t version) {
    PsdDocument doc;
    doc.signature = signature;
    doc.version = version;
    doc.channels = 1;
    doc.mode = 1;
    doc.width = 2;
    doc.height = 2;
    doc.planes = {{1, 2, 3, 4}};
    return doc.Build();
}

// Recognition ignores signature case but needs version 1. ReadProperties needs the exact
// upper-case signature but accepts versions 0 and 2. For example, "8bps" with version 1 is
// recognized, yet its properties fail to read.
TEST(PsdRecognitionTest, SignatureCaseAndVersionDecideRecognitionAndProperties) {
    const struct {
        const char* signature;
        std::uint16_t version;
        bool recognized;
        bool propertiesRead;
    } cases[] = {
        {"8BPS", 1, true, true},   {"8bps", 1, true, false},  {"8bPs", 1, true, false},
        {"8BPS", 2, false, true},  {"8BPS", 0, false, true},  {"8bps", 2, false, false},
        {"8BPX", 1, false, false}, {"9BPS", 1, false, false}, {"8BP\xd3", 1, false, false},
    };
    for (const auto& c : cases) {
        const auto bytes = SmallDocument(c.signature, c.version);
        TPSDGraphic reader;
        TMemoryStream stream(bytes);
        EXPECT_EQ(reader.RecognizesStream(stream), c.recognized) << c.signature << c.version;
        // Whatever it answers, RecognizesStream rewinds to where it started.
        EXPECT_EQ(stream.Position(), 0);
        EXPECT_EQ(reader.ReadProperties(stream, 0), c.propertiesRead) << c.signature << c.version;
    }
}

// The header is 26 bytes long (4 signature, 2 version, 6 reserved, 2 channels, 4 height, 4 width,
// 2 depth, 2 mode). A stream holding only the header is refused, and 27 bytes are accepted.
TEST(PsdRecognitionTest, RecognitionNeedsMoreThanTheHeaderAndKeepsThePosition) {
    const auto doc = SmallDocument("8BPS", 1);
    // A prefix of 5 bytes in front: recognition starts at the current position.
    for (const std::size_t left : {0u, 4u, 25u, 26u, 27u, 40u}) {
        std::vector<std::uint8_t> bytes(5, 0xAA);
        bytes.insert(bytes.end(), doc.begin(),
                     doc.begin() + std::ptrdiff_t(std::min(left, doc.size())));
        TMemoryStream stream(bytes);
        // The reader starts at byte 5, after the 0xAA filler, and must return there.
        stream.SetPosition(5);
        TPSDGraphic reader;
        EXPECT_EQ(reader.RecognizesStream(stream), left > 26) << left;
        EXPECT_EQ(stream.Position(), 5) << left;
    }
}

// A file that is not a document gives false, while a missing file raises EFOpenError rather than
// returning false.
TEST(PsdRecognitionTest, RecognizesFileOpensTheFile) {
    TPSDGraphic reader;
    EXPECT_TRUE(reader.RecognizesFile(FixturePath("rgb_raw.psd")));
    EXPECT_FALSE(reader.RecognizesFile(FixturePath("make_fixtures.sh")));
    EXPECT_THROW(reader.RecognizesFile(FixturePath("missing.psd")), EFOpenError);
}

// Seven filler bytes precede the document, and loading starts at the stream's current position 7.
TEST(PsdRecognitionTest, ImageEmbeddedInALargerStreamLoadsFromItsPosition) {
    auto bytes = std::vector<std::uint8_t>(7, 0x55);
    const auto doc = SmallDocument("8BPS", 1);
    bytes.insert(bytes.end(), doc.begin(), doc.end());
    TMemoryStream stream(bytes);
    stream.SetPosition(7);
    TPSDGraphic reader;
    reader.LoadFromStream(stream);
    EXPECT_EQ(reader.Width(), 2);
    EXPECT_EQ(reader.ScanLine(1)[1], 4);
}

// Both the upper-case ".PSD" behind a directory path and ".pdd" map to TPSDGraphic. The
// 40-pixel-wide fixture loads as a 24-bit bitmap.
TEST(PsdRecognitionTest, PhotoshopExtensionsGetThisReader) {
    for (const char* name : {"a/b/Layers.PSD", "old.pdd"}) {
        auto graphic = CreateReader(ReaderKindForFileName(name));
        ASSERT_NE(dynamic_cast<TPSDGraphic*>(graphic.get()), nullptr) << name;
        graphic->LoadFromFile(FixturePath("rgb_rle.psd"));
        EXPECT_EQ(graphic->Width(), 40);
        EXPECT_EQ(graphic->PixelBitmap().PixelFormat(), pf24bit);
    }
}

}  // namespace
}  // namespace corvala::psdtest
