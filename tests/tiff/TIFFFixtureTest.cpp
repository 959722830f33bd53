// Files written by ImageMagick and libtiff's tools at test time, loaded with
// TTIFFGraphic and compared with ImageMagick's own reading of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "framework/Exceptions.h"
#include "tests/support/TestData.h"
#include "tests/tiff/TIFFBuilder.h"
#include "tests/tiff/TIFFTestSupport.h"

namespace corvala {
namespace {

using namespace corvala::testing;

constexpr int Width = 37;
constexpr int Height = 23;

// A deterministic picture with every channel changing.
void WriteBase(const std::string& Path) {
    std::ofstream file(Path, std::ios::binary);
    file << "P6 " << Width << " " << Height << " 255\n";
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            file.put(char((x * 7 + y * 3) % 256));
            file.put(char((y * 11) % 256));
            file.put(char((255 - x * 6) % 256));
        }
    }
}

// Position of the entry of Tag in the first directory; 0 when absent.
std::size_t FindEntry(const std::vector<std::uint8_t>& Bytes, std::uint16_t Tag) {
    const bool mm = Bytes[0] == 'M';
    const auto u16 = [&](std::size_t p) {
        return mm ? std::uint16_t(Bytes[p] << 8 | Bytes[p + 1])
                  : std::uint16_t(Bytes[p + 1] << 8 | Bytes[p]);
    };
    const auto u32 = [&](std::size_t p) {
        return mm ? std::uint32_t(u16(p)) << 16 | u16(p + 2)
                  : std::uint32_t(u16(p + 2)) << 16 | u16(p);
    };
    const std::size_t dir = u32(4);
    for (std::size_t i = 0; i < u16(dir); ++i) {
        const std::size_t entry = dir + 2 + 12 * i;
        if (u16(entry) == Tag) {
            return entry;
        }
    }
    return 0;
}

// Sets a SHORT entry's value in place.
void PatchShort(std::vector<std::uint8_t>& Bytes, std::uint16_t Tag, std::uint16_t Value) {
    const std::size_t entry = FindEntry(Bytes, Tag);
    ASSERT_NE(entry, 0u) << Tag;
    if (Bytes[0] == 'M') {
        Bytes[entry + 8] = std::uint8_t(Value >> 8);
        Bytes[entry + 9] = std::uint8_t(Value);
    } else {
        Bytes[entry + 8] = std::uint8_t(Value);
        Bytes[entry + 9] = std::uint8_t(Value >> 8);
    }
}

// Renames a tag to one that nobody reads, so that it reads as absent.
void HideTag(std::vector<std::uint8_t>& Bytes, std::uint16_t Tag) {
    const std::size_t entry = FindEntry(Bytes, Tag);
    ASSERT_NE(entry, 0u) << Tag;
    Bytes[entry] = Bytes[entry + 1] = 0xFF;
}

class TIFFFixtures : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteBase(Path("base.ppm"));
        ASSERT_TRUE(
            RunCommand("convert " + Path("base.ppm") + " -compress none " + Path("rgb8.tif")));
        ASSERT_TRUE(RunCommand("convert " + Path("base.ppm") + " -colorspace gray -compress none " +
                               Path("gray8.tif")));
        ASSERT_TRUE(RunCommand("convert " + Path("base.ppm") +
                               " -colorspace gray -threshold 50% -depth 1 -compress none " +
                               Path("gray1.tif")));
        ASSERT_TRUE(RunCommand("convert " + Path("base.ppm") + " -colorspace cmyk -compress none " +
                               Path("cmyk8.tif")));
    }
    std::string Path(const std::string& Name) const { return folder_.Path(Name); }

    // Makes the file with the command (where "IN" and "OUT" stand for the
    // paths), then compares our load with ImageMagick's reading.
    void Compare(const std::string& Name, const std::string& Command, int Tolerance) {
        SCOPED_TRACE(Name + ": " + Command);
        std::string command = Command;
        for (const auto& [word, name] : {std::pair<std::string, std::string>{"OUT", Name},
                                         {"RGB", "rgb8.tif"},
                                         {"GRAY8", "gray8.tif"},
                                         {"GRAY1", "gray1.tif"},
                                         {"CMYK", "cmyk8.tif"},
                                         {"BASE", "base.ppm"}}) {
            for (std::size_t at = command.find(word); at != std::string::npos;
                 at = command.find(word)) {
                command.replace(at, word.size(), Path(name));
            }
        }
        ASSERT_TRUE(RunCommand(command));
        CompareFile(Path(Name), Tolerance);
    }

    struct TVariant {
        const char* Name;
        const char* Command;
        int Tolerance;
    };
    void CompareAll(std::initializer_list<TVariant> Variants) {
        for (const TVariant& v : Variants) {
            Compare(v.Name, v.Command, v.Tolerance);
        }
    }

    void CompareFile(const std::string& File, int Tolerance) {
        std::unique_ptr<TTIFFGraphic> graphic;
        try {
            graphic = LoadTIFF(File);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        const auto expected = ReferenceRGB(File);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(graphic->Width(), Width);
        EXPECT_EQ(graphic->Height(), Height);
        EXPECT_LE(MaxDifference(BitmapRGB(*graphic), expected), Tolerance);
    }

    std::string LoadError(const std::vector<std::uint8_t>& Bytes) {
        try {
            LoadTIFF(Bytes);
        } catch (const Exception& e) {
            return std::string(e.ClassName()) + ": " + e.Message();
        }
        return "";
    }

    TTempFolder folder_;
};

TEST_F(TIFFFixtures, UncompressedLayouts) {
    Compare("rgb8-ii.tif", "tiffcp -L RGB OUT", 0);
    Compare("rgb8-mm.tif", "tiffcp -B RGB OUT", 0);
    Compare("rgb16-mm.tif", "convert BASE -depth 16 -define tiff:endian=msb -compress none OUT", 1);
    Compare("rgb16-ii.tif", "convert BASE -depth 16 -define tiff:endian=lsb -compress none OUT", 1);
    Compare("rgba8.tif", "convert BASE -alpha set -channel A -fx i/w +channel -compress none OUT",
            0);
    Compare("gray1-copy.tif", "tiffcp GRAY1 OUT", 0);
    Compare("gray4.tif", "convert GRAY8 -depth 4 -compress none OUT", 0);
    Compare("gray8-copy.tif", "tiffcp GRAY8 OUT", 0);
    Compare("gray16-mm.tif", "convert GRAY8 -depth 16 -define tiff:endian=msb -compress none OUT",
            1);
    Compare("palette4.tif", "convert BASE -colors 16 -type palette -depth 4 -compress none OUT", 0);
    Compare("palette8.tif", "convert BASE -colors 200 -type palette -compress none OUT", 0);
    Compare("cmyk.tif", "convert BASE -colorspace cmyk -compress none OUT", 1);
    Compare("strips.tif", "tiffcp -r 5 RGB OUT", 0);
}

TEST_F(TIFFFixtures, MinIsWhite) {
    for (const char* name : {"gray8.tif", "gray1.tif"}) {
        SCOPED_TRACE(name);
        auto bytes = ReadFileBytes(Path(name));
        PatchShort(bytes, 262, 0);
        const std::string file = Path(std::string("white-") + name);
        WriteFileBytes(file, bytes);
        CompareFile(file, 0);
    }
}

TEST_F(TIFFFixtures, CompressedStrips) {
    Compare("packbits.tif", "tiffcp -c packbits -r 7 RGB OUT", 0);
    Compare("packbits-gray1.tif", "tiffcp -c packbits GRAY1 OUT", 0);
    Compare("zip.tif", "tiffcp -c zip -r 6 RGB OUT", 0);
    Compare("zip-predictor.tif", "tiffcp -c zip:2 -r 6 RGB OUT", 0);
    Compare("zip-predictor-gray.tif", "tiffcp -c zip:2 GRAY8 OUT", 0);
    Compare("zip-predictor-rgba.tif",
            "convert BASE -alpha set -channel A -fx j/h +channel -compress zip "
            "-define tiff:predictor=2 OUT",
            0);
    Compare("zip-predictor-rgb16-mm.tif",
            "convert BASE -depth 16 -define tiff:endian=msb -compress zip "
            "-define tiff:predictor=2 OUT",
            1);
    Compare("zip-predictor-gray16-ii.tif",
            "convert GRAY8 -depth 16 -define tiff:endian=lsb -compress zip "
            "-define tiff:predictor=2 OUT",
            1);
    Compare("g3.tif", "tiffcp -c g3:1d -r 8 GRAY1 OUT", 0);
    Compare("g3-fill.tif", "tiffcp -c g3:1d:fill GRAY1 OUT", 0);
    Compare("g3-lsb.tif", "tiffcp -c g3:1d -f lsb2msb GRAY1 OUT", 0);
    Compare("jpeg.tif", "tiffcp -c jpeg -r 16 RGB OUT", 0);
}

TEST_F(TIFFFixtures, LZWStrips) {
    Compare("lzw.tif", "tiffcp -c lzw -r 6 RGB OUT", 0);
    Compare("lzw-mm.tif", "tiffcp -B -c lzw RGB OUT", 0);
    Compare("lzw-predictor.tif", "tiffcp -c lzw:2 -r 6 RGB OUT", 0);
    Compare("lzw-predictor-mm.tif", "tiffcp -B -c lzw:2 -r 5 RGB OUT", 0);
    Compare("lzw-predictor-gray.tif", "tiffcp -c lzw:2 GRAY8 OUT", 0);
    Compare("lzw-gray1.tif", "tiffcp -c lzw GRAY1 OUT", 0);
    Compare("lzw-gray4.tif", "convert GRAY8 -depth 4 -compress lzw OUT", 0);
    Compare("lzw-palette.tif", "convert BASE -colors 200 -type palette -compress lzw OUT", 0);
    Compare("lzw-cmyk.tif", "convert BASE -colorspace cmyk -compress lzw OUT", 1);
    Compare("lzw-predictor-rgba.tif",
            "convert BASE -alpha set -channel A -fx i/w +channel -compress lzw "
            "-define tiff:predictor=2 OUT",
            0);
    Compare("lzw-predictor-rgb16-mm.tif",
            "convert BASE -depth 16 -define tiff:endian=msb -compress lzw "
            "-define tiff:predictor=2 OUT",
            1);
    Compare("lzw-predictor-rgb16-ii.tif",
            "convert BASE -depth 16 -define tiff:endian=lsb -compress lzw "
            "-define tiff:predictor=2 OUT",
            1);
    Compare("lzw-predictor-gray16-mm.tif",
            "convert GRAY8 -depth 16 -define tiff:endian=msb -compress lzw "
            "-define tiff:predictor=2 OUT",
            1);
}

TEST_F(TIFFFixtures, DeflateUnderItsOtherCode) {
    ASSERT_TRUE(RunCommand("tiffcp -c zip:2 -r 6 " + Path("rgb8.tif") + " " + Path("zip.tif")));
    auto bytes = ReadFileBytes(Path("zip.tif"));
    const auto expected = BitmapRGB(*LoadTIFF(bytes));
    PatchShort(bytes, 259, 32946);
    EXPECT_EQ(BitmapRGB(*LoadTIFF(bytes)), expected);
}

TEST_F(TIFFFixtures, JPEGChecks) {
    ASSERT_TRUE(RunCommand("tiffcp -c jpeg -r 16 " + Path("rgb8.tif") + " " + Path("jpeg.tif")));
    const auto bytes = ReadFileBytes(Path("jpeg.tif"));
    // The decoder delivers blue, green, red bytes whatever the photometric
    // interpretation says.
    EXPECT_EQ(LoadTIFF(bytes)->ColorManager.SourceModel(), cmBGR);
    auto noPlanar = bytes;
    HideTag(noPlanar, 284);
    EXPECT_EQ(LoadError(noPlanar), "EGraphicCompression: Improper JPEG component count.");
    auto wrongRows = bytes;
    const std::size_t rows = FindEntry(wrongRows, 278);
    ASSERT_NE(rows, 0u);
    wrongRows[rows + 8] = 8;  // RowsPerStrip 8 while the strips hold 16
    EXPECT_EQ(LoadError(wrongRows), "EGraphicCompression: Improper JPEG strip/tile size.");
}

TEST_F(TIFFFixtures, TwoDimensionalFaxStrips) {
    Compare("g4.tif", "tiffcp -c g4 GRAY1 OUT", 0);
    Compare("g4-strips.tif", "tiffcp -c g4 -r 5 GRAY1 OUT", 0);
    Compare("g4-lsb.tif", "tiffcp -c g4 -f lsb2msb -r 7 GRAY1 OUT", 0);
    Compare("g4-mm.tif", "tiffcp -B -c g4 GRAY1 OUT", 0);
    Compare("g3-2d.tif", "tiffcp -c g3:2d -r 8 GRAY1 OUT", 0);
    Compare("g3-2d-fill.tif", "tiffcp -c g3:2d:fill GRAY1 OUT", 0);
    Compare("g3-2d-lsb.tif", "tiffcp -c g3:2d -f lsb2msb GRAY1 OUT", 0);
    Compare("g3-2d-fill-lsb.tif", "tiffcp -c g3:2d:fill -f lsb2msb -r 9 GRAY1 OUT", 0);
}

// Tiles (the image is 37 x 23, so the right and bottom tiles are cropped),
// planar data and BigTIFF, with the codecs of the strips.
TEST_F(TIFFFixtures, TilesPlanesAndBigTIFF) {
    CompareAll({
        {"tile.tif", "tiffcp -t -w 16 -l 16 RGB OUT", 0},
        {"tile-packbits.tif", "tiffcp -c packbits -t -w 16 -l 16 RGB OUT", 0},
        {"tile-zip.tif", "tiffcp -c zip:2 -t -w 16 -l 32 RGB OUT", 0},
        {"tile-lzw.tif", "tiffcp -c lzw:2 -t -w 16 -l 16 RGB OUT", 0},
        {"tile-lzw-gray16.tif",
         "convert GRAY8 -depth 16 -compress lzw -define tiff:predictor=2 "
         "-define tiff:tile-geometry=32x16 OUT",
         1},
        {"tile-jpeg.tif", "tiffcp -c jpeg -t -w 16 -l 16 RGB OUT", 0},
        {"tile-gray1.tif", "tiffcp -t -w 16 -l 16 GRAY1 OUT", 0},
        {"tile-g3.tif", "tiffcp -c g3:1d -t -w 16 -l 16 GRAY1 OUT", 0},
        {"tile-g3-2d.tif", "tiffcp -c g3:2d -t -w 16 -l 16 GRAY1 OUT", 0},
        {"tile-g4.tif", "tiffcp -c g4 -t -w 32 -l 16 GRAY1 OUT", 0},
        {"tile-planar.tif", "tiffcp -p separate -t -w 16 -l 16 RGB OUT", 0},
        {"tile-mm.tif", "tiffcp -B -c zip -t -w 32 -l 16 GRAY8 OUT", 0},
        {"planar.tif", "tiffcp -p separate RGB OUT", 0},
        {"planar-zip.tif", "tiffcp -p separate -c zip:2 -r 5 RGB OUT", 0},
        {"planar16.tif", "convert BASE -depth 16 -interlace plane -compress zip OUT", 1},
        {"planar-cmyk.tif", "tiffcp -p separate CMYK OUT", 1},
        {"rows-beyond.tif", "tiffcp -r 1000 RGB OUT", 0},
        {"big.tif", "tiffcp -8 RGB OUT", 0},
        {"big-mm.tif", "tiffcp -8 -B RGB OUT", 0},
        {"big-tile.tif", "tiffcp -8 -c zip -t -w 16 -l 16 RGB OUT", 0},
        {"big-jpeg.tif", "tiffcp -8 -c jpeg -r 16 RGB OUT", 0},
    });
}

// JPEG data of every photometric interpretation, in strips and tiles.
TEST_F(TIFFFixtures, JPEGPhotometrics) {
    CompareAll({
        {"jpeg-gray.tif", "tiffcp -c jpeg -r 8 GRAY8 OUT", 0},
        {"jpeg-rgb.tif", "tiffcp -c jpeg:r -r 8 RGB OUT", 0},
        {"jpeg-cmyk.tif", "tiffcp -c jpeg CMYK OUT", 1},
        {"jpeg-tile-gray.tif", "tiffcp -c jpeg -t -w 16 -l 16 GRAY8 OUT", 0},
        {"jpeg-tile-rgb.tif", "tiffcp -c jpeg:r -t -w 16 -l 16 RGB OUT", 0},
    });
}

// FillOrder 2: every byte's bits reversed, whatever the sample size and
// codec.
TEST_F(TIFFFixtures, FillOrderTwo) {
    CompareAll({
        {"lsb-gray1.tif", "tiffcp -f lsb2msb GRAY1 OUT", 0},
        {"lsb-packbits.tif", "tiffcp -f lsb2msb -c packbits GRAY1 OUT", 0},
        {"lsb-zip.tif", "tiffcp -f lsb2msb -c zip RGB OUT", 0},
        {"lsb-gray4.tif",
         "convert GRAY8 -depth 4 -compress none OUT && tiffcp -f lsb2msb OUT OUT.tif && mv OUT.tif "
         "OUT",
         0},
        {"lsb-gray2.tif",
         "convert GRAY8 -depth 2 -compress none OUT && tiffcp -f lsb2msb OUT OUT.tif && mv OUT.tif "
         "OUT",
         0},
    });
}

// Alpha and extra samples: gray with alpha (contiguous and planar), extra
// samples beyond the color model, premultiplied alpha divided out.
TEST_F(TIFFFixtures, AlphaAndExtraSamples) {
    CompareAll({
        {"gray-alpha.tif",
         "convert GRAY8 -alpha set -channel A -fx i/w +channel -compress none OUT", 0},
        {"gray-alpha-planar.tif",
         "convert GRAY8 -alpha set -channel A -fx i/w +channel -interlace plane -compress none OUT",
         0},
        {"gray-alpha16.tif",
         "convert GRAY8 -alpha set -channel A -fx i/w +channel -depth 16 -compress zip OUT", 0},
        {"rgba-planar.tif",
         "convert BASE -alpha set -channel A -fx i/w +channel -interlace plane -compress none OUT",
         0},
        {"rgba4.tif",
         "convert BASE -alpha set -channel A -fx i/w +channel -depth 4 -compress none OUT", 0},
        {"cmyk-alpha.tif", "convert CMYK -alpha set -channel A -fx i/w +channel -compress none OUT",
         1},
        {"associated.tif",
         "convert BASE -alpha set -channel A -fx 0.2+i/w/2 +channel -define tiff:alpha=associated "
         "-compress none OUT",
         1},
        // Colors divided by a small alpha at 16 bits, then reduced.
        {"associated16.tif",
         "convert BASE -alpha set -channel A -fx 0.2+i/w/2 +channel -depth 16 -define "
         "tiff:alpha=associated -compress none OUT",
         1},
        {"associated16-planar.tif",
         "convert BASE -alpha set -channel A -fx 0.05+i/w/2 +channel -depth 16 -define "
         "tiff:alpha=associated -interlace plane -compress zip OUT",
         1},
    });
}

// Samples of 12 and 32 bits, and IEEE floats of 16, 32 and 64 bits (with
// the floating-point predictor too), brought to 8 bits.
TEST_F(TIFFFixtures, DeepAndFloatingPointSamples) {
    CompareAll({
        {"gray12.tif", "convert GRAY8 -depth 12 -compress none OUT", 1},
        {"rgb32.tif", "convert BASE -depth 32 -compress none OUT", 0},
        {"float32.tif",
         "convert BASE -depth 32 -define quantum:format=floating-point -compress none OUT "
         "2>/dev/null; test -s OUT",
         0},
        {"float16.tif",
         "convert BASE -depth 16 -define quantum:format=floating-point -compress none OUT "
         "2>/dev/null; test -s OUT",
         1},
        {"float64.tif",
         "convert GRAY8 -depth 64 -define quantum:format=floating-point -compress zip OUT "
         "2>/dev/null; test -s OUT",
         0},
        {"float-predictor.tif",
         "convert BASE -depth 32 -define quantum:format=floating-point -define tiff:predictor=3 "
         "-compress zip OUT 2>/dev/null; test -s OUT",
         0},
        {"zip16-predictor.tif", "convert BASE -depth 16 -compress zip -define tiff:predictor=2 OUT",
         1},
    });
}

// Gray and alpha in two 8-bit samples, as their ExtraSamples name the
// second: unassociated (2), premultiplied (1), unnamed (0) or no tag at all.
// Shown with their alpha as ImageMagick shows them; libtiff's RGBA reader
// keeps an unnamed sample out of the picture.
TEST_F(TIFFFixtures, GrayAndAlphaAsTheirExtraSamplesSay) {
    const struct {
        const char* Name;
        int Extra;  // -1: no ExtraSamples tag
        bool Premultiplied;
    } cases[] = {
        {"unassociated", 2, false},
        {"associated", 1, true},
        {"unnamed", 0, false},
        {"untagged", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::uint8_t> strip;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const int alpha = (y * 11 + x * 3) % 256;
                const int gray = (x * 7) % 256;
                strip.push_back(std::uint8_t(c.Premultiplied ? gray * alpha / 255 : gray));
                strip.push_back(std::uint8_t(alpha));
            }
        }
        TTIFFBuilder b;
        b.Basic(Width, Height, 8, 2, 1).Short(278, Height);
        if (c.Extra >= 0) {
            b.Short(338, std::uint32_t(c.Extra));
        }
        b.Strips({strip});
        const std::string file = Path(std::string("gray-alpha-") + c.Name + ".tif");
        WriteFileBytes(file, b.Build());
        const auto graphic = LoadTIFF(file);
        EXPECT_TRUE(graphic->HasAlpha());
        const auto expected = ReferenceRGBA(file);
        ASSERT_FALSE(expected.empty());
        // Premultiplied grays are divided out again: rounding within a level
        // of ImageMagick's, more where alpha is small.
        EXPECT_LE(MeanDifference(BitmapRGBA(*graphic), expected), c.Premultiplied ? 1.0 : 0.0);
    }
}

// ZSTD, LZMA and WebP as libtiff writes them: strips, tiles, predictors,
// both byte orders, WebP lossy and lossless with and without alpha.
TEST_F(TIFFFixtures, ZSTDLZMAAndWebP) {
    CompareAll({
        {"zstd.tif", "tiffcp -c zstd RGB OUT", 0},
        {"zstd-predictor-strips.tif", "tiffcp -c zstd:2 -r 5 RGB OUT", 0},
        {"zstd-tiled-mm.tif", "tiffcp -B -c zstd:p19 -t -w 16 -l 16 GRAY8 OUT", 0},
        {"zstd-bilevel.tif", "tiffcp -c zstd GRAY1 OUT", 0},
        {"zstd-rgb16.tif", "convert BASE -depth 16 OUT.16.tif && tiffcp -c zstd:2 OUT.16.tif OUT",
         1},
        {"lzma.tif", "tiffcp -c lzma RGB OUT", 0},
        {"lzma-predictor-strips.tif", "tiffcp -c lzma:2 -r 4 GRAY8 OUT", 0},
        {"lzma-tiled-mm.tif", "tiffcp -B -c lzma:p9 -t -w 16 -l 16 RGB OUT", 0},
        {"webp.tif", "tiffcp -c webp RGB OUT", 0},
        {"webp-lossless.tif", "tiffcp -c webp:p100 RGB OUT", 0},
        {"webp-strips.tif", "tiffcp -c webp -r 8 RGB OUT", 0},
        {"webp-tiled.tif", "tiffcp -c webp -t -w 16 -l 16 RGB OUT", 0},
        {"webp-alpha.tif",
         "convert BASE -alpha set -channel A -fx i/w +channel -compress none OUT.rgba.tif && "
         "tiffcp -c webp:p100 -r 8 OUT.rgba.tif OUT",
         0},
    });
    // Lossless WebP gives back the very pixels.
    ASSERT_TRUE(RunCommand("tiffcp -c webp:p100 " + Path("rgb8.tif") + " " + Path("exact.tif")));
    EXPECT_EQ(BitmapRGB(*LoadTIFF(Path("exact.tif"))), BitmapRGB(*LoadTIFF(Path("rgb8.tif"))));
}

// Position in the file of the last value of a SHORT or LONG array entry
// (of more values than its entry holds), and the value's size.
std::pair<std::size_t, std::size_t> LastArrayValue(const std::vector<std::uint8_t>& Bytes,
                                                   std::uint16_t Tag) {
    const std::size_t entry = FindEntry(Bytes, Tag);
    const bool mm = Bytes[0] == 'M';
    const auto number = [&](std::size_t p, std::size_t size) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            value |= std::uint32_t(Bytes[p + i]) << (mm ? (size - 1 - i) * 8 : i * 8);
        }
        return value;
    };
    if (entry == 0) {
        return {0, 0};
    }
    const std::size_t size = number(entry + 2, 2) == 3 ? 2 : 4;
    return {number(entry + 8, 4) + size * (number(entry + 4, 4) - 1), size};
}

// A last strip cut short keeps what it decoded; the rest of it is white,
// as with damaged LZW data. The strips before it are whole.
TEST_F(TIFFFixtures, ShortBlocksOfTheNewerSchemes) {
    for (const char* option : {"zstd", "lzma", "webp"}) {
        SCOPED_TRACE(option);
        const std::string whole = Path(std::string(option) + "-whole.tif");
        ASSERT_TRUE(RunCommand(std::string("tiffcp -c ") + option + " -r 8 " + Path("rgb8.tif") +
                               " " + whole));
        const auto expected = ReferenceRGB(whole);
        auto bytes = ReadFileBytes(whole);
        const auto [count, countSize] = LastArrayValue(bytes, 279);
        ASSERT_NE(count, 0u);
        // Little-endian, and less than 64 KiB: the two low bytes hold it.
        const std::uint16_t size = std::uint16_t(bytes[count] | bytes[count + 1] << 8);
        bytes[count] = std::uint8_t(size / 2);
        bytes[count + 1] = std::uint8_t(size / 2 >> 8);
        const auto rgb = BitmapRGB(*LoadTIFF(bytes));
        ASSERT_EQ(rgb.size(), expected.size());
        const std::size_t firstCut = std::size_t(16) * Width * 3;
        EXPECT_TRUE(std::equal(rgb.begin(), rgb.begin() + firstCut, expected.begin()));
        std::size_t white = 0;
        for (std::size_t i = firstCut; i < rgb.size(); i += 3) {
            const bool isWhite = rgb[i] == 255 && rgb[i + 1] == 255 && rgb[i + 2] == 255;
            white += isWhite ? 1 : 0;
            if (!isWhite) {
                EXPECT_EQ(rgb[i], expected[i]) << i;
            }
        }
        EXPECT_GT(white, 0u);
    }
}

// What is still refused says so: JBIG as tiffcp writes it, and SGILog (the
// shared LogLuv pictures).
TEST_F(TIFFFixtures, RefusedSchemes) {
    CORVALA_REQUIRE_TESTDATA();
    const std::string refused =
        "EUnsupportedGraphic: Cannot load image. The compression scheme is not supported for "
        "TIF/TIFF files.";
    ASSERT_TRUE(RunCommand("tiffcp -c jbig " + Path("gray1.tif") + " " + Path("refused.tif")));
    EXPECT_EQ(LoadError(ReadFileBytes(Path("refused.tif"))), refused);
    for (const char* file : {"off_l16.tif", "off_luv24.tif", "off_luv32.tif"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(LoadError(ReadFileBytes(TestDataTIFF(file))), refused);
    }
}

// CIE L*a*b* in gamma-encoded sRGB, as ImageMagick shows it. Colors at the
// edge of sRGB may differ by more in single samples; libtiff's RGBA reader
// takes a plain power curve with a black of 1% for the sRGB curve and so
// shows the darkest colors lighter (it refuses Lab with alpha).
TEST_F(TIFFFixtures, CIELab) {
    const struct {
        const char* Name;
        const char* Command;
        bool Libtiff;
    } variants[] = {
        {"lab8.tif", "convert BASE -colorspace Lab -compress none OUT", true},
        {"lab16.tif", "convert BASE -colorspace Lab -depth 16 -compress none OUT", true},
        {"lab16-mm.tif",
         "convert BASE -colorspace Lab -depth 16 -define tiff:endian=msb -compress zip OUT", true},
        {"lab8-alpha.tif",
         "convert BASE -alpha set -channel A -fx i/w +channel -colorspace Lab -compress none OUT",
         false},
        {"lab16-alpha.tif",
         "convert BASE -alpha set -channel A -fx i/w +channel -colorspace Lab -depth 16 "
         "-compress zip OUT",
         false},
        {"lab8-planar.tif", "convert BASE -colorspace Lab -interlace plane -compress none OUT",
         true},
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(std::string(v.Name) + ": " + v.Command);
        std::string command = v.Command;
        command.replace(command.find("BASE"), 4, Path("base.ppm"));
        command.replace(command.find("OUT"), 3, Path(v.Name));
        ASSERT_TRUE(RunCommand(command));
        const auto rgb = BitmapRGB(*LoadTIFF(Path(v.Name)));
        EXPECT_LE(MeanDifference(rgb, ReferenceRGB(Path(v.Name))), 2.0);
        if (v.Libtiff) {
            EXPECT_LE(MeanDifference(rgb, LibtiffRGB(Path(v.Name))), 5.0);
        }
    }
}

// CMYK JPEG in TIFF from every writer at hand: libtiff's own (tiffcp,
// ImageMagick, Pillow; no Adobe marker), and streams marked as Adobe's as
// Photoshop-like writers make them (inverted CMYK from Pillow, YCCK from
// ImageMagick) as the one strip of a file. All are shown as libtiff hands
// them over, ink as stored, as ImageMagick and tiff2rgba show them.
TEST_F(TIFFFixtures, CMYKJPEGAsLibtiffShowsIt) {
    CompareAll({
        {"cmyk-jpeg-tiffcp.tif", "tiffcp -c jpeg CMYK OUT", 2},
        {"cmyk-jpeg-tiffcp-strips.tif", "tiffcp -c jpeg:90 -r 16 CMYK OUT", 2},
        {"cmyk-jpeg-magick.tif", "convert BASE -colorspace cmyk -compress jpeg OUT", 2},
        {"cmyk-jpeg-pillow.tif",
         "/usr/bin/python3 -c \"from PIL import Image; "
         "Image.open('CMYK').save('OUT', compression='jpeg')\"",
         2},
    });
    const struct {
        const char* Name;
        const char* Command;
    } writers[] = {
        {"pillow-cmyk.jpg",
         "/usr/bin/python3 -c \"from PIL import Image; "
         "Image.open('BASE').convert('CMYK').save('OUT', quality=95)\""},
        {"magick-ycck.jpg", "convert BASE -colorspace cmyk -quality 95 OUT"},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.Name);
        std::string command = w.Command;
        command.replace(command.find("BASE"), 4, Path("base.ppm"));
        command.replace(command.find("OUT"), 3, Path(w.Name));
        ASSERT_TRUE(RunCommand(command));
        TTIFFBuilder b;
        b.Basic(Width, Height, 8, 4, 5, 7).Short(278, Height).Short(284, 1);
        b.Strips({ReadFileBytes(Path(w.Name))});
        const std::string file = Path(std::string(w.Name) + ".tif");
        WriteFileBytes(file, b.Build());
        CompareFile(file, 1);
    }
}

}  // namespace
}  // namespace corvala
