// Copies of real files cut short and with bits flipped, made at test time:
// each loads or fails with one of Corvala's exceptions, never anything else.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/HEIFGraphic.h"
#include "imaging/formats/JXLGraphic.h"
#include "tests/heif_jxl/ModernTestSupport.h"

namespace corvala {
namespace {

using namespace modern;

// Only Corvala's Exception is caught; any other exception, or a crash, escapes and fails the test,
// which is what these tests check.
template <class TReader>
void LoadOrFailCleanly(const std::vector<std::uint8_t>& Bytes) {
    TReader reader;
    TMemoryStream stream(Bytes);
    try {
        reader.LoadFromStream(stream);
    } catch (const Exception&) {
    }
}

// Pairs a test file with the loader instantiated for its format, so both tests run one loop over
// HEIF, AVIF and JPEG XL files.
struct TDamageCase {
    const char* File;
    std::function<void(const std::vector<std::uint8_t>&)> Load;
};

const TDamageCase kCases[] = {
    {"heic/strukturag-libheif/tests/data/rainbow-451x461.heic", LoadOrFailCleanly<THEIFGraphic>},
    {"heic/strukturag-libheif/fuzzing/data/corpus/colors-with-alpha-thumbnail.heic",
     LoadOrFailCleanly<THEIFGraphic>},
    {"heic/bigcat88-pillow_heif/tests/images/heif/RGBA_10__29x100.heif",
     LoadOrFailCleanly<THEIFGraphic>},
    {"avif/libavif/tests/data/sofa_grid1x5_420.avif", LoadOrFailCleanly<THEIFGraphic>},
    {"avif/pillow/Tests/images/avif/rot1mir1.avif", LoadOrFailCleanly<THEIFGraphic>},
    {"jxl/libjxl-conformance/testcases/grayscale/input.jxl", LoadOrFailCleanly<TJXLGraphic>},
    {"jxl/libjxl-conformance/testcases/alpha_premultiplied/input.jxl",
     LoadOrFailCleanly<TJXLGraphic>},
    {"jxl/libjxl-conformance/testcases/animation_icos4d/input.jxl", LoadOrFailCleanly<TJXLGraphic>},
};

TEST(DamagedCopies, TruncatedFilesFailCleanly) {
    TTempFolder folder;
    for (const auto& c : kCases) {
        const auto bytes = ReadFileBytes(TestFile(c.File));
        ASSERT_FALSE(bytes.empty()) << c.File;
        // 0.0 yields an empty file and 0.999 drops only the last bytes; a 10,000-byte file cut at
        // 0.3 keeps its first 3,000.
        for (const double fraction : {0.0, 0.01, 0.1, 0.3, 0.5, 0.9, 0.999}) {
            SCOPED_TRACE(std::string(c.File) + " cut at " + std::to_string(fraction));
            const std::vector<std::uint8_t> cut(
                bytes.begin(), bytes.begin() + std::ptrdiff_t(double(bytes.size()) * fraction));
            // Written out as a file would be, then read back.
            const fs::path copy = folder.Path() / "truncated";
            // The same path is overwritten for every cut, so one file in the folder serves all
            // cases.
            WriteFileBytes(copy, cut);
            c.Load(ReadFileBytes(copy));
        }
    }
}

TEST(DamagedCopies, FilesWithFlippedBitsFailCleanly) {
    // A fixed seed makes the damage the same on every run, so a failure can be reproduced.
    std::mt19937 random(20240613);
    TTempFolder folder;
    for (const auto& c : kCases) {
        const auto bytes = ReadFileBytes(TestFile(c.File));
        for (int round = 0; round < 12; ++round) {
            std::vector<std::uint8_t> damaged = bytes;
            // A few flips anywhere, the header included.
            const int flips = 1 + round % 4;
            // flips cycles through 1, 2, 3, 4 over the twelve rounds, each count used three times.
            for (int i = 0; i < flips; ++i) {
                const std::size_t at = random() % damaged.size();
                // One random bit of a random byte is toggled; the same bit may be hit twice and so
                // restored.
                damaged[at] ^= std::uint8_t(1u << (random() % 8));
            }
            SCOPED_TRACE(std::string(c.File) + " round " + std::to_string(round));
            const fs::path copy = folder.Path() / "flipped";
            WriteFileBytes(copy, damaged);
            c.Load(ReadFileBytes(copy));
        }
    }
}

}  // namespace
}  // namespace corvala
