/*
 * Tests TJPEGImage, which reads only the header when it loads and decodes pixels on the first
 * PixelBitmap call. Those pixels are kept until a new load or a different decode scale drops them.
 * Pictures come from test-data files or from JPEGs built in memory by test::EncodeJpeg. Colour
 * output is compared with ImageMagick's decoding when convert can be run. Damaged, truncated and
 * foreign data must raise EInvalidGraphic at load or at decode and print nothing. Reduced decoding
 * picks a scale in eighths from a minimum size.
 */
#include "framework/JPEGImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "JpegWriter.h"
#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/ImageOrientation.h"
#include "support/ExifWriter.h"
#include "tests/support/TestData.h"

namespace corvala {
namespace {

const std::string kJpegDir = std::string(CORVALA_TESTDATA_DIR) + "/jpeg/";

std::vector<std::uint8_t> ReadFile(const std::string& name) {
    TMemoryStream stream;
    stream.LoadFromFile(name);
    return stream.Data();
}

void Load(TJPEGImage& image, std::vector<std::uint8_t> data) {
    TMemoryStream stream(std::move(data));
    image.LoadFromStream(stream);
}

// The pixels of a file as ImageMagick decodes them (an independent
// reference for size and byte order), as RGB bytes; empty without convert.
std::vector<std::uint8_t> ReferenceRgb(const std::string& file, int& width, int& height) {
    // The path is single-quoted for the shell and stderr is discarded, so a missing convert shows
    // up as a failed header read below.
    const std::string command = "convert '" + file + "' -depth 8 ppm:- 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return {};
    }
    int maxValue = 0;
    // Spaces in the format match any whitespace between the P6 header fields. The fgetc then skips
    // the single whitespace byte that ends the header before the raw samples.
    if (std::fscanf(pipe.get(), "P6 %d %d %d", &width, &height, &maxValue) != 3) {
        return {};
    }
    std::fgetc(pipe.get());
    std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
    if (std::fread(rgb.data(), 1, rgb.size(), pipe.get()) != rgb.size()) {
        return {};
    }
    return rgb;
}

double MeanDifferenceBgrToRgb(const TBitmap& bitmap, const std::vector<std::uint8_t>& rgb) {
    double sum = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const std::size_t i =
                (std::size_t(y) * std::size_t(bitmap.Width()) + std::size_t(x)) * 3;
            // Bitmap rows hold blue, green, red, so row byte 2 is compared with the reference red
            // at i and byte 0 with its blue at i + 2. The uint8 operands promote to int, so the
            // difference can be negative before std::abs. The result is the mean absolute
            // difference per sample.
            sum += std::abs(row[x * 3 + 2] - rgb[i]) + std::abs(row[x * 3 + 1] - rgb[i + 1]) +
                   std::abs(row[x * 3] - rgb[i + 2]);
        }
    }
    return sum / double(rgb.size());
}

TEST(JPEGImage, LoadReadsOnlyTheHeader) {
    CORVALA_REQUIRE_TESTDATA();
    TJPEGImage image;
    image.LoadFromFile(kJpegDir + "testorig.jpg");
    EXPECT_EQ(image.Width(), 227);
    EXPECT_EQ(image.Height(), 149);
    EXPECT_FALSE(image.Grayscale());
    // Size and colour kind come from the header alone; nothing is decoded yet.
    EXPECT_FALSE(image.Decoded());
}

TEST(JPEGImage, ColourFilesDecodeToBgrLikeAnIndependentDecoder) {
    CORVALA_REQUIRE_TESTDATA();
    for (const char* name : {"testorig.jpg", "testimgint.jpg", "testimgari.jpg"}) {
        SCOPED_TRACE(name);
        TJPEGImage image;
        image.LoadFromFile(kJpegDir + name);
        const TBitmap& bitmap = image.PixelBitmap();
        EXPECT_TRUE(image.Decoded());
        EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
        ASSERT_EQ(bitmap.Width(), image.Width());
        ASSERT_EQ(bitmap.Height(), image.Height());
        int w = 0, h = 0;
        const auto reference = ReferenceRgb(kJpegDir + name, w, h);
        if (reference.empty()) {
            // GTEST_SKIP returns from the test body, so without convert the remaining files go
            // unchecked too.
            GTEST_SKIP() << "ImageMagick convert not available";
        }
        ASSERT_EQ(w, bitmap.Width());
        ASSERT_EQ(h, bitmap.Height());
        // Different inverse DCTs differ by a level or two, never more on average.
        EXPECT_LT(MeanDifferenceBgrToRgb(bitmap, reference), 2.0);
    }
}

TEST(JPEGImage, ArithmeticCodedFileMatchesItsHuffmanTwin) {
    CORVALA_REQUIRE_TESTDATA();
    TJPEGImage arithmetic;
    TJPEGImage huffman;
    arithmetic.LoadFromFile(kJpegDir + "testimgari.jpg");
    huffman.LoadFromFile(kJpegDir + "testorig.jpg");
    const TBitmap& a = arithmetic.PixelBitmap();
    const TBitmap& b = huffman.PixelBitmap();
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width() * 3; ++x) {
            sum += std::abs(a.ScanLine(y)[x] - b.ScanLine(y)[x]);
        }
    }
    // The mean absolute difference per sample must be below one level: two codings of the same
    // picture decode almost alike.
    EXPECT_LT(sum / (a.Width() * a.Height() * 3), 1.0);
}

TEST(JPEGImage, TwelveBitFileFailsAtLoad) {
    CORVALA_REQUIRE_TESTDATA();
    TJPEGImage image;
    EXPECT_THROW(image.LoadFromFile(kJpegDir + "monkey12.jpg"), EInvalidGraphic);
}

TEST(JPEGImage, GreyFilesDecodeToAQuantisedPalette) {
    const int w = 64, h = 16;
    std::vector<std::uint8_t> grey(std::size_t(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A horizontal ramp: column x holds 4x, from 0 at x 0 to 252 at x 63.
            grey[std::size_t(y * w + x)] = std::uint8_t(x * 4);
        }
    }
    TJPEGImage image;
    Load(image, test::EncodeJpeg(grey, w, h, 1));
    EXPECT_TRUE(image.Grayscale());
    const TBitmap& bitmap = image.PixelBitmap();
    ASSERT_EQ(bitmap.PixelFormat(), pf8bit);
    const TPalette& palette = bitmap.Palette();
    ASSERT_GE(palette.size(), 2u);
    ASSERT_LE(palette.size(), std::size_t(TJPEGImage::kGrayColors));
    for (const auto& e : palette) {
        EXPECT_EQ(e.peRed, e.peGreen);
        EXPECT_EQ(e.peRed, e.peBlue);
    }
    // The ramp comes back as a ramp: dithering moves a pixel a few levels.
    for (int x = 0; x < w; x += 7) {
        const std::uint8_t index = bitmap.ScanLine(8)[x];
        ASSERT_LT(index, palette.size());
        EXPECT_NEAR(palette[index].peRed, x * 4, 6) << "x " << x;
    }
}

TEST(JPEGImage, CmykFilesDecodeToColour) {
    // Adobe applications store CMYK inverted: pure red is C 0, M 255, Y 255,
    // K 0, written as 255, 0, 0, 255.
    const int w = 16, h = 16;
    std::vector<std::uint8_t> cmyk;
    for (int i = 0; i < w * h; ++i) {
        cmyk.insert(cmyk.end(), {255, 0, 0, 255});
    }
    TJPEGImage image;
    Load(image, test::EncodeJpeg(cmyk, w, h, 4, 100));
    const TBitmap& bitmap = image.PixelBitmap();
    ASSERT_EQ(bitmap.PixelFormat(), pf24bit);
    // This is pixel (8, 8) in BGR order: blue and green must stay below 8 and red above 247, so
    // the inverted CMYK comes back as red.
    const std::uint8_t* px = bitmap.ScanLine(8) + 8 * 3;
    EXPECT_LT(px[0], 8);
    EXPECT_LT(px[1], 8);
    EXPECT_GT(px[2], 247);
}

TEST(JPEGImage, ProgressiveFileDecodes) {
    std::vector<std::uint8_t> rgb(std::size_t(40 * 30 * 3), 200);
    TJPEGImage image;
    Load(image, test::EncodeJpeg(rgb, 40, 30, 3, 90, true));
    const TBitmap& bitmap = image.PixelBitmap();
    EXPECT_NEAR(bitmap.ScanLine(15)[60], 200, 2);
}

TEST(JPEGImage, OtherDataFailsAtLoad) {
    CORVALA_REQUIRE_TESTDATA();
    // Each of these must fail at load. Afterwards the width stays 0 and PixelBitmap raises as
    // well, so a failed load leaves no picture behind.
    const std::vector<std::vector<std::uint8_t>> cases = {
        {},
        {0xFF},
        {'h', 'e', 'l', 'l', 'o', '\n'},
        ReadFile(std::string(CORVALA_TESTDATA_DIR) + "/pngsuite/basn2c08.png"),
        {0xFF, 0xD8, 0xFF, 0xD9},  // start and end of image, nothing between
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        TJPEGImage image;
        EXPECT_THROW(Load(image, cases[i]), EInvalidGraphic);
        EXPECT_EQ(image.Width(), 0);
        EXPECT_THROW(image.PixelBitmap(), EInvalidGraphic);
    }
}

TEST(JPEGImage, DataThatFailsOnlyWhenDecodedRaisesThenAndAgain) {
    CORVALA_REQUIRE_TESTDATA();
    // Without its quantisation tables the header still reads; libjpeg finds
    // them missing when decoding starts.
    auto data = ReadFile(kJpegDir + "testorig.jpg");
    // Walks the marker segments after the 2-byte SOI. Each segment is 0xFF, a marker byte and a
    // big-endian length that counts its own two bytes, so a length of 0x0043 spans 2 + 67 = 69
    // bytes. The walk stops at start of scan (0xDA), at a byte other than 0xFF, or when fewer than
    // four bytes remain.
    for (std::size_t i = 2; i + 4 <= data.size() && data[i] == 0xFF && data[i + 1] != 0xDA;) {
        const std::size_t length = std::size_t(data[i + 2] << 8 | data[i + 3]);
        // Quantisation table segments (0xDB) are cut out and i stays put, since the next segment
        // now begins there.
        if (data[i + 1] == 0xDB) {
            data.erase(data.begin() + std::ptrdiff_t(i),
                       data.begin() + std::ptrdiff_t(i + 2 + length));
        } else {
            i += 2 + length;
        }
    }
    TJPEGImage image;
    Load(image, data);
    EXPECT_EQ(image.Width(), 227);
    // Decoding raises, Decoded stays false, and the second call must raise again rather than
    // return a bitmap.
    EXPECT_THROW(image.PixelBitmap(), EInvalidGraphic);
    EXPECT_FALSE(image.Decoded());
    EXPECT_THROW(image.PixelBitmap(), EInvalidGraphic);
}

TEST(JPEGImage, MissingFileFailsAtLoad) {
    TJPEGImage image;
    EXPECT_THROW(image.LoadFromFile(kJpegDir + "no such file.jpg"), EStreamError);
}

// Loads and decodes; a damaged file must either work or raise
// EInvalidGraphic, never crash, abort or raise anything else.
void LoadAndDecodeOrRaise(const std::vector<std::uint8_t>& data, int& failures) {
    TJPEGImage image;
    // Only EInvalidGraphic is caught; any other exception leaves this function and fails the test.
    // Caught failures are counted so that callers can require at least one.
    try {
        Load(image, data);
        const TBitmap& bitmap = image.PixelBitmap();
        EXPECT_EQ(bitmap.Width(), image.Width());
    } catch (const EInvalidGraphic&) {
        ++failures;
    }
}

TEST(JPEGImage, TruncatedFilesNeverAbort) {
    CORVALA_REQUIRE_TESTDATA();
    for (const char* name : {"testorig.jpg", "testimgari.jpg", "testimgint.jpg", "monkey12.jpg"}) {
        SCOPED_TRACE(name);
        const auto data = ReadFile(kJpegDir + name);
        int failures = 0;
        for (std::size_t length :
             {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(20), std::size_t(200),
              data.size() / 4, data.size() / 2, data.size() - 2, data.size() - 1}) {
            SCOPED_TRACE(length);
            LoadAndDecodeOrRaise({data.begin(), data.begin() + std::ptrdiff_t(length)}, failures);
        }
        EXPECT_GT(failures, 0);
    }
}

TEST(JPEGImage, TruncatedImageDataDecodesQuietly) {
    CORVALA_REQUIRE_TESTDATA();
    // libjpeg fills a file that ends early with grey and warns; the warning
    // is counted, not printed.
    auto data = ReadFile(kJpegDir + "testorig.jpg");
    // Half the file ends inside the compressed image data, so decoding runs out of input early.
    data.resize(data.size() / 2);
    TJPEGImage image;
    testing::internal::CaptureStderr();
    Load(image, data);
    image.PixelBitmap();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_GT(image.Warnings(), 0);
}

TEST(JPEGImage, FlippedBytesNeverAbort) {
    CORVALA_REQUIRE_TESTDATA();
    for (const char* name : {"testorig.jpg", "testimgari.jpg", "testimgint.jpg"}) {
        SCOPED_TRACE(name);
        const auto original = ReadFile(kJpegDir + name);
        std::uint32_t seed = 12345;
        int failures = 0;
        testing::internal::CaptureStderr();
        for (int round = 0; round < 150; ++round) {
            auto data = original;
            // Damage the header more often than the image data.
            for (int flips = 0; flips < 3; ++flips) {
                // This is a linear congruential step, and uint32 arithmetic wraps modulo 2^32. A
                // draw with (seed >> 8) % 4 == 0, one in four, lets the flip land anywhere;
                // otherwise it stays within the first 700 bytes, or the whole file if that is
                // shorter.
                seed = seed * 1103515245u + 12345u;
                const std::size_t range =
                    (seed >> 8) % 4 == 0 ? data.size() : std::min<std::size_t>(data.size(), 700);
                seed = seed * 1103515245u + 12345u;
                // Byte and bit come from different bit ranges of the same draw: (seed >> 4) %
                // range picks the byte and (seed >> 20) % 8 the bit XORed.
                const std::size_t at = (seed >> 4) % range;
                data[at] = std::uint8_t(data[at] ^ (1u << ((seed >> 20) % 8)));
            }
            LoadAndDecodeOrRaise(data, failures);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_GT(failures, 0);
    }
}

TEST(JPEGImage, ReloadReplacesThePreviousImage) {
    CORVALA_REQUIRE_TESTDATA();
    TJPEGImage image;
    image.LoadFromFile(kJpegDir + "testorig.jpg");
    image.PixelBitmap();
    std::vector<std::uint8_t> grey(8 * 8, 100);
    Load(image, test::EncodeJpeg(grey, 8, 8, 1));
    // The new load drops the pixels decoded from testorig.jpg, and the next bitmap is the
    // 8-pixel-wide grey one.
    EXPECT_FALSE(image.Decoded());
    EXPECT_EQ(image.PixelBitmap().Width(), 8);
    EXPECT_EQ(image.PixelBitmap().PixelFormat(), pf8bit);
}

TEST(JPEGImage, ExifOrientationIsKeptFromTheHeader) {
    const std::vector<std::uint8_t> plain =
        test::EncodeJpeg(std::vector<std::uint8_t>(16 * 8 * 3, 90), 16, 8, 3);
    const std::string bytes(plain.begin(), plain.end());
    TJPEGImage image;
    Load(image, plain);
    EXPECT_TRUE(image.ExifBlock().empty());
    EXPECT_EQ(GraphicOrientation(image), 1);
    // Orientation 6 must be read in both byte orders, and the header width stays 16, so the tag
    // does not swap the reported size.
    for (const bool motorola : {false, true}) {
        const std::string tagged = test::WithExifOrientation(bytes, 6, motorola);
        Load(image, std::vector<std::uint8_t>(tagged.begin(), tagged.end()));
        EXPECT_EQ(GraphicOrientation(image), 6);
        EXPECT_EQ(image.Width(), 16);
    }
    // An APP1 segment of another kind (XMP) before the Exif one is passed over.
    const std::string xmp =
        test::WithApp1(test::WithExifOrientation(bytes, 3), "http://ns.adobe.com/xap/1.0/\0<x/>");
    Load(image, std::vector<std::uint8_t>(xmp.begin(), xmp.end()));
    EXPECT_EQ(GraphicOrientation(image), 3);
    // A damaged Exif block: the picture loads and decodes as stored.
    std::string damaged = test::WithExifOrientation(bytes, 6);
    damaged[4 + 2 + 6 + 4] = char(0x7F);  // directory offset far beyond the block
    Load(image, std::vector<std::uint8_t>(damaged.begin(), damaged.end()));
    EXPECT_EQ(GraphicOrientation(image), 1);
    EXPECT_EQ(image.PixelBitmap().Width(), 16);
}

TEST(JPEGImage, ReducedDecodingChoosesTheSmallestScaleThatIsLargeEnough) {
    const int w = 200, h = 120;
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = std::uint8_t(i * 7 / 3);
    }
    const std::vector<std::uint8_t> jpeg = test::EncodeJpeg(rgb, w, h, 3);
    // The scale is the smallest s from 1 to 8 whose output, 200 × s / 8 by 120 × s / 8, reaches
    // both minimums. For 26 × 10, s = 1 gives 25 wide, too narrow, so s = 2 gives 50 × 30. For 176
    // × 100, s = 7 gives 175, so s = 8. No minimum, or one above the picture as with 400 × 400,
    // decodes full size.
    const struct {
        int minWidth, minHeight, scale, width, height;
    } cases[] = {
        {0, 0, 8, 200, 120},     {25, 15, 1, 25, 15},     {26, 10, 2, 50, 30},
        {10, 16, 2, 50, 30},     {51, 1, 3, 75, 45},      {100, 60, 4, 100, 60},
        {176, 100, 8, 200, 120}, {175, 105, 7, 175, 105}, {400, 400, 8, 200, 120},
    };
    for (const auto& c : cases) {
        TJPEGImage image;
        Load(image, jpeg);
        image.SetMinimumDecodeSize(c.minWidth, c.minHeight);
        EXPECT_EQ(image.DecodeScale(), c.scale) << c.minWidth << "x" << c.minHeight;
        const TBitmap& bitmap = image.PixelBitmap();
        EXPECT_EQ(bitmap.Width(), c.width);
        EXPECT_EQ(bitmap.Height(), c.height);
        // The header size stays the full size: the fit uses it.
        EXPECT_EQ(image.Width(), w);
    }
    // Grey and CMYK files decode reduced as well.
    for (const int components : {1, 4}) {
        TJPEGImage image;
        Load(image, test::EncodeJpeg(std::vector<std::uint8_t>(std::size_t(w) * h * components, 77),
                                     w, h, components));
        image.SetMinimumDecodeSize(40, 20);
        EXPECT_EQ(image.PixelBitmap().Width(), 50);
        EXPECT_EQ(image.PixelBitmap().Height(), 30);
    }
}

TEST(JPEGImage, AnotherScaleDropsThePixelsDecodedBefore) {
    CORVALA_REQUIRE_TESTDATA();
    TJPEGImage image;
    image.LoadFromFile(kJpegDir + "testorig.jpg");
    image.SetMinimumDecodeSize(50, 10);
    // 227 × 2 / 8 = 56.75 rounds up to 57, the first width reaching 50; s = 1 gives only about 28.
    EXPECT_EQ(image.PixelBitmap().Width(), 57);
    image.SetMinimumDecodeSize(50, 10);
    EXPECT_TRUE(image.Decoded());
    // Repeating the same minimum kept the pixels. Returning to 0 × 0 means scale 8, so the reduced
    // pixels are dropped and the next PixelBitmap decodes the full 227 width.
    image.SetMinimumDecodeSize(0, 0);
    EXPECT_FALSE(image.Decoded());
    EXPECT_EQ(image.PixelBitmap().Width(), 227);
}

}  // namespace
}  // namespace corvala
