// The metadata of real files of every format that carries Exif, with the
// values the exiv2 command-line tool and heif-info report for them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "imaging/metadata/MetadataText.h"
#include "imaging/metadata/PictureMetadata.h"
#include "support/TestData.h"

namespace corvala {
namespace {

namespace fs = std::filesystem;

// One real file and what reading it must give. The strings are compared with formatter output, so
// they follow FormatDate, CameraName and FormatExposure.
struct TFileCase {
    const char* path;  // below the shared test images
    const char* date;  // FormatDate with the time; "" for none
    const char* camera;
    const char* exposure;
    std::int64_t width;  // 0 for none
    std::int64_t height;
    // Every row expects 1, arrow.heic included, although its Exif carries 6.
    int orientation;
};

// Expected values as `exiv2 -pa` prints the tags and `exiv2 pr` the size;
// HEIF sizes as heif-info gives the primary picture, turned.
const TFileCase kFiles[] = {
    {"modern/icc/pillow/Tests/images/xmp_test.jpg", "2018-10-27 13:27", "Canon EOS Rebel T6",
     "1/100 s f/4 ISO 100", 2000, 1072, 1},
    {"tiff/pc260001.tif", "2005-12-26 17:09", "OLYMPUS C7070WZ", "1/80 s f/5.6 ISO 200", 640, 480,
     1},
    {"tiff/dscf0013.tif", "2004-11-10 00:00", "FUJIFILM MX-2900ZOOM", "f/3.4 ISO 125", 640, 480, 1},
    {"modern/icc/libavif/tests/data/paris_icc_exif_xmp_at_end.png", "2022-08-22 20:30",
     "Google Pixel 4a", "1/1067 s f/1.7 ISO 47", 403, 302, 1},
    {"modern/webp/pillow/Tests/images/flower.webp", "2003-12-14 12:01", "Canon PowerShot S40",
     "1/500 s f/4.9", 480, 360, 1},
    {"modern/heic/bigcat88-pillow_heif/tests/images/heif_other/pug.heic", "2023-02-21 14:33",
     "Apple iPhone 13 Pro", "1/121 s f/1.5 ISO 125", 4032, 3024, 1},
    // Exif orientation 6; libheif's size is the turned one.
    {"modern/heic/bigcat88-pillow_heif/tests/images/heif_other/arrow.heic", "2018-07-31 14:52",
     "Apple iPhone 8 Plus", "1/33 s f/1.8 ISO 25", 3024, 4032, 1},
    // The Exif of this resized AVIF still says 4032 x 3024.
    {"modern/avif/libavif/tests/data/paris_icc_exif_xmp.avif", "2022-08-22 20:30",
     "Google Pixel 4a", "1/1067 s f/1.7 ISO 47", 403, 302, 1},
    {"modern/raw/exiftool/t/images/CanonRaw.cr2", "2005-08-03 18:59", "Canon EOS 350D DIGITAL",
     "1/15 s f/8 ISO 400", 3456, 2304, 1},
    {"modern/raw/exiftool/t/images/Nikon.nef", "2004-06-09 16:02", "NIKON D70",
     "1/20 s f/3.5 ISO 200", 3040, 2014, 1},
    {"modern/raw/exiftool/t/images/DNG.dng", "2005-08-03 18:59", "Canon EOS 350D DIGITAL",
     "1/15 s f/8 ISO 400", 3516, 2328, 1},
    {"modern/raw/exiftool/t/images/FujiFilm.raf", "2007-05-22 13:58", "FUJIFILM FinePix S5Pro",
     "1/250 s f/8 ISO 100", 1440, 960, 1},
    {"modern/raw/exiftool/t/images/Panasonic.rw2", "2008-08-06 15:21", "Panasonic DMC-LX3",
     "1/250 s f/4 ISO 80", 3724, 2754, 1},
    // Exif with an orientation only.
    {"pngsuite/exif2c08.png", "", "", "", 32, 32, 1},
    // No Exif at all.
    {"pngsuite/basn2c08.png", "", "", "", 32, 32, 1},
    // Its metadata is stripped and damaged: exiv2 refuses it.
    {"modern/raw/exiftool/t/images/CanonRaw.cr3", "", "", "", 0, 0, 1},
};

// Parameterised over kFiles. Every path lies below CORVALA_TESTDATA_DIR, so SetUp runs
// CORVALA_REQUIRE_TESTDATA before each case.
class PictureMetadataFileTest : public testing::TestWithParam<TFileCase> {
  protected:
    void SetUp() override { CORVALA_REQUIRE_TESTDATA(); }
};

TEST_P(PictureMetadataFileTest, ReadsWhatExiv2Reports) {
    const TFileCase& c = GetParam();
    const std::string path = std::string(CORVALA_TESTDATA_DIR) + "/" + c.path;
    const TPictureMetadata m = ReadPictureMetadata(path);
    // A missing date compares as the empty string, matching the "" entries.
    EXPECT_EQ(m.DateTaken ? FormatDate(*m.DateTaken, true) : "", c.date);
    EXPECT_EQ(CameraName(m.Make, m.Model), c.camera);
    EXPECT_EQ(FormatExposure(m), c.exposure);
    // Absent sizes compare as 0, which is how the CR3 row expects no size.
    EXPECT_EQ(m.PixelWidth.value_or(0), c.width);
    EXPECT_EQ(m.PixelHeight.value_or(0), c.height);
    EXPECT_EQ(m.Orientation, c.orientation);
    // File size and modification time come from the file system, so even files without Exif must
    // have them. ASSERT stops before an empty optional is dereferenced.
    ASSERT_TRUE(m.FileSize.has_value());
    EXPECT_EQ(*m.FileSize, std::int64_t(fs::file_size(path)));
    EXPECT_TRUE(m.Modified.has_value());
}

// Instantiates one test per kFiles row under the prefix Formats.
INSTANTIATE_TEST_SUITE_P(Formats, PictureMetadataFileTest, testing::ValuesIn(kFiles));

// Damaged copies, made here: the file system's part always comes back,
// whatever exiv2 makes of the rest, and nothing is thrown.
class DamagedMetadataTest : public testing::Test {
  protected:
    void SetUp() override {
        CORVALA_REQUIRE_TESTDATA();
        // Naming the folder by process id gives each concurrent test process its own copies.
        folder_ = fs::temp_directory_path() / ("corvala-metadata-" + std::to_string(getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // Errors go into ignored, so a failed cleanup neither throws nor fails the test.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Writes the first keep bytes of a shared image into folder_ under name and returns the path.
    // A keep beyond the file's length copies it whole, and 0 gives an empty file.
    std::string Copy(const char* source, std::size_t keep, const char* name) {
        std::ifstream in(std::string(CORVALA_TESTDATA_DIR) + "/" + source, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes.resize(std::min(bytes.size(), keep));
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path folder_;
};

// FileSize is expected to equal keep, so each keep must not exceed its source's length. Each cut
// falls early enough that no date survives.
TEST_F(DamagedMetadataTest, CutFilesGiveTheirSizeAndNoException) {
    const struct {
        const char* source;
        std::size_t keep;
        const char* name;
    } cases[] = {
        {"modern/icc/pillow/Tests/images/xmp_test.jpg", 300, "cut-in-exif.jpg"},
        {"modern/icc/pillow/Tests/images/xmp_test.jpg", 4, "only-the-marker.jpg"},
        {"modern/heic/bigcat88-pillow_heif/tests/images/heif_other/pug.heic", 200, "cut.heic"},
        {"modern/raw/exiftool/t/images/Nikon.nef", 100, "cut.nef"},
        {"modern/webp/pillow/Tests/images/flower.webp", 30, "cut.webp"},
        {"tiff/pc260001.tif", 16, "cut.tif"},
        {"tiff/pc260001.tif", 0, "empty.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPictureMetadata m;
        // Assigning inside ASSERT_NO_THROW ends this iteration with the scoped trace if reading
        // throws.
        ASSERT_NO_THROW(m = ReadPictureMetadata(Copy(c.source, c.keep, c.name)));
        // A missing size becomes -1, which never equals keep, so the check fails.
        EXPECT_EQ(m.FileSize.value_or(-1), std::int64_t(c.keep));
        EXPECT_TRUE(m.Modified.has_value());
        EXPECT_FALSE(m.DateTaken.has_value());
    }
}

// With no file there are no file-system values either, not only no Exif.
TEST(PictureMetadataTest, AMissingFileHasNothing) {
    const TPictureMetadata m = ReadPictureMetadata("/nonexistent/corvala/picture.jpg");
    EXPECT_FALSE(m.FileSize.has_value());
    EXPECT_FALSE(m.Modified.has_value());
    EXPECT_FALSE(m.DateTaken.has_value());
}

// Accepts colon-separated dates and ISO-style ones with a T. Rejects blanks, all zeros, month 13,
// hour 24, a date without a time, slash separators and the empty string.
TEST(PictureMetadataTest, ExifDatesAreReadOnlyWhenWhole) {
    const struct {
        const char* text;
        std::optional<TLocalDateTime> expected;
    } cases[] = {
        {"2023:02:21 14:33:08", TLocalDateTime{2023, 2, 21, 14, 33, 8}},
        {"2023:02:21 14:33:08\0", TLocalDateTime{2023, 2, 21, 14, 33, 8}},
        {"2005-08-03T18:59:18", TLocalDateTime{2005, 8, 3, 18, 59, 18}},
        {"    :  :     :  :  ", std::nullopt},
        {"0000:00:00 00:00:00", std::nullopt},
        {"2023:13:01 00:00:00", std::nullopt},
        {"2023:02:21 24:00:00", std::nullopt},
        {"2023:02:21", std::nullopt},
        {"2023/02/21 14:33:08", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseExifDateTime(c.text), c.expected);
    }
}

}  // namespace
}  // namespace corvala
