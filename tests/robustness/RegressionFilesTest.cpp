// Inputs that once crashed or hung a reader (found by the fuzz targets),
// kept under tests/<format>/regressions/: each loads, and decodes where the
// format decodes lazily, or fails with one of the library's exceptions.
// Inputs of the decoder targets, under tests/codecs/regressions/ and named
// after their target, run through the same harness as in fuzzing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "framework/Exceptions.h"
#include "framework/JPEGImage.h"
#include "framework/Stream.h"
#include "fuzz/FuzzSupport.h"
#include "imaging/codecs/CCITTDecoder.h"
#include "imaging/codecs/LZWDecoder.h"
#include "imaging/formats/CameraRawGraphic.h"
#include "imaging/formats/ExifOrientation.h"
#include "imaging/formats/GIFGraphic.h"
#include "imaging/formats/HEIFGraphic.h"
#include "imaging/formats/JXLGraphic.h"
#include "imaging/formats/PNGGraphic.h"
#include "imaging/formats/PSDGraphic.h"
#include "imaging/formats/TIFFGraphic.h"
#include "imaging/formats/WebPGraphic.h"

namespace corvala {
namespace {

namespace fs = std::filesystem;

template <class TReader>
void Load(TStream& Stream) {
    TReader reader;
    reader.LoadFromStream(Stream);
}

// Raw files load both ways: the preview (a box) and the development.
void LoadCameraRaw(TStream& Stream) {
    const std::int64_t start = Stream.Position();
    try {
        TCameraRawGraphic reader;
        reader.SetMinimumDecodeSize(64, 64);
        reader.LoadFromStream(Stream);
    } catch (const Exception&) {
    }
    Stream.SetPosition(start);
    Load<TCameraRawGraphic>(Stream);
}

void LoadAndDecodeJPEG(TStream& Stream) {
    TJPEGImage image;
    image.LoadFromStream(Stream);
    image.PixelBitmap();
}

TEST(RegressionFiles, LoadOrFailCleanly) {
    const struct {
        const char* Folder;
        std::function<void(TStream&)> Load;
    } formats[] = {
        {"png", Load<TPNGGraphic>},   {"tiff", Load<TTIFFGraphic>}, {"psd", Load<TPSDGraphic>},
        {"jpeg", LoadAndDecodeJPEG},  {"heif", Load<THEIFGraphic>}, {"jxl", Load<TJXLGraphic>},
        {"webp", Load<TWebPGraphic>}, {"gif", Load<TGIFGraphic>},   {"raw", LoadCameraRaw},
    };
    for (const auto& format : formats) {
        const fs::path folder =
            fs::path(CORVALA_SOURCE_DIR) / "tests" / format.Folder / "regressions";
        if (!fs::is_directory(folder)) {
            continue;
        }
        for (const auto& entry : fs::directory_iterator(folder)) {
            SCOPED_TRACE(entry.path().string());
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
            TMemoryStream stream(bytes);
            try {
                format.Load(stream);
            } catch (const Exception&) {
            }
        }
    }
}

// Inputs of the exif target: read as an Exif block and as a bare TIFF
// structure, each gives an orientation (a damaged block is ignored, never
// an error).
TEST(RegressionFiles, ExifInputsGiveAnOrientation) {
    const fs::path folder = fs::path(CORVALA_SOURCE_DIR) / "tests" / "exif" / "regressions";
    ASSERT_TRUE(fs::is_directory(folder));
    for (const auto& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        EXPECT_TRUE(ValidOrientation(ReadExifOrientation(bytes.data(), bytes.size())));
        EXPECT_TRUE(ValidOrientation(ReadTIFFOrientation(bytes.data(), bytes.size())));
    }
}

// The layout of the fax targets: options (with Force set), bit order, width.
template <class TFaxDecoder>
void RunFax(fuzz::TFuzzInput& Input, std::uint32_t Force) {
    const std::uint32_t options = Input.Long() | Force;
    const std::uint8_t flags = Input.Byte();
    const std::uint32_t width = Input.Word();
    TFaxDecoder decoder(options, (flags & 1) != 0, false, width);
    fuzz::RunDecoder(decoder, Input);
}

TEST(RegressionFiles, DecoderInputsRunCleanly) {
    const struct {
        const char* Target;
        std::function<void(fuzz::TFuzzInput&)> Run;
    } targets[] = {
        {"lzw",
         [](fuzz::TFuzzInput& Input) {
             TLZWDecoder decoder;
             fuzz::RunDecoder(decoder, Input);
         }},
        {"ccittfax2d", [](fuzz::TFuzzInput& Input) { RunFax<TCCITTFax3Decoder>(Input, 1); }},
        {"ccittfax4", [](fuzz::TFuzzInput& Input) { RunFax<TCCITTFax4Decoder>(Input, 0); }},
    };
    const fs::path folder = fs::path(CORVALA_SOURCE_DIR) / "tests" / "codecs" / "regressions";
    ASSERT_TRUE(fs::is_directory(folder));
    for (const auto& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        const std::string name = entry.path().filename().string();
        const auto target = std::find_if(
            std::begin(targets), std::end(targets),
            [&](const auto& t) { return name.rfind(std::string(t.Target) + "-", 0) == 0; });
        ASSERT_NE(target, std::end(targets)) << "no decoder target for " << name;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        fuzz::TFuzzInput input(bytes.data(), bytes.size());
        target->Run(input);
    }
}

}  // namespace
}  // namespace corvala
