// Every WebP, GIF and camera raw file of the shared test images against the
// decoder each format is judged by: files the reference reads load and come
// out close to it, files it refuses fail with one of our exceptions.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Exceptions.h"
#include "imaging/formats/CameraRawGraphic.h"
#include "imaging/formats/GIFGraphic.h"
#include "imaging/formats/WebPGraphic.h"
#include "tests/webp_gif_raw/ReferenceImages.h"

namespace corvala::testing {
namespace {

namespace fs = std::filesystem;

// Writes the reference picture of File to Out; false when the reference
// decoder refuses the file.
using TReferenceDecoder = std::function<bool(const fs::path& File, const fs::path& Out)>;

bool DecodeWithDwebp(const fs::path& File, const fs::path& Out) {
    std::string said;
    if (RunCommand("dwebp -pam " + Quoted(File.string()) + " -o " + Quoted(Out.string()), &said)) {
        return true;
    }
    // dwebp leaves animations to other tools; ImageMagick composes their
    // first frame through libwebp's animation decoder.
    return said.find("animated") != std::string::npos &&
           RunCommand("convert " + Quoted(File.string() + "[0]") + " -coalesce " +
                      Quoted("pam:" + Out.string()));
}

bool DecodeWithImageMagick(const fs::path& File, const fs::path& Out) {
    const std::string first = Quoted(File.string() + "[0]");
    // Browsers take a first frame larger than the screen as the screen;
    // ImageMagick would cut it to the screen.
    std::string sizes;
    RunCommand("identify -format '%w %h %W %H' " + first, &sizes);
    int width = 0, height = 0, screenWidth = 0, screenHeight = 0;
    const bool oversized = std::sscanf(sizes.c_str(), "%d %d %d %d", &width, &height, &screenWidth,
                                       &screenHeight) == 4 &&
                           (width > screenWidth || height > screenHeight);
    // Otherwise the first frame on a see-through screen.
    return RunCommand("convert " + first +
                      (oversized ? " +repage " : " -background none -flatten ") +
                      Quoted("pam:" + Out.string()));
}

bool DecodeWithDcrawEmu(const fs::path& File, const fs::path& Out) {
    std::string said;
    // dcraw_emu writes whatever it made of a file whose data is damaged or
    // missing, and only says so: such a file counts as refused.
    return RunCommand("dcraw_emu -Z " + Quoted(Out.string()) + " " + Quoted(File.string()),
                      &said) &&
           said.find("corrupted") == std::string::npos &&
           said.find("Unexpected end") == std::string::npos && fs::exists(Out);
}

struct TFormatCase {
    const char* Name;
    const char* Folder;
    std::vector<std::string> Extensions;
    TReferenceDecoder Reference;
    std::function<std::unique_ptr<TImageGraphic>()> MakeReader;
    double ColorTolerance;
    double AlphaTolerance;
    // Files whose image data was stripped (the test images' README says
    // which): whatever the reference makes of them is no picture, so they
    // must fail cleanly instead.
    std::function<bool(const fs::path&)> Stripped = [](const fs::path&) { return false; };
};

void PrintTo(const TFormatCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class ReferenceComparison : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(ReferenceComparison, FilesTheReferenceReadsComeOutClose) {
    const TFormatCase& format = GetParam();
    const auto files = TestFiles(format.Folder, format.Extensions);
    ASSERT_FALSE(files.empty()) << "no test files under " << format.Folder;
    int read = 0;
    int close = 0;
    int refused = 0;
    int stripped = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        if (format.Stripped(file)) {
            ++stripped;
            auto reader = format.MakeReader();
            EXPECT_THROW(reader->LoadFromFile(file.string()), Exception);
            continue;
        }
        const fs::path out = ScratchFolder() / (file.filename().string() + ".ref");
        fs::remove(out);
        const bool referenceReads = format.Reference(file, out);
        auto reader = format.MakeReader();
        if (!referenceReads) {
            ++refused;
            EXPECT_THROW(reader->LoadFromFile(file.string()), Exception);
            continue;
        }
        ++read;
        try {
            reader->LoadFromFile(file.string());
        } catch (const Exception& e) {
            ADD_FAILURE() << "the reference reads it, ours raised " << e.ClassName() << ": "
                          << e.what();
            continue;
        }
        const auto reference = ReadNetpbm(out);
        ASSERT_TRUE(reference) << "unreadable reference output";
        const auto difference = Compare(*reader, *reference);
        if (!difference) {
            ADD_FAILURE() << "size " << reader->Width() << " x " << reader->Height()
                          << ", the reference's " << reference->Width << " x " << reference->Height;
            continue;
        }
        EXPECT_LE(difference->Color, format.ColorTolerance);
        EXPECT_LE(difference->Alpha, format.AlphaTolerance);
        if (difference->Color <= format.ColorTolerance &&
            difference->Alpha <= format.AlphaTolerance) {
            ++close;
        }
    }
    std::printf(
        "%s: %d of %d files the reference reads are within tolerance; %d refused by it "
        "and %d with stripped image data fail cleanly here\n",
        format.Name, close, read, refused, stripped);
    EXPECT_GE(close * 10, read * 9);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReferenceComparison,
    ::testing::Values(TFormatCase{"WebP",
                                  "modern/webp",
                                  {".webp"},
                                  DecodeWithDwebp,
                                  [] { return std::make_unique<TWebPGraphic>(); },
                                  0.5,
                                  0.5},
                      TFormatCase{"GIF",
                                  "modern/gif",
                                  {".gif"},
                                  DecodeWithImageMagick,
                                  [] { return std::make_unique<TGIFGraphic>(); },
                                  0.5,
                                  0.5},
                      // The same library develops both: only rounding may differ.
                      TFormatCase{"CameraRaw",
                                  "modern/raw",
                                  {".dng", ".cr2", ".cr3", ".crw", ".nef", ".raf", ".rw2", ".mrw",
                                   ".iiq", ".x3f"},
                                  DecodeWithDcrawEmu,
                                  [] { return std::make_unique<TCameraRawGraphic>(); },
                                  1.0,
                                  0.0,
                                  [](const fs::path& File) {
                                      return File.string().find("/raw/exiftool/") !=
                                             std::string::npos;
                                  }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace corvala::testing
