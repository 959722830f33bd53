#include <gtest/gtest.h>

#include "tests/support/TestData.h"
#include "tests/tiff/TIFFTestSupport.h"

namespace corvala {
namespace {

using namespace testing;

struct TReferenceCase {
    const char* File;
    int Tolerance;
};

// Files whose pixels we read as libtiff does (through ImageMagick).
TEST(TIFFReference, SharedTestFilesMatchAnIndependentReader) {
    CORVALA_REQUIRE_TESTDATA();
    const TReferenceCase cases[] = {
        {"depth/flower-minisblack-02.tif", 0},
        {"depth/flower-minisblack-04.tif", 0},
        {"depth/flower-minisblack-08.tif", 0},
        {"depth/flower-minisblack-16.tif", 1},
        {"depth/flower-palette-02.tif", 0},
        {"depth/flower-palette-04.tif", 0},
        {"depth/flower-palette-08.tif", 0},
        {"depth/flower-rgb-contig-08.tif", 0},
        {"depth/flower-rgb-contig-16.tif", 1},
        {"depth/flower-separated-contig-08.tif", 1},
        {"jello.tif", 0},
        {"quad-jpeg.tif", 3},
        {"g3test.tif", 0},
        {"fax2d.tif", 0},
        {"quad-lzw.tif", 0},
        {"quad-tile.tif", 0},
        {"oxford.tif", 0},

        {"depth/flower-minisblack-06.tif", 1},
        {"depth/flower-minisblack-10.tif", 1},
        {"depth/flower-minisblack-12.tif", 1},
        {"depth/flower-minisblack-14.tif", 1},
        {"depth/flower-minisblack-32.tif", 1},
        {"depth/flower-palette-16.tif", 0},
        {"depth/flower-rgb-contig-02.tif", 0},
        {"depth/flower-rgb-contig-04.tif", 0},
        {"depth/flower-rgb-contig-10.tif", 1},
        {"depth/flower-rgb-contig-12.tif", 1},
        {"depth/flower-rgb-contig-14.tif", 1},
        {"depth/flower-rgb-contig-32.tif", 1},
        {"depth/flower-rgb-planar-02.tif", 0},
        {"depth/flower-rgb-planar-04.tif", 0},
        {"depth/flower-rgb-planar-08.tif", 0},
        {"depth/flower-rgb-planar-10.tif", 1},
        {"depth/flower-rgb-planar-12.tif", 1},
        {"depth/flower-rgb-planar-14.tif", 1},
        {"depth/flower-rgb-planar-16.tif", 1},
        {"depth/flower-rgb-planar-32.tif", 1},
        {"depth/flower-separated-contig-16.tif", 1},
        {"depth/flower-separated-planar-08.tif", 1},
        {"depth/flower-separated-planar-16.tif", 1},
        {"cramps-tile.tif", 0},
        {"pc260001.tif", 0},
        {"jim___ah.tif", 0},
        {"ladoga.tif", 1},

    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string path = TestDataTIFF(c.File);
        std::unique_ptr<TTIFFGraphic> graphic;
        try {
            graphic = LoadTIFF(path);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        const auto expected = ReferenceRGB(path);
        ASSERT_FALSE(expected.empty());
        EXPECT_LE(MaxDifference(BitmapRGB(*graphic), expected), c.Tolerance);
    }
}

// caspian.tif holds 64-bit floating-point measurements from 9 to 946 in
// planes of deflated strips: shown from the least value to the greatest, as
// ImageMagick shows them when told that range (told nothing, it clamps them
// all to white).
TEST(TIFFReference, FloatingPointMeasurementsSpanTheirRange) {
    TTempFolder folder;
    const std::string path = TestDataTIFF("caspian.tif");
    const std::string reference = folder.Path("caspian.ppm");
    ASSERT_TRUE(RunCommand("convert -define quantum:minimum=9 -define quantum:maximum=946 '" +
                           path + "' -depth 8 '" + reference + "' 2>/dev/null"));
    const auto expected = ReferenceRGB(reference);
    const auto ours = BitmapRGB(*LoadTIFF(path));
    ASSERT_FALSE(expected.empty());
    EXPECT_LE(MaxDifference(ours, expected), 1);
    // A picture, not a blank: most of it is dark sea and land.
    EXPECT_LT(MeanDifference(ours, std::vector<std::uint8_t>(ours.size(), 0)), 80);
}

// YCbCr with 2 x 1 subsampling from a camera (uncompressed) and with 2 x 2
// (LZW). ImageMagick takes their samples as they lie; libtiff's RGBA
// interface upsamples them.
TEST(TIFFReference, SubsampledYCbCrMatchesLibtiff) {
    CORVALA_REQUIRE_TESTDATA();
    for (const char* file : {"dscf0013.tif", "ycbcr-cat.tif"}) {
        SCOPED_TRACE(file);
        const std::string path = TestDataTIFF(file);
        const auto expected = LibtiffRGB(path);
        ASSERT_FALSE(expected.empty());
        EXPECT_LE(MaxDifference(BitmapRGB(*LoadTIFF(path)), expected), 1);
    }
}

// The shared LZW files load exactly as libtiff's uncompressed copies of
// them, whatever else their pixels need (strike.tif holds associated alpha).
TEST(TIFFReference, SharedLZWFilesDecodeAsTheirUncompressedCopies) {
    CORVALA_REQUIRE_TESTDATA();
    TTempFolder folder;
    for (const char* file : {"quad-lzw.tif", "strike.tif"}) {
        SCOPED_TRACE(file);
        const std::string copy = folder.Path(std::string("none-") + file);
        ASSERT_TRUE(RunCommand("tiffcp -c none " + TestDataTIFF(file) + " " + copy));
        EXPECT_EQ(BitmapRGB(*LoadTIFF(TestDataTIFF(file))), BitmapRGB(*LoadTIFF(copy)));
    }
}

// The shared fax pages recoded by tiffcp in two dimensions (Group 4, and
// Group 3 with two-dimensional lines, fill bits and either fill order).
TEST(TIFFReference, SharedFaxPagesInTwoDimensions) {
    CORVALA_REQUIRE_TESTDATA();
    TTempFolder folder;
    for (const char* file : {"fax2d.tif", "g3test.tif"}) {
        for (const char* options :
             {"-c g4", "-c g4 -r 64 -f lsb2msb", "-c g3:2d", "-c g3:2d:fill -f lsb2msb -r 100"}) {
            SCOPED_TRACE(std::string(file) + " " + options);
            const std::string copy = folder.Path("recoded.tif");
            ASSERT_TRUE(RunCommand(std::string("tiffcp ") + options + " " + TestDataTIFF(file) +
                                   " " + copy));
            const auto expected = ReferenceRGB(copy);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(MaxDifference(BitmapRGB(*LoadTIFF(copy)), expected), 0);
        }
    }
}

// ThunderScan: libtiff drops a run that ends exactly at the end of a row
// (its bound check is off by one) and leaves there what its row buffer held
// before; we write the run. Everything else must agree.
TEST(TIFFReference, ThunderScanMatchesLibtiffBarItsDroppedRowEndRuns) {
    CORVALA_REQUIRE_TESTDATA();
    const std::string path = TestDataTIFF("text.tif");
    const auto graphic = LoadTIFF(path);
    const auto ours = BitmapRGB(*graphic);
    const auto expected = ReferenceRGB(path);
    ASSERT_EQ(ours.size(), expected.size());
    const std::size_t width = std::size_t(graphic->Width());
    // The last strip's data ends early; libtiff leaves stale rows from row
    // 320 on, where we leave the rows white.
    const std::size_t compared = 320 * width * 3;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < compared; i += 3) {
        if (ours[i] != expected[i]) {
            ++differing;
            EXPECT_GE(i / 3 % width, width - 63) << "pixel " << i / 3;
        }
    }
    EXPECT_LT(differing, compared / 3 / 200);
}

}  // namespace
}  // namespace corvala

namespace corvala {
namespace {

using namespace testing;

// ImageMagick misreads 24-bit samples; they must come out as the 16-bit
// version of the same picture does.
TEST(TIFFReference, TwentyFourBitSamplesMatchTheirSixteenBitVersion) {
    CORVALA_REQUIRE_TESTDATA();
    for (const char* kind : {"minisblack", "rgb-contig", "rgb-planar"}) {
        SCOPED_TRACE(kind);
        const std::string stem = std::string("depth/flower-") + kind + "-";
        EXPECT_LE(MaxDifference(BitmapRGB(*LoadTIFF(TestDataTIFF(stem + "24.tif"))),
                                BitmapRGB(*LoadTIFF(TestDataTIFF(stem + "16.tif")))),
                  1);
    }
}

// Old-style JPEG holding one complete JPEG stream (smallliz), and with its
// tables in tags, a tile of bare scan data and video-range reference black
// and white (zackthecat): as libtiff's RGBA interface shows them
// (ImageMagick leaves their YCbCr unconverted). libtiff upsamples the chroma
// by repeating it, libjpeg smoothly: edges differ.
TEST(TIFFReference, OldStyleJPEGMatchesLibtiff) {
    CORVALA_REQUIRE_TESTDATA();
    for (const char* file : {"smallliz.tif", "zackthecat.tif"}) {
        SCOPED_TRACE(file);
        const std::string path = TestDataTIFF(file);
        const auto expected = LibtiffRGB(path);
        const auto ours = BitmapRGB(*LoadTIFF(path));
        ASSERT_EQ(ours.size(), expected.size());
        double total = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            total += std::abs(int(ours[i]) - int(expected[i]));
        }
        EXPECT_LT(total / double(ours.size()), 2.0);
    }
}

}  // namespace
}  // namespace corvala
