// Copies of the test files cut short or with flipped bits, made here: each
// loads or fails with one of our exceptions (the sanitizer builds watch the
// memory); cut WebP stills and raw files always fail.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/CameraRawGraphic.h"
#include "imaging/formats/GIFGraphic.h"
#include "imaging/formats/WebPGraphic.h"
#include "tests/webp_gif_raw/ReferenceImages.h"

namespace corvala::testing {
namespace {

namespace fs = std::filesystem;

// Loads a copy; true when it loaded, false when it failed with one of our
// exceptions (anything else escapes and fails the test).
bool LoadCopy(TImageGraphic& Reader, const std::vector<std::uint8_t>& Bytes) {
    TMemoryStream stream(Bytes);
    try {
        Reader.LoadFromStream(stream);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

struct TDamageCase {
    const char* Name;
    const char* Folder;
    std::vector<std::string> Extensions;
    std::function<std::unique_ptr<TImageGraphic>()> MakeReader;
    // Raw files develop for a while: fewer copies of them.
    std::vector<double> CutFractions = {0.1, 0.5, 0.9};
    int FlippedCopies = 4;
};

void PrintTo(const TDamageCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class DamagedCopies : public ::testing::TestWithParam<TDamageCase> {};

TEST_P(DamagedCopies, LoadOrFailCleanly) {
    const TDamageCase& format = GetParam();
    const auto files = TestFiles(format.Folder, format.Extensions);
    ASSERT_FALSE(files.empty());
    std::uint32_t seed = 12345;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
        for (const double fraction : format.CutFractions) {
            std::vector<std::uint8_t> cut(bytes.begin(),
                                          bytes.begin() + std::ptrdiff_t(bytes.size() * fraction));
            auto reader = format.MakeReader();
            LoadCopy(*reader, cut);
        }
        for (int copy = 0; copy < format.FlippedCopies; ++copy) {
            std::vector<std::uint8_t> flipped = bytes;
            for (int flip = 0; flip < 1 + copy * 3; ++flip) {
                seed = seed * 1664525u + 1013904223u;
                const std::size_t at = (seed >> 8) % flipped.size();
                flipped[at] ^= std::uint8_t(1u << (seed & 7));
            }
            auto reader = format.MakeReader();
            LoadCopy(*reader, flipped);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DamagedCopies,
    ::testing::Values(
        TDamageCase{
            "WebP", "modern/webp", {".webp"}, [] { return std::make_unique<TWebPGraphic>(); }},
        TDamageCase{"GIF", "modern/gif", {".gif"}, [] { return std::make_unique<TGIFGraphic>(); }},
        TDamageCase{
            "CameraRaw",
            "modern/raw/exiftool",
            {".cr2", ".cr3", ".crw", ".dng", ".nef", ".raf", ".rw2", ".mrw", ".iiq", ".x3f"},
            [] {
                auto reader = std::make_unique<TCameraRawGraphic>();
                reader->SetMinimumDecodeSize(64, 64);
                return reader;
            }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(DamagedCopies, CutWebPStillsFail) {
    for (const fs::path& file : TestFiles("modern/webp/pillow", {".webp"})) {
        SCOPED_TRACE(file.string());
        const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
        TWebPGraphic reader;
        EXPECT_FALSE(LoadCopy(reader, cut));
    }
}

TEST(DamagedCopies, CutRawDevelopmentFails) {
    // Half of the DNG's samples are missing: LibRaw would develop the rest
    // from whatever its buffers held.
    const std::vector<std::uint8_t> bytes =
        ReadFileBytes(fs::path(CORVALA_TESTDATA_DIR) / "modern/raw/tinydng/colorchart.dng");
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
    TCameraRawGraphic reader;
    EXPECT_FALSE(LoadCopy(reader, cut));
}

}  // namespace
}  // namespace corvala::testing
