// TIFF files as real archives hold them: every mode Pillow writes, in each of
// its compressions, and files with the oddities other writers leave (written
// by tiff_variants.py). Each one loads within a small mean difference of an
// independent reader, or fails with the message for what it holds.

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "framework/Exceptions.h"
#include "tests/tiff/TIFFTestSupport.h"

namespace corvala {
namespace {

using namespace corvala::testing;

enum class TReference {
    ImageMagick,  // ImageMagick through libtiff
    Pillow,       // Pillow through libtiff
    Libtiff,      // libtiff's RGBA interface (tiff2rgba)
    Picture,      // the picture every variant was made from
    Companion,    // a picture the writer left beside the variant (.ppm)
    White,        // nothing decodes: the picture stays white
};

struct TVariant {
    std::string File;
    TReference Reference;
    double Tolerance;  // mean difference of the samples
    const char* Error = nullptr;
};

const char* const NotSupported =
    "Cannot load image. The compression scheme is not supported for TIF/TIFF files.";

std::string Script() {
    return std::string("/usr/bin/python3 '") + CORVALA_SOURCE_DIR + "/tests/tiff/tiff_variants.py'";
}

std::vector<std::uint8_t> PillowRGB(const std::string& Path) {
    const std::string command = Script() + " pillow '" + Path + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::vector<std::uint8_t> data;
    if (pipe == nullptr) {
        return data;
    }
    std::uint8_t buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        data.insert(data.end(), buffer, buffer + got);
    }
    if (::pclose(pipe) != 0) {
        data.clear();
    }
    return data;
}

// Pillow's files of every mode and compression. Pillow reads back its own
// files, except where its conversion to RGB is not a picture (16-bit and
// floating-point gray are clipped, L*a*b* is taken as it is stored, palette
// colors lose a level, YCbCr without compression is not read back):
// ImageMagick tells those.
std::vector<TVariant> PillowVariants() {
    const struct {
        const char* Mode;
        TReference Reference;
        bool Jpeg;
    } modes[] = {
        {"1", TReference::Pillow, false},         {"L", TReference::Pillow, true},
        {"LA", TReference::Pillow, false},        {"P", TReference::ImageMagick, false},
        {"PA", TReference::ImageMagick, false},   {"RGB", TReference::Pillow, true},
        {"RGBA", TReference::Pillow, false},      {"RGBX", TReference::Pillow, false},
        {"CMYK", TReference::Pillow, true},       {"I16", TReference::ImageMagick, false},
        {"I16B", TReference::ImageMagick, false}, {"F", TReference::ImageMagick, false},
        {"YCbCr", TReference::ImageMagick, true},
    };
    std::vector<TVariant> variants;
    for (const auto& m : modes) {
        for (const char* compression : {"raw", "tiff_deflate", "tiff_adobe_deflate", "tiff_lzw",
                                        "packbits", "zstd", "lzma"}) {
            variants.push_back(
                {std::string("pil-") + m.Mode + "-" + compression + ".tif", m.Reference, 1.0});
        }
        if (m.Jpeg) {
            variants.push_back({std::string("pil-") + m.Mode + "-jpeg.tif", m.Reference, 1.5});
        }
    }
    // WebP holds 8-bit RGB and RGBA only; both readers decode it with libwebp.
    for (const char* webp : {"pil-RGB-webp.tif", "pil-RGBA-webp.tif"}) {
        variants.push_back({webp, TReference::Pillow, 0});
    }
    for (const char* fax : {"pil-1-group3.tif", "pil-1-group4.tif"}) {
        variants.push_back({fax, TReference::Pillow, 0});
    }
    variants.push_back({"pil-LAB-raw.tif", TReference::ImageMagick, 2.0});
    variants.push_back({"pil-orientation.tif", TReference::ImageMagick, 0});
    variants.push_back({"pil-pages.tif", TReference::Pillow, 0});
    return variants;
}

std::vector<TVariant> OddVariants() {
    std::vector<TVariant> variants = {
        // Strip layout as careless writers leave it.
        {"odd-counts-missing.tif", TReference::Pillow, 0},
        {"odd-counts-too-large.tif", TReference::ImageMagick, 0},
        {"odd-counts-zero.tif", TReference::ImageMagick, 0},
        {"odd-rows-per-strip-0.tif", TReference::Picture, 0},
        {"odd-rows-per-strip-beyond.tif", TReference::ImageMagick, 0},
        {"odd-rows-per-strip-missing.tif", TReference::ImageMagick, 0},
        {"odd-deflate-counts-missing.tif", TReference::Picture, 0},
        // Samples beyond the color model, of no declared kind.
        {"odd-extra-plain-sample.tif", TReference::ImageMagick, 0},
        {"odd-extra-absent.tif", TReference::ImageMagick, 0},
        {"odd-gray-extra-unnamed.tif", TReference::ImageMagick, 0},
        // Palettes of every width, with 16-bit indices and with SampleFormat.
        {"odd-palette1.tif", TReference::ImageMagick, 0},
        {"odd-palette2.tif", TReference::ImageMagick, 0},
        {"odd-palette4.tif", TReference::ImageMagick, 0},
        {"odd-palette8.tif", TReference::ImageMagick, 0},
        {"odd-palette8-sampleformat.tif", TReference::ImageMagick, 0},
        {"odd-palette16.tif", TReference::ImageMagick, 0},
        // Tiles that are no multiple of 16, and larger than the image.
        {"odd-tiles-17x13.tif", TReference::ImageMagick, 0},
        {"odd-tiles-8x8.tif", TReference::ImageMagick, 0},
        {"odd-tiles-64x64.tif", TReference::ImageMagick, 0},
        // Wide and floating-point samples, most significant byte first.
        {"odd-float16-mm.tif", TReference::ImageMagick, 0.5},
        {"odd-float32-mm.tif", TReference::ImageMagick, 0.5},
        {"odd-float64-mm.tif", TReference::ImageMagick, 0.5},
        {"odd-rgb-float32-mm.tif", TReference::ImageMagick, 0.5},
        {"odd-uint32-mm.tif", TReference::ImageMagick, 0.5},
        // Tags that only describe (ICC, XMP, IPTC, orientation, SubIFDs).
        {"odd-descriptive-tags.tif", TReference::ImageMagick, 0},
        // Black and white either way round, fill order 2, gray min-is-white.
        {"odd-mono-minisblack.tif", TReference::ImageMagick, 0},
        {"odd-mono-miniswhite.tif", TReference::ImageMagick, 0},
        {"odd-mono-fillorder2.tif", TReference::ImageMagick, 0},
        {"odd-mono-fillorder2-packbits.tif", TReference::ImageMagick, 0},
        {"odd-gray-miniswhite-deflate.tif", TReference::ImageMagick, 0},
        {"odd-photometric-absent.tif", TReference::Pillow, 0},
        {"odd-deflate-old-code.tif", TReference::ImageMagick, 0},
        // The differencing predictor with PackBits is undone as with every
        // other codec (libtiff ignores it there and shows the differences).
        {"odd-packbits-predictor.tif", TReference::Picture, 0},
        // JPEG strips that are complete streams, with and without the
        // subsampling tag; old-style JPEG in its two layouts.
        {"odd-jpeg-no-tables.tif", TReference::ImageMagick, 1.5},
        {"odd-jpeg-no-subsampling-tag.tif", TReference::ImageMagick, 1.5},
        {"odd-old-jpeg-interchange.tif", TReference::Pillow, 4.0},
        {"odd-old-jpeg-strip.tif", TReference::Pillow, 4.0},
        // Interchange format lengths that are wrong, and streams in several
        // strips (restart intervals without their markers): read as libtiff
        // puts them together. libtiff repeats chroma samples where libjpeg
        // interpolates.
        {"odd-old-jpeg-length-short.tif", TReference::Libtiff, 4.0},
        {"odd-old-jpeg-length-zero.tif", TReference::Libtiff, 4.0},
        {"odd-old-jpeg-length-beyond.tif", TReference::Libtiff, 4.0},
        {"odd-old-jpeg-several-strips.tif", TReference::Libtiff, 4.0},
        {"odd-old-jpeg-several-strips-untagged.tif", TReference::Libtiff, 4.0},
        // Old-style JPEG with its tables in tags, bare scans in strips and
        // tiles: libtiff repeats chroma samples where libjpeg interpolates.
        {"odd-old-jpeg-tables.tif", TReference::Libtiff, 4.0},
        {"odd-old-jpeg-tables-tiled.tif", TReference::Companion, 1.0},
        {"odd-old-jpeg-tables-gray.tif", TReference::Libtiff, 0},
        {"odd-old-jpeg-neither.tif", TReference::Picture, 0, NotSupported},
        {"odd-old-jpeg-tables-overfull.tif", TReference::Picture, 0, NotSupported},
        // Adobe's inverted CMYK shown as stored, as libtiff's readers show it.
        {"odd-jpeg-cmyk-adobe.tif", TReference::ImageMagick, 1.0},
        // No Compression tag: the TIFF default, uncompressed.
        {"odd-compression-absent.tif", TReference::ImageMagick, 0},
        // Uncompressed subsampled YCbCr: ImageMagick takes the samples as
        // they lie; libtiff's RGBA interface upsamples them.
        {"odd-ycbcr-2x2-mm.tif", TReference::Libtiff, 0.5},
        // libtiff truncates the scaled levels where we round.
        {"odd-ycbcr-video-range.tif", TReference::Libtiff, 1.0},
    };
    for (const char* sampling : {"1x1", "2x1", "2x2", "4x1", "4x2", "4x4"}) {
        for (const char* position : {"1", "2"}) {
            variants.push_back(
                {std::string("odd-ycbcr-") + sampling + "-position" + position + ".tif",
                 TReference::Libtiff, 0.5});
        }
    }
    // Codecs that are still refused: JBIG, SGILog, JPEG 2000.
    for (const char* code : {"34661", "34676", "34712"}) {
        variants.push_back({std::string("odd-compression-") + code + ".tif", TReference::Picture, 0,
                            NotSupported});
    }
    // LZMA, ZSTD and WebP labels on uncompressed samples: no block decodes.
    for (const char* code : {"34925", "50000", "50001"}) {
        variants.push_back({std::string("odd-compression-") + code + ".tif", TReference::White, 0});
    }
    return variants;
}

class TIFFVariants : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new TTempFolder;
        written_ = RunCommand(Script() + " write '" + folder_->Path("") + "'");
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    std::vector<std::uint8_t> Expected(const std::string& Path, TReference Reference) const {
        switch (Reference) {
            case TReference::ImageMagick:
                return ReferenceRGB(Path);
            case TReference::Pillow:
                return PillowRGB(Path);
            case TReference::Libtiff:
                return LibtiffRGB(Path);
            case TReference::Picture:
                return ReferenceRGB(folder_->Path("picture.ppm"));
            case TReference::Companion:
                return ReferenceRGB(Path.substr(0, Path.rfind('.')) + ".ppm");
            case TReference::White:
                break;
        }
        return {};
    }

    // Loads every variant; counts those within a mean difference of 4 of
    // their reference (the figure reported for the real-world goal).
    void Check(const std::vector<TVariant>& Variants) {
        int matching = 0;
        for (const TVariant& v : Variants) {
            SCOPED_TRACE(v.File);
            const std::string path = folder_->Path(v.File);
            std::unique_ptr<TTIFFGraphic> graphic;
            std::string error;
            try {
                graphic = LoadTIFF(path);
            } catch (const Exception& e) {
                error = e.Message();
            }
            if (v.Error != nullptr) {
                EXPECT_EQ(error, v.Error);
                continue;
            }
            if (!error.empty()) {
                ADD_FAILURE() << error;
                continue;
            }
            const auto rgb = BitmapRGB(*graphic);
            const auto expected = v.Reference == TReference::White
                                      ? std::vector<std::uint8_t>(rgb.size(), 255)
                                      : Expected(path, v.Reference);
            ASSERT_FALSE(expected.empty()) << "no reference";
            const double mean = MeanDifference(rgb, expected);
            EXPECT_LE(mean, v.Tolerance);
            matching += mean <= 4.0 ? 1 : 0;
        }
        std::cout << matching << " of " << Variants.size() << " variants within 4 of their "
                  << "reference\n";
    }

    static TTempFolder* folder_;
    static bool written_;
};

TTempFolder* TIFFVariants::folder_ = nullptr;
bool TIFFVariants::written_ = false;

TEST_F(TIFFVariants, EveryPillowModeAndCompression) {
    ASSERT_TRUE(written_) << "tiff_variants.py needs python3-pil";
    Check(PillowVariants());
}

TEST_F(TIFFVariants, OddWritersAndDamagedLayouts) {
    ASSERT_TRUE(written_) << "tiff_variants.py needs python3-pil";
    Check(OddVariants());
}

}  // namespace
}  // namespace corvala
