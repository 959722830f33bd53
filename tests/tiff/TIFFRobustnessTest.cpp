// Damaged files: every truncation and many single-byte changes of small
// files either load or fail with one of the library's exceptions. Run under
// AddressSanitizer this also shows that no load reads or writes outside its
// buffers.

#include <gtest/gtest.h>

#include <string>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "tests/tiff/TIFFBuilder.h"
#include "tests/tiff/TIFFTestSupport.h"

namespace corvala {
namespace {

using namespace corvala::testing;

// Whether or not RecognizesStream accepts the damaged bytes, ReadFromStream still runs, so damage
// that spoils recognition still reaches the reader. Only the library's Exception type is caught;
// any other exception, or a crash, escapes and fails the test.
void LoadsOrFailsCleanly(const std::vector<std::uint8_t>& Bytes) {
    try {
        TTIFFGraphic graphic;
        TMemoryStream stream(Bytes);
        if (graphic.RecognizesStream(stream)) {
            graphic.ReadFromStream(stream);
        } else {
            graphic.ReadFromStream(stream);
        }
    } catch (const Exception&) {
        // Any of the library's errors is a clean failure.
    }
}

// Every prefix from 0 to Bytes.size()-1 bytes is loaded, then each byte is replaced in turn by
// four values. A 100-byte file thus gives 100 + 400 = 500 loads.
void Damage(const std::string& Name, const std::vector<std::uint8_t>& Bytes) {
    SCOPED_TRACE(Name);
    for (std::size_t size = 0; size < Bytes.size(); ++size) {
        LoadsOrFailsCleanly(std::vector<std::uint8_t>(Bytes.begin(), Bytes.begin() + size));
    }
    for (std::size_t i = 0; i < Bytes.size(); ++i) {
        // The uint8_t cast wraps Bytes[i] + 1, so 0xFF becomes 0x00.
        for (std::uint8_t value : {std::uint8_t(0x00), std::uint8_t(0xFF),
                                   std::uint8_t(Bytes[i] ^ 0x80), std::uint8_t(Bytes[i] + 1)}) {
            auto changed = Bytes;
            changed[i] = value;
            LoadsOrFailsCleanly(changed);
        }
    }
}

// Each file exercises a different decoding path, set by standard TIFF tags and compression codes.
std::vector<std::vector<std::uint8_t>> SmallFiles() {
    std::vector<std::vector<std::uint8_t>> files;
    // RowsPerStrip (278) of 3 splits the image into two strips of unequal length.
    files.push_back(TTIFFBuilder()
                        .Basic(5, 4, 8, 1, 1)
                        .Short(278, 3)
                        .Strips({std::vector<std::uint8_t>(15, 7), std::vector<std::uint8_t>(5, 9)})
                        .Build());
    // Horizontal predictor (317 = 2), an XResolution rational of 72/1, and one PackBits strip
    // (32773).
    files.push_back(TTIFFBuilder(true)
                        .Basic(4, 2, 8, 3, 2, 32773)
                        .Short(317, 2)
                        .Add(282, 5, {72, 1})
                        .Strips({{0x81, 3, 0x03, 1, 2, 3, 4, 0xFB, 9}})
                        .Build());
    // A 4-bit palette needs 3 × 2^4 = 48 ColorMap (320) entries.
    std::vector<std::uint32_t> map(48, 0x1234);
    files.push_back(TTIFFBuilder()
                        .Basic(4, 2, 4, 1, 3)
                        .Add(320, 3, map)
                        .Strips({{0x01, 0x23, 0x45, 0x67}})
                        .Build());
    files.push_back(
        TTIFFBuilder().Basic(10, 2, 1, 1, 0, 2).Strips({{0x80, 0x60, 0x35, 0x01, 0x00}}).Build());
    // Group 3 fax data (compression 3) with FillOrder (266) of 2, least significant bit first.
    files.push_back(TTIFFBuilder(true)
                        .Basic(10, 2, 1, 1, 0, 3)
                        .Short(266, 2)
                        .Strips({{0x00, 0x1A, 0x03, 0x00, 0x01, 0x35, 0x01, 0x00}})
                        .Build());
    // Compression 32809 is ThunderScan.
    files.push_back(
        TTIFFBuilder().Basic(4, 2, 4, 1, 1, 32809).Strips({{0xC5, 0x03, 0xCF, 0x4F}}).Build());
    // YCbCr subsampling (530) of 2 × 1 and luma coefficients (529) given as rationals such as
    // 299/1000.
    files.push_back(TTIFFBuilder()
                        .Basic(4, 4, 8, 3, 6)
                        .Add(530, 3, {2, 1})
                        .Add(529, 5, {299, 1000, 587, 1000, 114, 1000})
                        .Strips({std::vector<std::uint8_t>(48, 100)})
                        .Build());
    return files;
}

TEST(TIFFRobustness, HandMadeFilesSurviveDamage) {
    int index = 0;
    for (const auto& file : SmallFiles()) {
        Damage("hand-made " + std::to_string(index++), file);
    }
}

// These files come from convert and tiffcp, so the codecs see realistic streams rather than
// hand-built ones.
TEST(TIFFRobustness, ToolMadeFilesSurviveDamage) {
    TTempFolder folder;
    const std::string base = folder.Path("base.tif");
    ASSERT_TRUE(
        RunCommand("convert -size 13x21 gradient:red-blue -depth 8 -compress none " + base));
    const std::pair<const char*, const char*> variants[] = {
        {"zip", "-c zip:2 -r 4"},
        {"jpeg", "-c jpeg -r 16"},
        {"g3", "-c g3:1d"},
    };
    for (const auto& [name, options] : variants) {
        const std::string out = folder.Path(std::string(name) + ".tif");
        // tiffcp's Group 3 coding needs a 1-bit picture, so that variant starts from a thresholded
        // grey copy of the gradient.
        const std::string input = std::string(name) == "g3" ? folder.Path("bilevel.tif") : base;
        if (std::string(name) == "g3") {
            ASSERT_TRUE(RunCommand("convert " + base +
                                   " -colorspace gray -threshold 50% -depth 1 " + input));
        }
        ASSERT_TRUE(RunCommand(std::string("tiffcp ") + options + " " + input + " " + out));
        // The damage is applied to the whole encoded file, headers and compressed strips alike.
        Damage(name, ReadFileBytes(out));
    }
}

}  // namespace
}  // namespace corvala
