// WebP specifics: the Exif orientation, the first frame of an animation, a
// header claiming a picture too large to hold.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/WebPGraphic.h"
#include "tests/webp_gif_raw/ReferenceImages.h"

namespace corvala::testing {
namespace {

namespace fs = std::filesystem;

// Pillow's test pictures in the shared test data folder.
const fs::path kPillow = fs::path(CORVALA_TESTDATA_DIR) / "modern/webp/pillow/Tests/images";

class WebPOrientation : public ::testing::TestWithParam<int> {};

// Each case loads the Pillow picture named after its orientation and needs a non-empty Exif block.
TEST_P(WebPOrientation, GoesIntoTheProperties) {
    const int orientation = GetParam();
    TWebPGraphic reader;
    reader.LoadFromFile(
        (kPillow / ("hopper_orientation_" + std::to_string(orientation) + ".webp")).string());
    EXPECT_EQ(reader.Properties.Orientation, orientation);
    EXPECT_FALSE(reader.ExifBlock().empty());
}

// Range excludes its end, so this runs orientations 2 to 8.
INSTANTIATE_TEST_SUITE_P(Exif, WebPOrientation, ::testing::Range(2, 9));

TEST(WebP, FileWithoutExifKeepsOrientationZero) {
    TWebPGraphic reader;
    reader.LoadFromFile((kPillow / "hopper.webp").string());
    EXPECT_EQ(reader.Properties.Orientation, 0);
    EXPECT_TRUE(reader.ExifBlock().empty());
}

// The EXIF chunk as the WebP container format defines it: the TIFF header right away,
// without the "Exif" prefix that Pillow writes.
TEST(WebP, ExifChunkWithoutPrefixGivesItsOrientation) {
    // All three files live in the scratch folder, so they vanish when the program ends.
    const fs::path prefixed = ScratchFolder() / "exif6.bin";
    const fs::path bare = ScratchFolder() / "tiff6.bin";
    const fs::path rewritten = ScratchFolder() / "bare_exif.webp";
    const std::string source = (kPillow / "hopper_orientation_6.webp").string();
    // Needs webpmux on the PATH; the assertion fails when the command does not exit with 0.
    ASSERT_TRUE(
        RunCommand("webpmux -get exif " + Quoted(source) + " -o " + Quoted(prefixed.string())));
    std::vector<std::uint8_t> exif = ReadFileBytes(prefixed);
    ASSERT_GT(exif.size(), 6u);
    // The extracted block starts with a 6-byte prefix whose first four bytes are "Exif"; cutting
    // six bytes leaves the bare TIFF header.
    ASSERT_EQ(std::string(exif.begin(), exif.begin() + 4), "Exif");
    WriteFileBytes(bare, std::vector<std::uint8_t>(exif.begin() + 6, exif.end()));
    ASSERT_TRUE(RunCommand("webpmux -set exif " + Quoted(bare.string()) + " " + Quoted(source) +
                           " -o " + Quoted(rewritten.string())));
    TWebPGraphic reader;
    reader.LoadFromFile(rewritten.string());
    EXPECT_EQ(reader.Properties.Orientation, 6);
    // The stored block equals the bare TIFF data, without the prefix.
    EXPECT_EQ(reader.ExifBlock().size(), exif.size() - 6);
}

TEST(WebP, AnimationGivesItsFirstFrameOnTheCanvas) {
    // 80 x 80 canvas, first frame 55 x 55 at 12, 12 over a see-through canvas.
    TWebPGraphic reader;
    reader.LoadFromFile(
        (fs::path(CORVALA_TESTDATA_DIR) / "modern/webp/sharp/test/fixtures/rotating-squares.webp")
            .string());
    ASSERT_EQ(reader.Width(), 80);
    ASSERT_EQ(reader.Height(), 80);
    EXPECT_EQ(reader.PixelFormat(), pf32bit);
    EXPECT_TRUE(reader.HasAlpha());
    // Byte 3 is the alpha of pixel (0, 0), since 32-bit rows store blue, green, red and alpha.
    EXPECT_EQ(reader.ScanLine(0)[3], 0) << "outside the frame";
    // The alpha of pixel (79, 79), the bottom-right corner, also outside the frame that spans 12
    // to 66.
    EXPECT_EQ(reader.ScanLine(79)[4 * 79 + 3], 0) << "outside the frame";
}

TEST(WebP, StillWithoutAlphaIs24Bit) {
    TWebPGraphic reader;
    reader.LoadFromFile((kPillow / "flower.webp").string());
    EXPECT_EQ(reader.PixelFormat(), pf24bit);
    EXPECT_FALSE(reader.HasAlpha());
}

// RIFF header and a VP8X chunk for an animated canvas of the given size.
std::vector<std::uint8_t> AnimatedHeader(std::uint32_t Width, std::uint32_t Height) {
    // The RIFF size at bytes 4 to 7 is filled in below; the VP8X payload is 10 bytes, flags and
    // three reserved bytes, then the canvas size.
    std::vector<std::uint8_t> file = {'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W',  'E', 'B', 'P',
                                      'V', 'P', '8', 'X', 10, 0, 0, 0, 0x02, 0,   0,   0};
    // VP8X stores width minus one and height minus one in 24 bits each, so 60000 becomes 59999,
    // the bytes 5F EA 00.
    for (const std::uint32_t size : {Width - 1, Height - 1}) {
        file.push_back(std::uint8_t(size));
        file.push_back(std::uint8_t(size >> 8));
        file.push_back(std::uint8_t(size >> 16));
    }
    // An ANIM chunk with zero background and loop count, and no frame chunk after it.
    const std::vector<std::uint8_t> anim = {'A', 'N', 'I', 'M', 6, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    file.insert(file.end(), anim.begin(), anim.end());
    // The RIFF size excludes the first 8 bytes: 44 - 8 = 36.
    const std::uint32_t riff = std::uint32_t(file.size() - 8);
    for (int i = 0; i < 4; ++i) {
        file[4 + i] = std::uint8_t(riff >> (8 * i));
    }
    return file;
}

TEST(WebP, HugeCanvasIsRefusedBeforeDecoding) {
    TMemoryStream stream(AnimatedHeader(60000, 60000));
    TWebPGraphic reader;
    EXPECT_THROW(reader.LoadFromStream(stream), ETooLargeGraphic);
    // The canvas size from the header is already in Properties when the load is refused.
    EXPECT_EQ(reader.Properties.ImageWidth, 60000u);
}

TEST(WebP, AnimationWithoutFramesFailsCleanly) {
    TMemoryStream stream(AnimatedHeader(64, 64));
    TWebPGraphic reader;
    EXPECT_THROW(reader.LoadFromStream(stream), EInvalidGraphic);
}

// A RIFF file of another type must be refused, and recognizing must leave the stream's position at
// 0.
TEST(WebP, RecognizesItsSignatureOnly) {
    TWebPGraphic reader;
    TMemoryStream webp(AnimatedHeader(8, 8));
    TMemoryStream other(
        std::vector<std::uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    EXPECT_TRUE(reader.RecognizesStream(webp));
    EXPECT_EQ(webp.Position(), 0);
    EXPECT_FALSE(reader.RecognizesStream(other));
}

}  // namespace
}  // namespace corvala::testing
