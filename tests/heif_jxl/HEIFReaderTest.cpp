// The HEIF reader against libheif's own heif-convert (and libavif's avifdec
// for AVIF files heif-convert refuses), over every HEIC and AVIF file of
// the shared test images, and its rules of its own: the size cap, the
// thumbnail that stands in for the primary picture, the Exif block.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/ReaderFactory.h"
#include "imaging/formats/HEIFGraphic.h"
#include "tests/heif_jxl/ModernTestSupport.h"

namespace corvala {
namespace {

using namespace modern;

const std::vector<std::string> kHeifExtensions = {".heic", ".heif", ".hif", ".avif", ".avifs"};

const char kPillowHeif[] = "heic/bigcat88-pillow_heif/tests/images/";
const char kHugeFile[] = "heic/bigcat88-pillow_heif/tests/images/heif_special/200MP.heic";

std::unique_ptr<THEIFGraphic> LoadHEIF(const fs::path& Path, std::int32_t BoxWidth = 0,
                                       std::int32_t BoxHeight = 0) {
    auto reader = std::make_unique<THEIFGraphic>();
    reader->SetMinimumDecodeSize(BoxWidth, BoxHeight);
    TMemoryStream stream(ReadFileBytes(Path));
    reader->LoadFromStream(stream);
    return reader;
}

// An image sequence (AVIF or HEIF animation): the reference decoders show
// the first frame of its track or refuse it, we show its still primary
// picture.
bool IsImageSequence(const fs::path& File) {
    const auto head = ReadFileBytes(File);
    if (head.size() < 12) {
        return false;
    }
    const std::string major(head.begin() + 8, head.begin() + 12);
    return major == "avis" || major == "msf1" || major == "hevs";
}

// What became of the files of a folder.
struct TTally {
    int ReferenceRead = 0;
    int Within = 0;
    int ReferenceRefused = 0;
    int TooLarge = 0;
    int NotCompared = 0;
};

void CompareFolder(const std::string& Format, bool AvifdecFallback) {
    const auto files = TestFiles(Format, kHeifExtensions);
    ASSERT_FALSE(files.empty()) << "no " << Format << " files in the shared test images";
    TTempFolder folder;
    TTally tally;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::unique_ptr<THEIFGraphic> ours;
        std::string failure;
        try {
            ours = LoadHEIF(file);
        } catch (const ETooLargeGraphic&) {
            ++tally.TooLarge;
            continue;
        } catch (const EInvalidGraphic& e) {
            failure = e.what();
        }
        if (IsImageSequence(file)) {
            // Loaded or failed cleanly: nothing to compare with.
            ++tally.NotCompared;
            continue;
        }
        bool byLibheif = true;
        auto reference = HeifConvertReference(file, folder);
        if ((!reference || !*reference) && AvifdecFallback) {
            byLibheif = false;
            reference = AvifdecReference(file, folder);
        }
        if (reference && !*reference) {
            // The reference wrote no picture it could read back.
            ++tally.NotCompared;
            continue;
        }
        if (!reference) {
            ++tally.ReferenceRefused;
            EXPECT_FALSE(ours) << "the reference decoders refuse this file";
            continue;
        }
        if (byLibheif && !HeifInfoNamesPrimary(file)) {
            // A damaged file whose primary item is none of the top-level
            // pictures heif-convert writes.
            ++tally.NotCompared;
            continue;
        }
        ++tally.ReferenceRead;
        if (!ours) {
            // heif-convert is libheif itself: what it reads, we read. A file
            // only libavif reads may fail, cleanly, and counts as a miss.
            EXPECT_FALSE(byLibheif) << "heif-convert reads it, we fail: " << failure;
            continue;
        }
        const TDifference difference = Compare(*ours, **reference);
        if (WithinTolerance(difference)) {
            ++tally.Within;
        }
        EXPECT_TRUE(WithinTolerance(difference)) << Describe(difference);
        EXPECT_EQ(ours->Properties.Orientation, 0);
    }
    std::printf(
        "%s: %d of %d files the references read are within tolerance; %d refused by "
        "the references and by us, %d refused as too large, %d sequences, files "
        "without a top-level primary picture or a readable reference not compared\n",
        Format.c_str(), tally.Within, tally.ReferenceRead, tally.ReferenceRefused, tally.TooLarge,
        tally.NotCompared);
    EXPECT_GE(tally.Within * 10, tally.ReferenceRead * 9);
}

TEST(HEIFReader, HeicFilesMatchHeifConvert) {
    CompareFolder("heic", false);
}

TEST(HEIFReader, AvifFilesMatchTheReferences) {
    CompareFolder("avif", true);
}

// The mean difference per channel between a picture and its mirror image.
double MirrorDifference(const TBitmap& Picture) {
    double sum = 0;
    const std::int32_t w = Picture.Width();
    for (std::int32_t y = 0; y < Picture.Height(); ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const TRGBA a = PixelAt(Picture, x, y);
            const TRGBA b = PixelAt(Picture, w - 1 - x, y);
            sum += std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B);
        }
    }
    return sum / (3.0 * w * Picture.Height());
}

TEST(HEIFReader, TransformedPicturesComeUpright) {
    // One photograph stored turned and mirrored in all eight ways, each file
    // saying how to undo it: all come out as the untouched one, far closer
    // to it than its own mirror image is.
    const auto upright = LoadHEIF(TestFile("avif/pillow/Tests/images/avif/rot0mir0.avif"));
    const double mirrored = MirrorDifference(*upright);
    for (const char* name :
         {"rot0mir1", "rot1mir0", "rot1mir1", "rot2mir0", "rot2mir1", "rot3mir0", "rot3mir1"}) {
        SCOPED_TRACE(name);
        const auto turned =
            LoadHEIF(TestFile(std::string("avif/pillow/Tests/images/avif/") + name + ".avif"));
        const TDifference difference = Compare(*turned, *upright);
        EXPECT_TRUE(difference.SameSize);
        // Lossy coding of each stored layout differs a little.
        EXPECT_LT(difference.Color * 3, mirrored) << Describe(difference);
    }
}

TEST(HEIFReader, DeepSamplesAlphaAndMonochrome) {
    const struct {
        const char* Name;
        TPixelFormat Format;
        bool Alpha;
        bool Gray;
    } cases[] = {
        {"RGB_10__29x100.heif", pf24bit, false, false},
        {"RGB_12__128x128.heif", pf24bit, false, false},
        {"RGBA_10__128x128.heif", pf32bit, true, false},
        {"RGBA_8__29x100.heif", pf32bit, true, false},
        {"LA_8__29x100.heif", pf32bit, true, true},
        {"L_12__29x100.heif", pf24bit, false, true},
        {"L_8__128x128.heif", pf24bit, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto reader = LoadHEIF(TestFile(std::string(kPillowHeif) + "heif/" + c.Name));
        EXPECT_EQ(reader->PixelFormat(), c.Format);
        EXPECT_EQ(reader->HasAlpha(), c.Alpha);
        EXPECT_EQ(reader->Properties.AlphaPresent, c.Alpha);
        EXPECT_EQ(reader->Properties.SampleBits, 8);
        if (c.Gray) {
            for (std::int32_t y = 0; y < reader->Height(); y += 7) {
                for (std::int32_t x = 0; x < reader->Width(); x += 5) {
                    const TRGBA p = PixelAt(*reader, x, y);
                    ASSERT_LE(std::abs(p.R - p.G) + std::abs(p.G - p.B), 2) << x << "," << y;
                }
            }
        }
    }
}

TEST(HEIFReader, HugePictureIsRefusedBeforeDecoding) {
    THEIFGraphic reader;
    TMemoryStream stream(ReadFileBytes(TestFile(kHugeFile)));
    ASSERT_TRUE(reader.ReadProperties(stream, 0));
    EXPECT_EQ(reader.Properties.ImageWidth, 12240u);
    EXPECT_EQ(reader.Properties.ImageHeight, 16320u);
    stream.SetPosition(0);
    EXPECT_THROW(reader.LoadFromStream(stream), ETooLargeGraphic);
    EXPECT_TRUE(reader.Empty());
}

TEST(HEIFReader, ThumbnailServesASmallBox) {
    const struct {
        const char* File;
        std::int32_t ThumbWidth, ThumbHeight;
    } cases[] = {
        {kHugeFile, 384, 512},
        {"heic/bigcat88-pillow_heif/tests/images/heif_other/arrow.heic", 0, 0},
        {"heic/strukturag-libheif/examples/example.heic", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const fs::path file = TestFile(c.File);
        // The thumbnail's size as heif-info tells it.
        std::int32_t w = c.ThumbWidth;
        std::int32_t h = c.ThumbHeight;
        if (w == 0) {
            const std::string info = CommandOutput("heif-info " + Quoted(file));
            const auto at = info.find("thumbnail: ");
            ASSERT_NE(at, std::string::npos);
            ASSERT_EQ(std::sscanf(info.c_str() + at, "thumbnail: %dx%d", &w, &h), 2);
        }
        // A box the thumbnail fills: it is handed over.
        const auto small = LoadHEIF(file, w / 2, h / 2);
        EXPECT_TRUE(small->LoadedThumbnail());
        EXPECT_EQ(small->Width(), w);
        EXPECT_EQ(small->Height(), h);
        // A box larger than the thumbnail: the primary picture.
        if (std::string(c.File) != kHugeFile) {
            const auto large = LoadHEIF(file, w * 2, h * 2);
            EXPECT_FALSE(large->LoadedThumbnail());
            EXPECT_GT(large->Width(), w);
            // No box: the primary picture.
            const auto whole = LoadHEIF(file);
            EXPECT_FALSE(whole->LoadedThumbnail());
            EXPECT_EQ(whole->Width(), large->Width());
            EXPECT_EQ(whole->Height(), large->Height());
        }
    }
}

TEST(HEIFReader, ThumbnailOfOtherProportionsDoesNotServe) {
    // aux_YCbCr.heic: a 4000 x 1848 picture whose thumbnail is 4:3.
    const fs::path file = TestFile(std::string(kPillowHeif) + "heif_special/aux_YCbCr.heic");
    const std::string info = CommandOutput("heif-info " + Quoted(file));
    std::int32_t w = 0, h = 0;
    const auto at = info.find("thumbnail: ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(info.c_str() + at, "thumbnail: %dx%d", &w, &h), 2);
    const auto reader = LoadHEIF(file, 8, 8);
    const bool sameProportions = std::abs(double(w) / h - 4000.0 / 1848.0) < 0.01 * 4000 / 1848;
    EXPECT_EQ(reader->LoadedThumbnail(), sameProportions);
    if (!sameProportions) {
        EXPECT_EQ(reader->Width(), 4000);
        EXPECT_EQ(reader->Height(), 1848);
    }
}

TEST(HEIFReader, ExifBlockIsKeptButDoesNotTurnThePicture) {
    const auto reader =
        LoadHEIF(TestFile(std::string(kPillowHeif) + "heif_other/L_exif_xmp_iptc.heic"));
    const std::vector<std::uint8_t>& exif = reader->ExifBlock();
    ASSERT_GE(exif.size(), 8u);
    const std::uint32_t offset =
        (std::uint32_t(exif[0]) << 24) | (exif[1] << 16) | (exif[2] << 8) | exif[3];
    ASSERT_LE(std::size_t(offset) + 8, exif.size());
    const char* tiff = reinterpret_cast<const char*>(exif.data() + 4 + offset);
    EXPECT_TRUE(std::memcmp(tiff, "II*\0", 4) == 0 || std::memcmp(tiff, "MM\0*", 4) == 0);
    EXPECT_EQ(reader->Properties.Orientation, 0);

    const auto plain =
        LoadHEIF(TestFile("heic/strukturag-libheif/tests/data/rainbow-451x461.heic"));
    EXPECT_TRUE(plain->ExifBlock().empty());
}

TEST(HEIFReader, RecognitionAndFactory) {
    THEIFGraphic reader;
    for (const char* name : {"heic/strukturag-libheif/examples/example.heic",
                             "avif/strukturag-libheif/examples/example.avif"}) {
        TMemoryStream stream(ReadFileBytes(TestFile(name)));
        stream.SetPosition(0);
        EXPECT_TRUE(reader.RecognizesStream(stream)) << name;
        EXPECT_EQ(stream.Position(), 0);
        EXPECT_EQ(ReaderKindForFile(TestFile(name).string()), TReaderKind::HEIF);
    }
    TMemoryStream png(ReadFileBytes(fs::path(CORVALA_TESTDATA_DIR) / "pngsuite/basn2c08.png"));
    EXPECT_FALSE(reader.RecognizesStream(png));
    EXPECT_FALSE(reader.ReadProperties(png, 0));
    png.SetPosition(0);
    EXPECT_THROW(reader.LoadFromStream(png), EInvalidGraphic);
    EXPECT_NE(dynamic_cast<THEIFGraphic*>(CreateReader(TReaderKind::HEIF).get()), nullptr);
}

TEST(HEIFReader, UnsupportedCodecIsReportedAsSuch) {
    // A VVC-coded picture: libheif 1.15 knows no such image type.
    try {
        LoadHEIF(TestFile("heic/strukturag-libheif/fuzzing/data/corpus/vvc32.heif"));
        FAIL() << "loaded a picture libheif cannot decode";
    } catch (const EUnsupportedGraphic& e) {
        EXPECT_EQ(e.Feature().rfind("HEIF ", 0), 0u) << e.Feature();
    }
}

}  // namespace
}  // namespace corvala
