// Camera raw specifics, on tinydng's colorchart.dng given an embedded JPEG
// preview here: the preview when it fills the box and has the raw's
// proportions, half-size development when it does not, full development
// with no box; the raw's flip applied to both; the shooting information.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/CameraRawGraphic.h"
#include "tests/webp_gif_raw/ReferenceImages.h"
#include "tests/webp_gif_raw/SyntheticDNG.h"

namespace corvala::testing {
namespace {

namespace fs = std::filesystem;

// The chart is developed at 1734 x 1156, which is in proportion 3:2.
const fs::path kColorChart = fs::path(CORVALA_TESTDATA_DIR) / "modern/raw/tinydng/colorchart.dng";

// The colorchart's development by dcraw_emu, 1734 x 1156.
const fs::path& ReferenceDevelopment() {
    // The static lambda runs dcraw_emu once per test process; every later call returns the same
    // path without running it again.
    static const fs::path out = [] {
        const fs::path ppm = ScratchFolder() / "colorchart.ppm";
        RunCommand("dcraw_emu -Z " + Quoted(ppm.string()) + " " + Quoted(kColorChart.string()));
        return ppm;
    }();
    return out;
}

// The colorchart with a JPEG preview of the given size made from the
// reference development, and an orientation.
fs::path ChartWithPreview(int Width, int Height, int Orientation) {
    const std::string name = "chart_" + std::to_string(Width) + "x" + std::to_string(Height) + "_" +
                             std::to_string(Orientation);
    const fs::path jpeg = ScratchFolder() / (name + ".jpg");
    const fs::path dng = ScratchFolder() / (name + ".dng");
    // The file name carries width, height and orientation, and an existing file is reused as it
    // is, so a change to how previews are built only takes effect once the scratch folder is
    // cleared.
    if (!fs::exists(dng)) {
        // The "!" makes ImageMagick scale to exactly this size, whatever the proportions, so a
        // test can also ask for a preview of other proportions.
        EXPECT_TRUE(RunCommand("convert " + Quoted(ReferenceDevelopment().string()) + " -resize " +
                               std::to_string(Width) + "x" + std::to_string(Height) +
                               "! -quality 95 " + Quoted(jpeg.string())));
        WriteFileBytes(dng, AddDNGPreview(ReadFileBytes(kColorChart), ReadFileBytes(jpeg),
                                          std::uint32_t(Width), std::uint32_t(Height),
                                          std::uint16_t(Orientation)));
    }
    return dng;
}

// A reference picture turned and scaled as asked, through ImageMagick.
TReferencePicture Reference(const fs::path& Source, const std::string& Operations) {
    // Every call writes the same scratch file, so each result must be read before the next call
    // overwrites it.
    const fs::path out = ScratchFolder() / "reference.ppm";
    EXPECT_TRUE(RunCommand("convert " + Quoted(Source.string()) + " " + Operations + " " +
                           Quoted("ppm:" + out.string())));
    auto picture = ReadNetpbm(out);
    EXPECT_TRUE(picture);
    // On failure the empty picture makes the later comparison fail instead of crashing.
    return picture ? *picture : TReferencePicture{};
}

double ColorDifference(const TBitmap& Bitmap, const TReferencePicture& Picture) {
    const auto difference = Compare(Bitmap, Picture);
    EXPECT_TRUE(difference) << Bitmap.Width() << " x " << Bitmap.Height() << " against "
                            << Picture.Width << " x " << Picture.Height;
    // 1e9 exceeds every tolerance used here, so a failed comparison also fails the following
    // EXPECT_LE.
    return difference ? difference->Color : 1e9;
}

TEST(CameraRaw, SmallBoxGivesThePreview) {
    TCameraRawGraphic reader;
    // 174 x 116 is 3:2, like the raw, and covers the 100 x 100 box, so the preview is taken.
    reader.SetMinimumDecodeSize(100, 100);
    reader.LoadFromFile(ChartWithPreview(174, 116, 1).string());
    EXPECT_TRUE(reader.LoadedPreview());
    // libjpeg may decode at a reduced scale that still covers the box.
    EXPECT_LE(reader.Width(), 174);
    EXPECT_GE(reader.Width(), 100);
    EXPECT_GE(reader.Height(), 100);
    EXPECT_EQ(reader.Properties.ImageWidth, 1734u) << "the properties describe the whole picture";
    // Orientation reads 0 here and in the flipped case below, where the picture comes out already
    // turned.
    EXPECT_EQ(reader.Properties.Orientation, 0);
    const auto expected =
        Reference(ReferenceDevelopment(), "-resize " + std::to_string(reader.Width()) + "x" +
                                              std::to_string(reader.Height()) + "!");
    EXPECT_LE(ColorDifference(reader, expected), 12.0);
}

TEST(CameraRaw, NoBoxDevelopsTheWholePictureAsDcrawEmu) {
    TCameraRawGraphic reader;
    reader.LoadFromFile(ChartWithPreview(174, 116, 1).string());
    // Without a box the preview is ignored and the raw is developed at full size.
    EXPECT_FALSE(reader.LoadedPreview());
    ASSERT_EQ(reader.Width(), 1734);
    ASSERT_EQ(reader.Height(), 1156);
    EXPECT_LE(ColorDifference(reader, Reference(ReferenceDevelopment(), "")), 1.0);
}

TEST(CameraRaw, PreviewSmallerThanTheBoxGivesHalfSizeDevelopment) {
    TCameraRawGraphic reader;
    reader.SetMinimumDecodeSize(400, 400);
    reader.LoadFromFile(ChartWithPreview(174, 116, 1).string());
    EXPECT_FALSE(reader.LoadedPreview());
    // The 174 x 116 preview cannot cover 400 x 400, so the raw is developed at half size: 1734 / 2
    // = 867 and 1156 / 2 = 578.
    EXPECT_EQ(reader.Width(), 867);
    EXPECT_EQ(reader.Height(), 578);
    // Camera white balance and half size differ from the reference's
    // defaults: only roughly the same picture.
    const auto expected = Reference(ReferenceDevelopment(), "-resize 867x578!");
    EXPECT_LE(ColorDifference(reader, expected), 40.0);
}

TEST(CameraRaw, PreviewOfOtherProportionsIsPassedOver) {
    TCameraRawGraphic reader;
    reader.SetMinimumDecodeSize(100, 100);
    // A square preview differs from the raw's 3:2, so it is skipped even though it covers the box,
    // and half-size development follows.
    reader.LoadFromFile(ChartWithPreview(160, 160, 1).string());
    EXPECT_FALSE(reader.LoadedPreview());
    EXPECT_EQ(reader.Width(), 867);
}

TEST(CameraRaw, FlipTurnsTheDevelopmentAsDcrawEmu) {
    const fs::path file = ChartWithPreview(174, 116, 6);
    const fs::path ppm = ScratchFolder() / "turned.ppm";
    // dcraw_emu applies the flip itself, so its output, like ours, is 1156 x 1734.
    ASSERT_TRUE(RunCommand("dcraw_emu -Z " + Quoted(ppm.string()) + " " + Quoted(file.string())));
    TCameraRawGraphic reader;
    reader.LoadFromFile(file.string());
    ASSERT_EQ(reader.Width(), 1156);
    ASSERT_EQ(reader.Height(), 1734);
    EXPECT_EQ(reader.Properties.Orientation, 0);
    EXPECT_LE(ColorDifference(reader, Reference(ppm, "")), 1.0);
}

TEST(CameraRaw, FlipTurnsThePreviewByTheRawsOrientation) {
    TCameraRawGraphic reader;
    reader.SetMinimumDecodeSize(100, 100);
    reader.LoadFromFile(ChartWithPreview(174, 116, 6).string());
    // Orientation 6 turns the preview a quarter turn clockwise, which ImageMagick's -rotate 90
    // reproduces for the reference.
    ASSERT_TRUE(reader.LoadedPreview());
    EXPECT_LT(reader.Width(), reader.Height());
    const auto expected =
        Reference(ReferenceDevelopment(), "-rotate 90 -resize " + std::to_string(reader.Width()) +
                                              "x" + std::to_string(reader.Height()) + "!");
    EXPECT_LE(ColorDifference(reader, expected), 12.0);
}

TEST(CameraRaw, StrippedFileWithPreviewShowsItInABox) {
    // FujiFilm.raf keeps its 160 x 120 preview; its raw data is gone.
    TCameraRawGraphic reader;
    reader.SetMinimumDecodeSize(100, 100);
    reader.LoadFromFile(
        (fs::path(CORVALA_TESTDATA_DIR) / "modern/raw/exiftool/t/images/FujiFilm.raf").string());
    EXPECT_TRUE(reader.LoadedPreview());
    EXPECT_GE(reader.Width(), 100);
}

TEST(CameraRaw, ShootingInfoComesFromTheHeader) {
    TMemoryStream stream;
    stream.LoadFromFile(
        (fs::path(CORVALA_TESTDATA_DIR) / "modern/raw/exiftool/t/images/DNG.dng").string());
    TCameraRawGraphic reader;
    // Only the header is read, from offset 0 of the stream; nothing is developed.
    ASSERT_TRUE(reader.ReadProperties(stream, 0));
    const TShootingInfo& shot = reader.ShootingInfo();
    EXPECT_EQ(shot.Make, "Canon");
    EXPECT_NE(shot.Model.find("350D"), std::string::npos) << shot.Model;
    EXPECT_FLOAT_EQ(shot.ISOSpeed, 400.0f);
    EXPECT_NEAR(shot.ExposureSeconds, 1.0 / 15.0, 1e-4);
    EXPECT_FLOAT_EQ(shot.Aperture, 8.0f);
    EXPECT_GT(shot.Timestamp, 0);
}

TEST(CameraRaw, HugeRawIsRefusedBeforeUnpacking) {
    std::vector<std::uint8_t> dng = ReadFileBytes(kColorChart);
    // Width and height of the raw directory, made 60000 x 60000.
    const std::size_t directory = 8;
    const std::size_t entries = dng[directory] | (dng[directory + 1] << 8);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = directory + 2 + 12 * i;
        const int tag = dng[at] | (dng[at + 1] << 8);
        // Tags 256 and 257 are the image width and height; their value field starts at byte 8 of
        // the entry, and bytes 0x60, 0xEA are 0xEA60 = 60000.
        if (tag == 256 || tag == 257) {
            dng[at + 8] = 0x60;
            dng[at + 9] = 0xEA;
        }
    }
    // The size is refused both with and without a box, so taking a preview does not get around the
    // check.
    for (const bool box : {false, true}) {
        TMemoryStream stream(dng);
        TCameraRawGraphic reader;
        if (box) {
            reader.SetMinimumDecodeSize(100, 100);
        }
        EXPECT_THROW(reader.LoadFromStream(stream), ETooLargeGraphic);
    }
}

TEST(CameraRaw, UnknownFileIsUnsupported) {
    // 4096 bytes of 0x5A match no raw format; try and catch are used instead of EXPECT_THROW so
    // that the exception's Feature() can be checked, and any other exception type escapes and
    // fails the test.
    TMemoryStream stream(std::vector<std::uint8_t>(4096, 0x5A));
    TCameraRawGraphic reader;
    try {
        reader.LoadFromStream(stream);
        FAIL() << "loaded";
    } catch (const EUnsupportedGraphic& e) {
        EXPECT_EQ(e.Feature(), "camera raw format");
    }
}

}  // namespace
}  // namespace corvala::testing
