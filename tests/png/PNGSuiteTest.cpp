// The PNG conformance suite: every valid file against independent decoders
// (Pillow, and ImageMagick for 16-bit colour, through png_reference.py), the
// corrupt files against their messages, and damaged copies against crashes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "PNGTestSupport.h"
#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/PNGGraphic.h"
#include "tests/support/TestData.h"

namespace corvala {
namespace {

namespace fs = std::filesystem;
using namespace pngtest;

const fs::path kSuite = fs::path(CORVALA_TESTDATA_DIR) / "pngsuite";

TBytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> SuiteFiles(bool corrupt) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kSuite)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".png" && name != "PngSuite.png" &&
            (name[0] == 'x') == corrupt) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A PAM image as png_reference.py writes it.
struct TReference {
    int width = 0, height = 0, depth = 0, maxval = 0;
    std::vector<std::uint16_t> samples;
    std::uint16_t At(int x, int y, int c) const {
        return samples[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(depth) +
                       std::size_t(c)];
    }
};

TReference ReadPAM(const fs::path& path) {
    const TBytes bytes = ReadFile(path);
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t end = text.find("ENDHDR\n");
    if (end == std::string::npos) {
        throw std::runtime_error("no PAM header in " + path.string());
    }
    TReference ref;
    std::istringstream header(text.substr(0, end));
    std::string key;
    while (header >> key) {
        if (key == "WIDTH") {
            header >> ref.width;
        } else if (key == "HEIGHT") {
            header >> ref.height;
        } else if (key == "DEPTH") {
            header >> ref.depth;
        } else if (key == "MAXVAL") {
            header >> ref.maxval;
        }
    }
    const std::size_t count =
        std::size_t(ref.width) * std::size_t(ref.height) * std::size_t(ref.depth);
    const std::size_t start = end + 7;
    const bool wide = ref.maxval > 255;
    if (bytes.size() != start + count * (wide ? 2 : 1)) {
        throw std::runtime_error("PAM size mismatch in " + path.string());
    }
    ref.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        ref.samples[i] = wide
                             ? std::uint16_t((bytes[start + 2 * i] << 8) | bytes[start + 2 * i + 1])
                             : bytes[start + i];
    }
    return ref;
}

// Chunk types of a file in order (framing only).
std::vector<std::string> ChunkTypes(const TBytes& png) {
    std::vector<std::string> types;
    for (std::size_t pos = 8; pos + 8 <= png.size();) {
        const std::uint32_t length = (std::uint32_t(png[pos]) << 24) | (png[pos + 1] << 16) |
                                     (png[pos + 2] << 8) | png[pos + 3];
        types.emplace_back(png.begin() + std::ptrdiff_t(pos + 4),
                           png.begin() + std::ptrdiff_t(pos + 8));
        pos += 12 + std::size_t(length);
    }
    return types;
}

class PNGSuite : public ::testing::Test {
  protected:
    void SetUp() override { CORVALA_REQUIRE_TESTDATA(); }
};

// Decodes every valid suite file with the reference decoders into a folder
// of this process's own, so that parallel test runs do not share files.
class TReferenceFolder {
  public:
    TReferenceFolder()
        : path_(fs::path(CORVALA_BINARY_DIR) / ("png_reference_" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
        std::string command = "/usr/bin/python3 '" + std::string(CORVALA_SOURCE_DIR) +
                              "/tests/png/png_reference.py' '" + path_.string() + "'";
        for (const auto& file : SuiteFiles(false)) {
            command += " '" + file.string() + "'";
        }
        command += " 2>/dev/null";
        status_ = std::system(command.c_str());
    }
    ~TReferenceFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }
    int Status() const { return status_; }

  private:
    fs::path path_;
    int status_ = -1;
};

// The gamma table of a file gamma with the screen gamma 2.2, computed here on
// its own: round(255 (i / 255) ^ (1 / (gamma x 2.2))).
std::array<std::uint8_t, 256> GammaTable(float fileGamma) {
    const float exponent = 1.0f / (fileGamma * 2.2f);
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[std::size_t(i)] =
            std::uint8_t(std::nearbyint(255.0 * std::pow(i / 255.0, double(exponent))));
    }
    return table;
}

// What Corvala shows for a pixel, from the samples as stored. Where this
// differs from plain decoding it does so on purpose:
// - 16-bit samples become v x 255 / 65535, truncated (not the top byte: the
//   two differ by one wherever the low byte is below the high byte);
// - gray with alpha shows its gray and drops the alpha;
// - a gAMA chunk runs colour samples, and gray and palette entries, through
//   the gamma table for a 2.2 screen (a palette only when gAMA precedes PLTE);
// - tRNS never changes a pixel (it keys out a colour when drawn), and palette
//   transparency is not applied.
TRGBA Expected(const TReference& ref, int x, int y, int colorType, int bitDepth,
               const std::array<std::uint8_t, 256>* gamma) {
    const auto g = [&](int v) { return gamma ? (*gamma)[std::size_t(v)] : std::uint8_t(v); };
    const auto reduce = [&](int v) {
        return bitDepth == 16 ? v * 255 / 65535 : v * 255 / ref.maxval;
    };
    switch (colorType) {
        case 0:
        case 4: {
            const std::uint8_t level = g(reduce(ref.At(x, y, 0)));
            return {level, level, level, 255};
        }
        case 2:
        case 3:
            return {g(reduce(ref.At(x, y, 0))), g(reduce(ref.At(x, y, 1))),
                    g(reduce(ref.At(x, y, 2))), 255};
        default:
            return {g(reduce(ref.At(x, y, 0))), g(reduce(ref.At(x, y, 1))),
                    g(reduce(ref.At(x, y, 2))), std::uint8_t(reduce(ref.At(x, y, 3)))};
    }
}

TEST_F(PNGSuite, EveryValidFileMatchesTheReferenceDecoders) {
    const TReferenceFolder references;
    ASSERT_EQ(references.Status(), 0)
        << "png_reference.py failed (python3-pil and imagemagick needed)";
    const auto files = SuiteFiles(false);
    ASSERT_GE(files.size(), 160u);
    int sixteenBitDifferences = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const TBytes png = ReadFile(file);
        TPNGGraphic reader;
        ASSERT_EQ(Load(reader, png), "");
        const TReference ref = ReadPAM(references.Path() / (file.stem().string() + ".pam"));
        ASSERT_EQ(reader.Width(), ref.width);
        ASSERT_EQ(reader.Height(), ref.height);

        const int bitDepth = png[24];
        const int colorType = png[25];
        const auto types = ChunkTypes(png);
        const auto gAMA = std::find(types.begin(), types.end(), "gAMA");
        const auto PLTE = std::find(types.begin(), types.end(), "PLTE");
        const bool gammaApplies = gAMA != types.end() && (colorType != 3 || gAMA < PLTE);
        EXPECT_EQ((reader.Properties.Flags & sfGammaSet) != 0, gAMA != types.end());
        const auto table = GammaTable(reader.Properties.StoredGamma);

        int mismatches = 0;
        for (int y = 0; y < ref.height; ++y) {
            for (int x = 0; x < ref.width; ++x) {
                const TRGBA expected =
                    Expected(ref, x, y, colorType, bitDepth, gammaApplies ? &table : nullptr);
                const TRGBA actual = PixelAt(reader, x, y);
                if (actual != expected && ++mismatches <= 3) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << ToString(actual)
                                  << ", expected " << ToString(expected);
                }
                if (bitDepth == 16 && ref.At(x, y, 0) * 255 / 65535 != ref.At(x, y, 0) >> 8) {
                    ++sixteenBitDifferences;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    // The suite has samples where the truncating reduction of 16-bit values
    // and the top byte differ, so the comparison above tells them apart.
    EXPECT_GT(sixteenBitDifferences, 0);
}

TEST_F(PNGSuite, CorruptFilesFailWithTheirMessages) {
    const std::string invalidFormat = "Cannot load image. Invalid or unexpected PNG image format.";
    const std::string invalidColor = "Invalid color format in PNG file.";
    const std::string crc = "Cannot load image. CRC error found in PNG file.";
    const std::map<std::string, std::string> expected = {
        {"xc1n0g08.png", invalidColor},   // colour type 1
        {"xc9n2c08.png", invalidColor},   // colour type 9
        {"xcrn0g04.png", invalidFormat},  // signature with CR turned into LF pairs
        {"xcsn0g01.png", crc},            // image data checksum
        {"xd0n2c08.png", invalidColor},   // bit depth 0
        {"xd3n2c08.png", invalidColor},   // bit depth 3
        {"xd9n2c08.png", invalidColor},   // bit depth 99
        {"xdtn0g01.png", invalidFormat},  // no image data at all
        {"xhdn0g08.png", crc},            // header checksum
        {"xlfn0g04.png", invalidFormat},  // signature with LF damage
        {"xs1n0g01.png", invalidFormat},  // signature bytes
        {"xs2n0g01.png", invalidFormat}, {"xs4n0g01.png", invalidFormat},
        {"xs7n0g01.png", invalidFormat},
    };
    const auto files = SuiteFiles(true);
    EXPECT_EQ(files.size(), expected.size());
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        ASSERT_TRUE(expected.count(name)) << name;
        TPNGGraphic reader;
        EXPECT_EQ(Load(reader, ReadFile(file)), expected.at(name)) << name;
    }
}

// Loads damaged bytes: success or one of Corvala's own errors, never another
// exception (and, under the sanitizers, no bad memory access).
void LoadDamaged(const TBytes& bytes, const std::string& what) {
    TPNGGraphic reader;
    TMemoryStream stream(bytes);
    try {
        reader.LoadFromStream(stream);
    } catch (const Exception&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": " << e.what();
    }
}

TEST_F(PNGSuite, TruncatedAndAlteredFilesLoadOrFailCleanly) {
    for (const char* name : {"basn0g02.png", "basi3p02.png", "basn2c16.png", "basi4a08.png",
                             "s09i3p02.png", "tbbn3p08.png"}) {
        const TBytes png = ReadFile(kSuite / name);
        for (std::size_t length = 0; length < png.size(); ++length) {
            LoadDamaged(TBytes(png.begin(), png.begin() + std::ptrdiff_t(length)),
                        std::string(name) + " cut at " + std::to_string(length));
        }
        for (std::size_t pos = 0; pos < png.size(); ++pos) {
            for (const std::uint8_t change : {0x01, 0x80, 0xFF}) {
                TBytes altered = png;
                altered[pos] = std::uint8_t(altered[pos] ^ change);
                LoadDamaged(altered, std::string(name) + " byte " + std::to_string(pos));
            }
        }
    }
}

}  // namespace
}  // namespace corvala
