// The JPEG XL reader against libjxl's own djxl over every JPEG XL file of
// the shared test images, and its own rules: the first frame, orientation
// applied, gray and alpha layouts, the size cap.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/ReaderFactory.h"
#include "imaging/formats/JXLGraphic.h"
#include "tests/heif_jxl/ModernTestSupport.h"

namespace corvala {
namespace {

using namespace modern;

const char kConformance[] = "jxl/libjxl-conformance/testcases/";

std::unique_ptr<TJXLGraphic> LoadJXL(const std::vector<std::uint8_t>& Bytes) {
    auto reader = std::make_unique<TJXLGraphic>();
    TMemoryStream stream(Bytes);
    reader->LoadFromStream(stream);
    return reader;
}

std::unique_ptr<TJXLGraphic> LoadJXL(const fs::path& Path) {
    return LoadJXL(ReadFileBytes(Path));
}

TEST(JXLReader, FilesMatchDjxl) {
    const auto files = TestFiles("jxl", {".jxl"});
    ASSERT_FALSE(files.empty()) << "no JPEG XL files in the shared test images";
    TTempFolder folder;
    int read = 0;
    int within = 0;
    int refused = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::unique_ptr<TJXLGraphic> ours;
        std::string failure;
        try {
            ours = LoadJXL(file);
        } catch (const EInvalidGraphic& e) {
            failure = e.what();
        }
        const auto reference = DjxlReference(file, folder);
        ASSERT_TRUE(!reference || *reference) << "djxl wrote no readable PAM";
        if (!reference) {
            ++refused;
            EXPECT_FALSE(ours) << "djxl refuses this file";
            continue;
        }
        ++read;
        // djxl is libjxl itself: what it reads, we read.
        ASSERT_TRUE(ours) << "djxl reads it, we fail: " << failure;
        const TDifference difference = Compare(*ours, **reference);
        if (WithinTolerance(difference)) {
            ++within;
        }
        EXPECT_TRUE(WithinTolerance(difference)) << Describe(difference);
        EXPECT_EQ(ours->Properties.Orientation, 0);
    }
    std::printf(
        "jxl: %d of %d files djxl reads are within tolerance; %d refused by djxl and by "
        "us\n",
        within, read, refused);
    EXPECT_GE(within * 10, read * 9);
}

TEST(JXLReader, LayoutsFollowTheSamples) {
    const struct {
        const char* Name;
        TPixelFormat Format;
        TColorModel Model;
        bool Alpha;
    } cases[] = {
        {"grayscale", pf8bit, cmGray, false},
        {"bicycles", pf24bit, cmRGB, false},
        {"alpha_nonpremultiplied", pf32bit, cmRGBA, true},
        {"lossless_pfm", pf24bit, cmRGB, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto reader = LoadJXL(TestFile(std::string(kConformance) + c.Name + "/input.jxl"));
        EXPECT_EQ(reader->PixelFormat(), c.Format);
        EXPECT_EQ(reader->Properties.ColorModel, c.Model);
        EXPECT_EQ(reader->HasAlpha(), c.Alpha);
        EXPECT_EQ(reader->Properties.SampleBits, 8);
    }
}

TEST(JXLReader, OrientationIsAppliedToTheSize) {
    // Stored anti-transposed (orientation 7): the picture comes out with its
    // sides swapped, and the properties say so before the load.
    const fs::path file = TestFile(std::string(kConformance) + "sunset_logo/input.jxl");
    const std::string info = CommandOutput("jxlinfo " + Quoted(file));
    std::uint32_t storedWidth = 0, storedHeight = 0;
    const auto at = info.find("JPEG XL image, ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(info.c_str() + at, "JPEG XL image, %ux%u", &storedWidth, &storedHeight),
              2);
    ASSERT_NE(info.find("Orientation: 7"), std::string::npos);
    TJXLGraphic reader;
    TMemoryStream stream(ReadFileBytes(file));
    ASSERT_TRUE(reader.ReadProperties(stream, 0));
    EXPECT_EQ(reader.Properties.ImageWidth, storedHeight);
    EXPECT_EQ(reader.Properties.ImageHeight, storedWidth);
    stream.SetPosition(0);
    reader.LoadFromStream(stream);
    EXPECT_EQ(reader.Width(), std::int32_t(storedHeight));
    EXPECT_EQ(reader.Height(), std::int32_t(storedWidth));
    EXPECT_EQ(reader.Properties.Orientation, 0);
}

TEST(JXLReader, AnimationGivesItsFirstFrame) {
    TTempFolder folder;
    const fs::path file = TestFile(std::string(kConformance) + "animation_icos4d/input.jxl");
    const auto ours = LoadJXL(file);
    // djxl writes the first frame of an animation to a PAM file.
    const auto reference = DjxlReference(file, folder);
    ASSERT_TRUE(reference && *reference);
    const TDifference difference = Compare(*ours, **reference);
    EXPECT_TRUE(WithinTolerance(difference)) << Describe(difference);
}

TEST(JXLReader, RecognitionAndFactory) {
    TJXLGraphic reader;
    TMemoryStream stream(ReadFileBytes(TestFile(std::string(kConformance) + "cafe/input.jxl")));
    EXPECT_TRUE(reader.RecognizesStream(stream));
    EXPECT_EQ(stream.Position(), 0);
    TMemoryStream png(ReadFileBytes(fs::path(CORVALA_TESTDATA_DIR) / "pngsuite/basn2c08.png"));
    EXPECT_FALSE(reader.RecognizesStream(png));
    EXPECT_THROW(reader.LoadFromStream(png), EInvalidGraphic);
    EXPECT_NE(dynamic_cast<TJXLGraphic*>(CreateReader(TReaderKind::JPEGXL).get()), nullptr);
}

// A bare codestream of nothing but its headers: the signature, a size
// header for Width x Height and image metadata left at their defaults
// (8-bit sRGB, no alpha), then zero bytes.
std::vector<std::uint8_t> HeaderOnlyCodestream(std::uint32_t Width, std::uint32_t Height) {
    std::vector<bool> bits;
    const auto put = [&bits](std::uint32_t value, int n) {
        for (int i = 0; i < n; ++i) {
            bits.push_back(((value >> i) & 1) != 0);
        }
    };
    // Sizes minus one as U32(Bits(9), Bits(13), Bits(18), Bits(30)): the
    // 30-bit form.
    put(0, 1);  // not small
    put(3, 2);
    put(Height - 1, 30);
    put(0, 3);  // no fixed ratio: the width follows
    put(3, 2);
    put(Width - 1, 30);
    put(1, 1);  // all metadata default
    std::vector<std::uint8_t> bytes = {0xFF, 0x0A};
    bytes.resize(2 + (bits.size() + 7) / 8 + 256, 0);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        bytes[2 + i / 8] |= std::uint8_t(bits[i] ? 1u << (i % 8) : 0u);
    }
    return bytes;
}

TEST(JXLReader, SizeIsCappedFromTheHeader) {
    const struct {
        std::uint32_t Width, Height;
    } cases[] = {
        // Past what a bitmap may hold.
        {40000, 40000},
        {2'000'000, 10},
        // A bitmap would hold it, but not with libjxl's float planes beside it.
        {10000, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        const auto bytes = HeaderOnlyCodestream(c.Width, c.Height);
        TJXLGraphic reader;
        TMemoryStream stream(bytes);
        ASSERT_TRUE(reader.ReadProperties(stream, 0));
        EXPECT_EQ(reader.Properties.ImageWidth, c.Width);
        EXPECT_EQ(reader.Properties.ImageHeight, c.Height);
        stream.SetPosition(0);
        EXPECT_THROW(reader.LoadFromStream(stream), ETooLargeGraphic);
        EXPECT_TRUE(reader.Empty());
    }
}

}  // namespace
}  // namespace corvala
