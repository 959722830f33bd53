// Pictures in other colour spaces, with their profiles embedded, come out in
// sRGB: compared with LittleCMS's own conversion (through ImageMagick) in
// CIE76 colour differences, the measure photographers use.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Bitmap.h"
#include "framework/Graphic.h"
#include "framework/JPEGImage.h"
#include "imaging/ColourProfiles.h"
#include "imaging/ReaderFactory.h"
#include "tests/support/TestData.h"

namespace corvala {
namespace {

const std::string kTestData = CORVALA_TESTDATA_DIR;
const std::string kProfiles = "/usr/share/color/icc/colord/";
const std::string kPhoto = kTestData + "/jpeg/testorig.jpg";

std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

bool Shell(const std::string& command) {
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

struct TRgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // red, green, blue
};

// A binary PPM as ImageMagick writes it (8-bit).
TRgbImage ReadPpm(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    TRgbImage image;
    file >> magic >> image.width >> image.height >> maxValue;
    file.get();
    image.rgb.resize(std::size_t(image.width) * std::size_t(image.height) * 3);
    file.read(reinterpret_cast<char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
    if (magic != "P6" || maxValue != 255 || !file) {
        return {};
    }
    return image;
}

TRgbImage Decode(const std::string& path, bool managed = true) {
    std::unique_ptr<TGraphic> reader = CreateReader(ReaderKindForFile(path));
    if (!reader) {
        return {};
    }
    reader->SetColourManaged(managed);
    reader->LoadFromFile(path);
    const TBitmap& bitmap = reader->PixelBitmap();
    TRgbImage image;
    image.width = bitmap.Width();
    image.height = bitmap.Height();
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < image.width; ++x) {
            switch (bitmap.PixelFormat()) {
                case pf24bit:
                case pf32bit: {
                    const int step = bitmap.PixelFormat() == pf24bit ? 3 : 4;
                    const std::uint8_t* p = row + x * step;
                    image.rgb.insert(image.rgb.end(), {p[2], p[1], p[0]});
                    break;
                }
                case pf8bit: {
                    const TPaletteEntry& e = bitmap.Palette()[row[x]];
                    image.rgb.insert(image.rgb.end(), {e.peRed, e.peGreen, e.peBlue});
                    break;
                }
                default:
                    return {};
            }
        }
    }
    return image;
}

double Linear(double v) {
    v /= 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

void ToLab(const std::uint8_t* rgb, double lab[3]) {
    const double r = Linear(rgb[0]), g = Linear(rgb[1]), b = Linear(rgb[2]);
    const double xyz[3] = {(0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047,
                           (0.2126 * r + 0.7152 * g + 0.0722 * b) / 1.0,
                           (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883};
    double f[3];
    for (int i = 0; i < 3; ++i) {
        f[i] = xyz[i] > 0.008856 ? std::cbrt(xyz[i]) : 7.787 * xyz[i] + 16.0 / 116.0;
    }
    lab[0] = 116 * f[1] - 16;
    lab[1] = 500 * (f[0] - f[1]);
    lab[2] = 200 * (f[1] - f[2]);
}

// The mean CIE76 difference; a large number when the sizes differ.
double MeanDeltaE(const TRgbImage& a, const TRgbImage& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.empty() ||
        a.rgb.size() != b.rgb.size()) {
        return 1e9;
    }
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
        double la[3], lb[3];
        ToLab(&a.rgb[i], la);
        ToLab(&b.rgb[i], lb);
        sum += std::sqrt((la[0] - lb[0]) * (la[0] - lb[0]) + (la[1] - lb[1]) * (la[1] - lb[1]) +
                         (la[2] - lb[2]) * (la[2] - lb[2]));
    }
    return sum / double(a.rgb.size() / 3);
}

class ColourProfileTest : public testing::Test {
  protected:
    void SetUp() override { CORVALA_REQUIRE_TESTDATA(); }

    // A folder of this process alone (another user's run may leave files
    // this one cannot overwrite), removed after the tests.
    static std::string Folder() {
        return testing::TempDir() + "colour-" + std::to_string(::getpid()) + "/";
    }
    static void SetUpTestSuite() { std::filesystem::create_directories(Folder()); }
    static void TearDownTestSuite() { std::filesystem::remove_all(Folder()); }
    std::string Temp(const std::string& name) const { return Folder() + name; }

    // The photograph converted into a colour space, its profile embedded,
    // and LittleCMS's reading of it back in sRGB.
    bool MakeFixture(const std::string& profile, const std::string& file,
                     const std::string& reference) const {
        return Shell("convert " + Quote(kPhoto) + " -profile " + Quote(kProfiles + "sRGB.icc") +
                     " -profile " + Quote(profile) + " " + Quote(file)) &&
               Shell("convert " + Quote(file) + " -intent Perceptual -profile " +
                     Quote(kProfiles + "sRGB.icc") + " -depth 8 " + Quote(reference));
    }
};

TEST_F(ColourProfileTest, PicturesInOtherSpacesComeOutInSRGB) {
    const std::string cmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    const struct {
        std::string profile;
        const char* extension;
    } cases[] = {
        {kProfiles + "AdobeRGB1998.icc", "jpg"},
        {kProfiles + "AdobeRGB1998.icc", "png"},
        {kProfiles + "AdobeRGB1998.icc", "tif"},
        {kProfiles + "ProPhotoRGB.icc", "jpg"},
        {kProfiles + "ProPhotoRGB.icc", "png"},
        {kProfiles + "ProPhotoRGB.icc", "tif"},
        {kProfiles + "WideGamutRGB.icc", "jpg"},
        {kProfiles + "WideGamutRGB.icc", "png"},
        {kProfiles + "WideGamutRGB.icc", "tif"},
        {kProfiles + "SwappedRedAndGreen.icc", "jpg"},
        {kProfiles + "SwappedRedAndGreen.icc", "png"},
        {kProfiles + "SwappedRedAndGreen.icc", "tif"},
        {cmyk, "jpg"},
        {cmyk, "tif"},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string name = std::to_string(index++);
        const std::string file = Temp(name + "." + c.extension);
        const std::string reference = Temp(name + "-ref.ppm");
        SCOPED_TRACE(c.profile + " as " + c.extension);
        ASSERT_TRUE(MakeFixture(c.profile, file, reference));
        const TRgbImage expected = ReadPpm(reference);
        ASSERT_FALSE(expected.rgb.empty());
        EXPECT_LE(MeanDeltaE(Decode(file), expected), 2.5);
        // Unmanaged, the samples are shown as if they were sRGB: far off
        // for every one of these spaces.
        EXPECT_GT(MeanDeltaE(Decode(file, false), expected), 2.5);
    }
}

TEST_F(ColourProfileTest, HeifWebPAndJpegXLCarryTheirProfiles) {
    // An Adobe RGB picture with its profile, losslessly in each format as
    // the formats' own encoders write it.
    const std::string png = Temp("adobe.png");
    const std::string reference = Temp("adobe-ref.ppm");
    ASSERT_TRUE(MakeFixture(kProfiles + "AdobeRGB1998.icc", png, reference));
    const TRgbImage expected = ReadPpm(reference);
    const struct {
        const char* extension;
        std::string encode;  // OUT is replaced by the file's path
    } cases[] = {
        {"heic", "heif-enc -L -p chroma=444 " + Quote(png) + " -o OUT"},
        {"webp", "cwebp -quiet -lossless -metadata icc " + Quote(png) + " -o OUT"},
        {"jxl", "cjxl --quiet -d 0 " + Quote(png) + " OUT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const std::string file = Temp(std::string("adobe.") + c.extension);
        std::string command = c.encode;
        command.replace(command.find("OUT"), 3, Quote(file));
        ASSERT_TRUE(Shell(command + " >/dev/null"));
        EXPECT_LE(MeanDeltaE(Decode(file), expected), 2.5);
        EXPECT_GT(MeanDeltaE(Decode(file, false), expected), 2.5);
    }
}

TEST_F(ColourProfileTest, JpegProfileChunksJoinOnlyWhenWhole) {
    // The CMYK press profile is large: ImageMagick splits it over chunks.
    const std::string file = Temp("chunks.jpg");
    ASSERT_TRUE(Shell("convert " + Quote(kPhoto) + " -profile " + Quote(kProfiles + "sRGB.icc") +
                      " -profile /usr/share/color/icc/ghostscript/default_cmyk.icc " +
                      Quote(file)));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::string marker("ICC_PROFILE\0", 12);
    std::vector<std::size_t> chunks;
    for (std::size_t at = bytes.find(marker); at != std::string::npos;
         at = bytes.find(marker, at + 1)) {
        chunks.push_back(at);
    }
    ASSERT_GE(chunks.size(), 2u);
    const auto profileOf = [&](const std::string& data) {
        const std::string path = Temp("edited.jpg");
        std::ofstream(path, std::ios::binary) << data;
        TJPEGImage jpeg;
        jpeg.LoadFromFile(path);
        return jpeg.ColourProfile();
    };
    const std::vector<std::uint8_t> whole = profileOf(bytes);
    EXPECT_EQ(whole, DefaultCmykProfile());
    // The second chunk renumbered as the first: a repeated and a missing one.
    std::string repeated = bytes;
    repeated[chunks[1] + 12] = 1;
    EXPECT_TRUE(profileOf(repeated).empty());
    // A count that disagrees with the other chunks'.
    std::string miscounted = bytes;
    miscounted[chunks[1] + 13] = char(chunks.size() + 1);
    EXPECT_TRUE(profileOf(miscounted).empty());
}

TEST_F(ColourProfileTest, DamagedProfilesAreIgnored) {
    std::ifstream in(kProfiles + "AdobeRGB1998.icc", std::ios::binary);
    const std::vector<std::uint8_t> adobe((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(adobe.size(), 128u);
    std::vector<std::uint8_t> truncated(adobe.begin(), adobe.begin() + 200);
    std::vector<std::uint8_t> garbage(adobe.size(), 0x5A);
    std::vector<std::uint8_t> wrongSpace = adobe;  // says CMYK, holds RGB tags
    std::copy_n("CMYK", 4, wrongSpace.begin() + 16);
    const struct {
        const char* what;
        std::vector<std::uint8_t> profile;
        TColourLayout layout;
    } cases[] = {
        {"empty", {}, TColourLayout::BGR},
        {"truncated", truncated, TColourLayout::BGR},
        {"garbage", garbage, TColourLayout::BGR},
        {"RGB profile for grey samples", adobe, TColourLayout::Gray},
        {"RGB profile for CMYK samples", adobe, TColourLayout::CMYK},
        {"header of another space", wrongSpace, TColourLayout::BGR},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColourStageFor(c.profile, c.layout), nullptr) << c.what;
    }
    // A bitmap with an unusable profile keeps its pixels.
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(2, 1);
    bitmap.ScanLine(0)[0] = 10;
    ConvertBitmapToSRGB(bitmap, garbage);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 10);
    // The usable one is found, and found again without being rebuilt.
    const auto stage = ColourStageFor(adobe, TColourLayout::BGR);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(ColourStageFor(adobe, TColourLayout::BGR), stage);
}

TEST_F(ColourProfileTest, SharedPicturesWithProfilesLoad) {
    // Files of other decoders' tests that carry profiles (or colour chunks):
    // each loads managed, and where the profile changes anything the
    // colours move.
    const char* files[] = {
        "/modern/icc/sharp/test/fixtures/p3.png",
        "/modern/icc/sharp/test/fixtures/prophoto.png",
        "/modern/icc/sharp/test/fixtures/Channel_digital_image_CMYK_color.jpg",
        "/modern/icc/pillow/Tests/images/icc_profile_big.jpg",
        "/modern/icc/pillow/Tests/images/icc-after-SOF.jpg",
        "/modern/icc/pillow/Tests/images/hopper.iccprofile.tif",
        "/modern/icc/libavif/tests/data/ArcTriomphe-cHRM-red-green-swap.png",
        "/modern/icc/libavif/tests/data/paris_icc_exif_xmp.png",
    };
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const TRgbImage managed = Decode(kTestData + name);
        EXPECT_FALSE(managed.rgb.empty());
    }
    // Red and green swapped by its primaries: managed, the picture's reds
    // are shown as the greens they are.
    const std::string swapped =
        kTestData + "/modern/icc/libavif/tests/data/ArcTriomphe-cHRM-red-green-swap.png";
    const std::string original =
        kTestData + "/modern/icc/libavif/tests/data/ArcTriomphe-cHRM-orig.png";
    EXPECT_LT(MeanDeltaE(Decode(swapped), Decode(original)), 5.0);
    EXPECT_GT(MeanDeltaE(Decode(swapped, false), Decode(original)), 20.0);
}

}  // namespace
}  // namespace corvala
