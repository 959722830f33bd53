/*
 * Tests the decode tool in two ways. In-process, it checks argument parsing, reader-name lookup
 * and RunDecodeTool writing into string streams; it also runs the built executable through the
 * shell and checks exit codes and stderr. A fake reader registered under the WindowsBitmap kind
 * supplies a tiny synthetic gradient, so the in-process tests need no real image reader. Scratch
 * files sit in the binary directory with the process id in their names, and each test removes its
 * own. The process tests expect exit 2 for usage errors and 1 for load failures, and adapt when a
 * reader is absent from the build.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/ImageGraphic.h"
#include "imaging/ReaderFactory.h"
#include "tools/decode/DecodeTool.h"

namespace corvala {
namespace {

// These directories come from compile definitions set by the build.
const std::string kBinaryDir = CORVALA_BINARY_DIR;
const std::string kTool = kBinaryDir + "/tools/decode/corvala-decode";
const std::string kTestData = CORVALA_TESTDATA_DIR;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of the statement, and write failures
    // go unreported.
    std::ofstream(path, std::ios::binary) << bytes;
}

// CTest runs the cases as parallel processes: each keeps its own files.
std::string TempPath(const std::string& name) {
    // For example, pid 4321 and "gradient.pam" give ".../tool_decode_4321_gradient.pam".
    return kBinaryDir + "/tool_decode_" + std::to_string(getpid()) + "_" + name;
}

// Without --info exactly two positional arguments are valid, and with it exactly one, wherever
// --info appears. --reader needs a known name after it, and unknown flags are rejected. The error
// text must be filled exactly when parsing fails.
TEST(DecodeArgumentsTest, UsageErrorsAreRecognised) {
    const struct {
        std::vector<std::string> args;
        bool valid;
    } cases[] = {
        {{}, false},
        {{"a.png"}, false},
        {{"a.png", "b.pam"}, true},
        {{"a.png", "b.pam", "c"}, false},
        {{"--info", "a.png"}, true},
        {{"a.png", "--info"}, true},
        {{"--info", "a.png", "b.pam"}, false},
        {{"--reader", "tiff", "a.dat", "b.pam"}, true},
        {{"--reader", "xcf", "a.dat", "b.pam"}, false},
        {{"a.dat", "b.pam", "--reader"}, false},
        {{"--verbose", "a.png", "b.pam"}, false},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto options = ParseDecodeArguments(c.args, error);
        EXPECT_EQ(options.has_value(), c.valid) << ::testing::PrintToString(c.args);
        EXPECT_EQ(error.empty(), c.valid) << ::testing::PrintToString(c.args);
    }
    std::string error;
    // A forced reader is recorded in forcedKind, and info stays false when --info is absent.
    const auto options = ParseDecodeArguments({"--reader", "psd", "x.bin", "y.pam"}, error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->forcedKind, TReaderKind::Photoshop);
    EXPECT_EQ(options->input, "x.bin");
    EXPECT_EQ(options->output, "y.pam");
    EXPECT_FALSE(options->info);
}

TEST(DecodeArgumentsTest, ReaderNamesChooseTheirKind) {
    EXPECT_EQ(ReaderKindForName("png"), TReaderKind::PNG);
    EXPECT_EQ(ReaderKindForName("tiff"), TReaderKind::TIFF);
    EXPECT_EQ(ReaderKindForName("psd"), TReaderKind::Photoshop);
    EXPECT_EQ(ReaderKindForName("jpeg"), TReaderKind::JPEG);
    EXPECT_EQ(ReaderKindForName("bmp"), TReaderKind::WindowsBitmap);
    // Lookup is case-sensitive, so upper case finds no kind.
    EXPECT_EQ(ReaderKindForName("PNG"), std::nullopt);
}

// A stand-in for the Windows bitmap reader, which only the application
// registers: "FAKE", width, height; pixels are a gradient in 24 bits.
class TFakeReader : public TImageGraphic {
  public:
    const char* FormatName() const override { return "FAKE"; }
    // The header is six bytes: the tag "FAKE", then width and height as one byte each, so sizes
    // run up to 255. ResetProperties runs first so a rejected stream leaves default properties.
    // The unnamed parameter is ignored.
    bool ReadProperties(TStream& Stream, std::int32_t) override {
        ResetProperties();
        std::uint8_t header[6] = {};
        if (Stream.Read(header, 6) != 6 ||
            std::string(reinterpret_cast<char*>(header), 4) != "FAKE") {
            return false;
        }
        Properties.ImageWidth = header[4];
        Properties.ImageHeight = header[5];
        Properties.ColorModel = cmRGB;
        // These fixed values are what the info test expects to see printed as "[1, 2]".
        Properties.StripRowCounts = {1, 2};
        return true;
    }

  protected:
    void ReadFromStream(TStream& Stream) override {
        // The load follows this order: pixel format, bitmap size, transfer start, then one
        // AdvanceRow per row. Only after that is the guard finished.
        auto guard = BeginLoad(Stream);
        SetPixelFormat(pf24bit);
        SizeBitmapToImage();
        StartTransfer();
        for (std::int32_t y = 0; y < Height(); ++y) {
            std::uint8_t* row = ScanLine(y);
            for (std::int32_t x = 0; x < Width(); ++x) {
                // Byte 0 (blue) holds x, byte 1 (green) holds y and byte 2 (red) is 200, which the
                // PAM test checks after reordering.
                row[3 * x] = std::uint8_t(x);
                row[3 * x + 1] = std::uint8_t(y);
                row[3 * x + 2] = 200;
            }
            AdvanceRow();
        }
        guard.Finish();
    }
};

class DecodeToolTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Registered once for the suite; each call of the factory returns a fresh fake reader.
        RegisterReader(TReaderKind::WindowsBitmap, [] { return std::make_unique<TFakeReader>(); });
    }

    int Run(const std::vector<std::string>& args) {
        // Both captures are cleared, so each Run's output is checked on its own.
        out.str({});
        err.str({});
        return RunDecodeTool(args, out, err);
    }

    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(DecodeToolTest, ALoadedImageIsWrittenAsPam) {
    const std::string input = TempPath("gradient.bmp");
    const std::string output = TempPath("gradient.pam");
    // The header declares width 2 and height 3, and the .bmp name routes it to the fake reader.
    WriteFile(input, std::string("FAKE\x02\x03", 6));
    ASSERT_EQ(Run({input, output}), kExitSuccess) << err.str();
    EXPECT_EQ(err.str(), "");
    const std::string pam = ReadFile(output);
    const std::string header =
        "P7\nWIDTH 2\nHEIGHT 3\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    // 2 × 3 pixels × 4 samples gives 24 bytes after the header; alpha is added even though the
    // fake has none.
    ASSERT_EQ(pam.size(), header.size() + 2 * 3 * 4);
    EXPECT_EQ(pam.substr(0, header.size()), header);
    // Last pixel: x 1, y 2 in blue, green; red 200.
    EXPECT_EQ(pam.substr(pam.size() - 4), std::string("\xC8\x02\x01\xFF", 4));
    std::remove(input.c_str());
    std::remove(output.c_str());
}

TEST_F(DecodeToolTest, InfoPrintsEveryFieldInOrder) {
    const std::string input = TempPath("info.dat");
    WriteFile(input, std::string("FAKE\x07\x05", 6));
    // --reader bmp forces the fake reader although ".dat" names no format.
    ASSERT_EQ(Run({"--reader", "bmp", "--info", input}), kExitSuccess) << err.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("FormatVersion: 0\nFlags: []\nImageWidth: 7\nImageHeight: 5\n"
                        "ColorModel: cmRGB\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("StoredGamma: 1\n"), std::string::npos);
    EXPECT_NE(text.find("StripRowCounts: [1, 2]\n"), std::string::npos);
    EXPECT_NE(text.find("CompressionKind: ckUnknown\n"), std::string::npos);
    // The text "RowFilterMethod: 0\n" is 19 characters and "Orientation: 1\n" is 15, which makes
    // the 34 compared here.
    EXPECT_EQ(text.substr(text.size() - 34), "RowFilterMethod: 0\nOrientation: 1\n");
    std::size_t lines = 0;
    for (char c : text) {
        lines += c == '\n';
    }
    // Fixing the newline count at 31 makes any added or dropped field fail this test.
    EXPECT_EQ(lines, 31u);
    std::remove(input.c_str());
}

// TIFF files add their layout: BigTIFF, tiles, planes, sample format.
TEST_F(DecodeToolTest, InfoOfATIFFTellsItsLayout) {
    const std::string input = TempPath("tiles.tif");
    // tiffcp's -8 writes BigTIFF, "-p separate" writes planes, and -t with -w 16 -l 32 writes 16 ×
    // 32 tiles. The FormatVersion 43 checked below is BigTIFF's version number.
    ASSERT_EQ(std::system(("tiffcp -8 -p separate -t -w 16 -l 32 '" + kTestData +
                           "/tiff/depth/flower-rgb-contig-08.tif' '" + input + "'")
                              .c_str()),
              0);
    ASSERT_EQ(Run({"--info", input}), kExitSuccess) << err.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("FormatVersion: 43\n"), std::string::npos) << text;
    EXPECT_NE(text.find("BigTIFF: true\nLayout: tiles 16 x 32\nPlanar: true\n"
                        "SampleFormat: unsigned\n"),
              std::string::npos)
        << text;
    std::remove(input.c_str());
}

TEST_F(DecodeToolTest, FailuresAreOneLineWithTheErrorClass) {
    const std::string bad = TempPath("bad.bmp");
    WriteFile(bad, "NOPE!!");
    const std::string unknown = TempPath("file.xyz");
    // The ".xyz" extension selects no reader, so loading fails with NoReader.
    WriteFile(unknown, "FAKE\x01\x01");
    const std::string empty = TempPath("empty.bmp");
    // The explicit length keeps the zero bytes, which the const char* constructor would stop at. A
    // 0 × 0 image gives EmptyImage.
    WriteFile(empty, std::string("FAKE\x00\x00", 6));
    // Each case must exit with kExitLoadFailed and print exactly one stderr line beginning with
    // the error class. In the last case the forced reader loads, so the failure comes from
    // creating output in a missing directory.
    const struct {
        std::vector<std::string> args;
        std::string errPrefix;
    } cases[] = {
        {{bad, TempPath("o.pam")},
         "EInvalidGraphic: Cannot load image. Invalid or unexpected FAKE image format.\n"},
        {{"--info", bad},
         "EInvalidGraphic: Cannot load image. Invalid or unexpected FAKE image format.\n"},
        {{TempPath("missing.bmp"), TempPath("o.pam")}, "EFOpenError: "},
        {{unknown, TempPath("o.pam")}, "NoReader: "},
        {{empty, TempPath("o.pam")}, "EmptyImage: "},
        {{"--reader", "bmp", unknown, kBinaryDir + "/no/such/dir/o.pam"}, "EFCreateError: "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), kExitLoadFailed) << ::testing::PrintToString(c.args);
        const std::string text = err.str();
        EXPECT_EQ(text.substr(0, c.errPrefix.size()), c.errPrefix);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
    std::remove(bad.c_str());
    std::remove(unknown.c_str());
    std::remove(empty.c_str());
}

TEST_F(DecodeToolTest, UsageErrorsPrintTheUsage) {
    // An unknown reader name is a usage error, and nothing goes to stdout.
    EXPECT_EQ(Run({"--reader", "xcf", "a", "b"}), kExitUsage);
    EXPECT_NE(err.str().find("usage: corvala-decode"), std::string::npos);
    EXPECT_EQ(out.str(), "");
}

// The built program: exit codes and messages as a shell sees them.
struct TProcessResult {
    int exitCode = -1;
    std::string err;
};

TProcessResult RunTool(const std::string& args) {
    const std::string errPath = TempPath("stderr.txt");
    // Arguments are inserted unquoted, so callers quote their own paths. stdout is discarded, and
    // stderr goes to a file read back below.
    const std::string command = "'" + kTool + "' " + args + " >/dev/null 2>'" + errPath + "'";
    const int status = std::system(command.c_str());
    TProcessResult result;
    // A process ended by a signal reports -1 rather than an exit code.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = ReadFile(errPath);
    std::remove(errPath.c_str());
    return result;
}

TEST(DecodeToolProcessTest, ExitCodesTellUsageFromLoadFailures) {
    auto r = RunTool("");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("usage:"), std::string::npos);

    r = RunTool("--bogus a b");
    EXPECT_EQ(r.exitCode, 2);

    // Loading a missing file is a load failure, exit 1, not a usage error.
    r = RunTool("'" + TempPath("does-not-exist.png") + "' '" + TempPath("x.pam") + "'");
    EXPECT_EQ(r.exitCode, 1);
    // Either the reader is missing from this build, or the file is.
    EXPECT_TRUE(r.err.rfind("NoReader: ", 0) == 0 || r.err.rfind("EFOpenError: ", 0) == 0) << r.err;
}

TEST(DecodeToolProcessTest, APngOfTheSuiteDecodesWhenItsReaderExists) {
    const std::string input = kTestData + "/pngsuite/basn2c08.png";
    const std::string output = TempPath("basn2c08.pam");
    const auto r = RunTool("'" + input + "' '" + output + "'");
    // The expected outcome is chosen by whether this test process can create a PNG reader.
    if (!CreateReader(TReaderKind::PNG)) {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.rfind("NoReader: ", 0), 0u) << r.err;
        return;
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string pam = ReadFile(output);
    // basn2c08 is 32 × 32, written with four samples per pixel.
    EXPECT_EQ(pam.rfind("P7\nWIDTH 32\nHEIGHT 32\nDEPTH 4\n", 0), 0u);
    std::remove(output.c_str());
}

// Windows bitmaps come through the application's platform reader, linked
// into the tool only when the application is built.
TEST(DecodeToolProcessTest, ABitmapDecodesWhenThePlatformReaderIsLinked) {
    const std::string input = kTestData + "/bmp/g/rgb24.bmp";
    const std::string output = TempPath("rgb24.pam");
    const auto r = RunTool("'" + input + "' '" + output + "'");
    // A build without the application's reader skips the test instead of failing it.
    if (r.exitCode == 1 && r.err.rfind("NoReader: ", 0) == 0) {
        GTEST_SKIP() << "tool built without the application";
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string pam = ReadFile(output);
    EXPECT_EQ(pam.rfind("P7\nWIDTH 127\nHEIGHT 64\nDEPTH 4\n", 0), 0u);
    std::remove(output.c_str());
}

}  // namespace
}  // namespace corvala
