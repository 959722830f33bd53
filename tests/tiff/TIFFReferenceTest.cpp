#include <gtest/gtest.h>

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
        {"text.tif", 0},
        {"pc260001.tif", 0},
        {"jim___ah.tif", 0},
        {"ladoga.tif", 1},
        {"dscf0013.tif", 3},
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

}  // namespace
}  // namespace corvala
