// Embedded previews of JPEG files: the Exif thumbnail and a camera's MPF
// preview stand in for the whole picture when they fill the box, and never
// when anything about them is wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "JpegWriter.h"
#include "framework/Exceptions.h"
#include "framework/JPEGImage.h"
#include "framework/JPEGPreviews.h"
#include "framework/Stream.h"
#include "tests/support/TestData.h"

namespace corvala {
namespace {

const std::string kIccDir = std::string(CORVALA_TESTDATA_DIR) + "/modern/icc/";

std::string Solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> samples;
    samples.reserve(std::size_t(width) * height * 3);
    for (int i = 0; i < width * height; ++i) {
        samples.insert(samples.end(), {r, g, b});
    }
    const std::vector<std::uint8_t> jpeg = test::EncodeJpeg(samples, width, height, 3);
    return std::string(jpeg.begin(), jpeg.end());
}

void Put16(std::string& s, unsigned v) {
    s += char(v >> 8);
    s += char(v & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v >> 16);
    Put16(s, v & 0xFFFF);
}

std::string Segment(unsigned marker, const std::string& payload) {
    std::string s = "\xFF";
    s += char(marker);
    Put16(s, unsigned(payload.size() + 2));
    return s + payload;
}

// A camera-style file: the main JPEG with an MPF index (right after SOI)
// naming a second image of the given attribute, appended after the main
// one. The entry's offset and length may be overridden (0: the real ones).
struct TMpfEntry {
    std::uint32_t Attribute = 0x00010001;  // JPEG, large thumbnail (VGA)
    std::uint32_t Offset = 0;
    std::uint32_t Length = 0;
};
std::string WithMpf(const std::string& main, const std::string& preview, TMpfEntry entry = {}) {
    // Index: header, one directory of one entry (MPEntry), its 32 bytes.
    constexpr std::uint32_t kTiffSize = 8 + 2 + 12 + 4 + 32;
    const std::size_t tiffStart = 2 + 4 + 4;  // SOI, marker and length, "MPF\0"
    const std::size_t previewStart = tiffStart + kTiffSize + main.size() - 2;
    std::string tiff = "MM";
    Put16(tiff, 42);
    Put32(tiff, 8);
    Put16(tiff, 1);
    Put16(tiff, 0xB002);
    Put16(tiff, 7);
    Put32(tiff, 32);
    Put32(tiff, 8 + 2 + 12 + 4);
    Put32(tiff, 0);
    Put32(tiff, 0x20030000);  // the primary image
    Put32(tiff, std::uint32_t(main.size()));
    Put32(tiff, 0);
    Put32(tiff, 0);
    Put32(tiff, entry.Attribute);
    Put32(tiff, entry.Length != 0 ? entry.Length : std::uint32_t(preview.size()));
    Put32(tiff, entry.Offset != 0 ? entry.Offset : std::uint32_t(previewStart - tiffStart));
    Put32(tiff, 0);
    return main.substr(0, 2) + Segment(0xE2, std::string("MPF\0", 4) + tiff) + main.substr(2) +
           preview;
}

// The main JPEG with an Exif block whose second directory points at the
// thumbnail, stored inside the block.
std::string WithExifThumbnail(const std::string& main, const std::string& thumbnail,
                              std::uint32_t lengthOverride = 0) {
    std::string tiff = "MM";
    Put16(tiff, 42);
    Put32(tiff, 8);
    Put16(tiff, 1);  // IFD0: orientation 1
    Put16(tiff, 274);
    Put16(tiff, 3);
    Put32(tiff, 1);
    Put16(tiff, 1);
    Put16(tiff, 0);
    Put32(tiff, 26);  // IFD1
    Put16(tiff, 2);
    Put16(tiff, 0x0201);
    Put16(tiff, 4);
    Put32(tiff, 1);
    Put32(tiff, 56);
    Put16(tiff, 0x0202);
    Put16(tiff, 4);
    Put32(tiff, 1);
    Put32(tiff, lengthOverride != 0 ? lengthOverride : std::uint32_t(thumbnail.size()));
    Put32(tiff, 0);
    return main.substr(0, 2) + Segment(0xE1, std::string("Exif\0\0", 6) + tiff + thumbnail) +
           main.substr(2);
}

struct TLoaded {
    bool preview;
    std::int32_t width, height, sourceWidth;
    std::uint8_t red, green;  // at the centre of the decoded pixels
};

TLoaded Load(const std::string& bytes, int boxWidth, int boxHeight) {
    TMemoryStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    TJPEGImage image;
    image.SetPreviewBox(boxWidth, boxHeight);
    image.LoadFromStream(stream);
    image.SetMinimumDecodeSize(boxWidth, boxHeight);
    const TBitmap& bitmap = image.PixelBitmap();
    const std::uint8_t* centre =
        bitmap.ScanLine(bitmap.Height() / 2) + std::ptrdiff_t(bitmap.Width() / 2) * 3;
    return {image.ServesPreview(), image.Width(), image.Height(),
            image.SourceWidth(),   centre[2],     centre[1]};
}

class JPEGPreviewTest : public testing::Test {
  protected:
    const std::string red_ = Solid(1200, 800, 220, 0, 0);
    const std::string green_ = Solid(300, 200, 0, 200, 0);
};

TEST_F(JPEGPreviewTest, AnMpfPreviewThatFillsTheBoxServes) {
    const TLoaded loaded = Load(WithMpf(red_, green_), 250, 150);
    EXPECT_TRUE(loaded.preview);
    EXPECT_EQ(loaded.width, 1200);  // the whole picture's size all the same
    EXPECT_EQ(loaded.height, 800);
    EXPECT_EQ(loaded.sourceWidth, 300);
    EXPECT_GT(loaded.green, 150);
}

TEST_F(JPEGPreviewTest, TheExifThumbnailServesASmallBox) {
    const TLoaded loaded = Load(WithExifThumbnail(red_, green_), 250, 150);
    EXPECT_TRUE(loaded.preview);
    EXPECT_GT(loaded.green, 150);
}

TEST_F(JPEGPreviewTest, TheWholePictureIsDecodedWhenNoPreviewWillDo) {
    const std::string square = Solid(200, 200, 0, 200, 0);
    const std::string garbage = "\xFF\xD8\xFF\xC0 not a JPEG beyond its first bytes";
    struct Case {
        const char* what;
        std::string file;
        int boxWidth, boxHeight;
    };
    const Case cases[] = {
        {"the box is larger", WithMpf(red_, green_), 400, 400},
        {"the whole picture asked for", WithMpf(red_, green_), 0, 0},
        {"other proportions", WithMpf(red_, square), 100, 100},
        {"a gain map, not a preview", WithMpf(red_, green_, {0x00000000}), 100, 100},
        {"a stereo pair's other eye", WithMpf(red_, green_, {0x00020002}), 100, 100},
        {"an offset beyond the file", WithMpf(red_, green_, {0x00010001, 0x7FFFFFF0}), 100, 100},
        {"a length beyond the file", WithMpf(red_, green_, {0x00010001, 0, 0xFFFFFFFF}), 100, 100},
        {"a preview that is not a JPEG", WithMpf(red_, garbage), 100, 100},
        {"a thumbnail longer than its block", WithExifThumbnail(red_, green_, 1 << 20), 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TLoaded loaded = Load(c.file, c.boxWidth, c.boxHeight);
        EXPECT_FALSE(loaded.preview);
        EXPECT_EQ(loaded.sourceWidth, 1200);
        EXPECT_GT(loaded.red, 150);
    }
}

TEST_F(JPEGPreviewTest, ADamagedPreviewGivesWayToTheWholePicture) {
    // The header reads; the compressed data after it is cut short.
    const std::string cut = green_.substr(0, green_.size() / 2);
    const TLoaded loaded = Load(WithMpf(red_, cut), 250, 150);
    EXPECT_FALSE(loaded.preview);
    EXPECT_EQ(loaded.sourceWidth, 1200);
    EXPECT_GT(loaded.red, 150);
}

TEST_F(JPEGPreviewTest, RealExifThumbnailsAreFoundWhereTheToolsFindThem) {
    CORVALA_REQUIRE_TESTDATA();
    // exiftool -ThumbnailImage: 256 x 137 of 2000 x 1072, and 160 x 107 of
    // 500 x 333 (a CMYK picture with an RGB thumbnail).
    struct Case {
        const char* file;
        int thumbnailWidth;
    };
    for (const Case& c : {Case{"pillow/Tests/images/xmp_test.jpg", 256},
                          Case{"sharp/test/fixtures/Channel_digital_image_CMYK_color.jpg", 160}}) {
        SCOPED_TRACE(c.file);
        TMemoryStream stream;
        stream.LoadFromFile(kIccDir + c.file);
        const std::vector<std::uint8_t>& data = stream.Data();
        const auto range = FindExifThumbnail(data.data(), data.size());
        ASSERT_TRUE(range.has_value());
        TJPEGImage whole;
        whole.SetPreviewBox(c.thumbnailWidth, c.thumbnailWidth);
        whole.LoadFromStream(stream);
        EXPECT_TRUE(whole.ServesPreview());
        EXPECT_EQ(whole.SourceWidth(), c.thumbnailWidth);
        EXPECT_NO_THROW(whole.PixelBitmap());
        EXPECT_TRUE(whole.ServesPreview());
        // A box just larger than the thumbnail takes the whole picture.
        TMemoryStream again;
        again.LoadFromFile(kIccDir + c.file);
        TJPEGImage larger;
        larger.SetPreviewBox(c.thumbnailWidth + 1, c.thumbnailWidth + 1);
        larger.LoadFromStream(again);
        EXPECT_FALSE(larger.ServesPreview());
    }
}

TEST_F(JPEGPreviewTest, GainMapsInRealMpfFilesAreNotPreviews) {
    CORVALA_REQUIRE_TESTDATA();
    for (const char* file : {"libavif/tests/data/apple_gainmap_new.jpg",
                             "libavif/tests/data/paris_exif_xmp_icc_gainmap_bigendian.jpg"}) {
        SCOPED_TRACE(file);
        TMemoryStream stream;
        stream.LoadFromFile(kIccDir + file);
        const std::vector<std::uint8_t>& data = stream.Data();
        EXPECT_FALSE(FindMpfPreview(data.data(), data.size()).has_value());
        TJPEGImage image;
        image.SetPreviewBox(1, 1);
        image.LoadFromStream(stream);
        EXPECT_FALSE(image.ServesPreview());
    }
}

}  // namespace
}  // namespace corvala
