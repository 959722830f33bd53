/*
 * Supports TIFF tests by loading TIFF bytes through TTIFFGraphic, flattening bitmaps into plain
 * RGB or RGBA byte lists, getting reference decodings from ImageMagick's convert and libtiff's
 * tiff2rgba run through the shell, and measuring how far two byte lists differ. TTempFolder gives
 * each caller a uniquely named directory, deleted when the object goes out of scope. LibtiffRGB
 * and ReferenceRGB use it to hold tiff2rgba's intermediate file until convert has read it. Both
 * comparison functions return 255 when the lengths differ, so a missing or empty reference counts
 * as the worst result.
 */
#include "tests/tiff/TIFFTestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "framework/Stream.h"

namespace corvala::testing {

std::string TestDataTIFF(const std::string& Name) {
    return std::string(CORVALA_TESTDATA_DIR) + "/tiff/" + Name;
}

TTempFolder::TTempFolder() {
    std::random_device random;
    // The process id keeps parallel test processes apart, and the random number keeps several
    // folders in one process apart, e.g. "corvala-tiff-4321-918273".
    folder_ = std::filesystem::temp_directory_path() /
              ("corvala-tiff-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    // This overload throws std::filesystem::error on failure, so a test cannot go on without its
    // folder.
    std::filesystem::create_directories(folder_);
}

TTempFolder::~TTempFolder() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool RunCommand(const std::string& Command) {
    // Output is discarded. std::system returns a wait status, which is 0 only for a shell that ran
    // and exited 0.
    return std::system((Command + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& Path) {
    std::ifstream file(Path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& Path, const std::vector<std::uint8_t>& Bytes) {
    std::ofstream file(Path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}

std::unique_ptr<TTIFFGraphic> LoadTIFF(const std::string& Path) {
    return LoadTIFF(ReadFileBytes(Path));
}

std::unique_ptr<TTIFFGraphic> LoadTIFF(const std::vector<std::uint8_t>& Bytes) {
    auto graphic = std::make_unique<TTIFFGraphic>();
    TMemoryStream stream(Bytes);
    graphic->ReadFromStream(stream);
    return graphic;
}

// Walks every pixel row by row, emitting three bytes per pixel and decoding by the bitmap's pixel
// format.
std::vector<std::uint8_t> BitmapRGB(const TBitmap& Bitmap) {
    std::vector<std::uint8_t> rgb;
    const TPalette& palette = Bitmap.Palette();
    const auto entry = [&palette, &rgb](unsigned index) {
        // An index beyond the palette gives a default-constructed entry instead of reading out of
        // range.
        const TPaletteEntry e = index < palette.size() ? palette[index] : TPaletteEntry{};
        rgb.insert(rgb.end(), {e.peRed, e.peGreen, e.peBlue});
    };
    for (std::int32_t y = 0; y < Bitmap.Height(); ++y) {
        const std::uint8_t* row = Bitmap.ScanLine(y);
        for (std::int32_t x = 0; x < Bitmap.Width(); ++x) {
            switch (Bitmap.PixelFormat()) {
                case pf1bit:
                    // The most significant bit is the leftmost pixel: x 10 reads byte 1, shifted
                    // right by 5.
                    entry((row[x / 8] >> (7 - x % 8)) & 1);
                    break;
                case pf4bit:
                    // The high nibble holds the even pixel: x 3 takes the low nibble of byte 1.
                    entry(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15);
                    break;
                case pf8bit:
                    entry(row[x]);
                    break;
                case pf24bit:
                    // Stored bytes are blue, green, red, so they are emitted reversed.
                    rgb.insert(rgb.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
                    break;
                default:
                    // Every other format is read as four bytes per pixel, and the fourth (alpha)
                    // is dropped.
                    rgb.insert(rgb.end(), {row[x * 4 + 2], row[x * 4 + 1], row[x * 4]});
                    break;
            }
        }
    }
    return rgb;
}

namespace {

std::vector<std::uint8_t> Convert(const std::string& Path, const std::string& Output) {
    // "[0]" selects the first image. Output is a raw format written to stdout, and stderr is
    // discarded.
    const std::string command = "convert '" + Path + "[0]' " + Output + " 2>/dev/null";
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
    // A failing exit status drops any partial output, so callers treat empty as "could not read".
    if (::pclose(pipe) != 0) {
        data.clear();
    }
    return data;
}

std::vector<std::uint8_t> ConvertToRGB(const std::string& Path) {
    // With alpha off the output is exactly three bytes per pixel, matching BitmapRGB.
    return Convert(Path, "-alpha off -depth 8 rgb:-");
}

}  // namespace

std::vector<std::uint8_t> ReferenceRGBA(const std::string& Path) {
    return Convert(Path, "-depth 8 rgba:-");
}

std::vector<std::uint8_t> BitmapRGBA(const TBitmap& Bitmap) {
    const std::vector<std::uint8_t> rgb = BitmapRGB(Bitmap);
    std::vector<std::uint8_t> rgba;
    for (std::int32_t y = 0; y < Bitmap.Height(); ++y) {
        const std::uint8_t* row = Bitmap.ScanLine(y);
        for (std::int32_t x = 0; x < Bitmap.Width(); ++x) {
            // The offset into the RGB list: width 5, y 2, x 1 gives (10 + 1) × 3 = 33.
            const std::size_t at = (std::size_t(y) * std::size_t(Bitmap.Width()) + x) * 3;
            rgba.insert(rgba.end(), {rgb[at], rgb[at + 1], rgb[at + 2]});
            // Alpha is the fourth byte of a 32-bit row when the bitmap has alpha; otherwise the
            // pixel is opaque.
            rgba.push_back(Bitmap.HasAlpha() ? row[x * 4 + 3] : std::uint8_t(255));
        }
    }
    return rgba;
}

std::vector<std::uint8_t> LibtiffRGB(const std::string& Path) {
    TTempFolder folder;
    const std::string rgba = folder.Path("rgba.tif");
    // The temporary folder lives until return, after convert has read the intermediate file.
    return RunCommand("tiff2rgba '" + Path + "' '" + rgba + "'") ? ConvertToRGB(rgba)
                                                                 : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> ReferenceRGB(const std::string& Path) {
    auto data = ConvertToRGB(Path);
    if (data.empty()) {
        // ImageMagick refuses some compressions that libtiff itself reads.
        TTempFolder folder;
        const std::string rgba = folder.Path("rgba.tif");
        if (RunCommand("tiff2rgba '" + Path + "' '" + rgba + "'")) {
            data = ConvertToRGB(rgba);
        }
    }
    return data;
}

int MaxDifference(const std::vector<std::uint8_t>& A, const std::vector<std::uint8_t>& B) {
    if (A.size() != B.size()) {
        // A length mismatch reports 255, the largest possible byte difference.
        return 255;
    }
    int worst = 0;
    for (std::size_t i = 0; i < A.size(); ++i) {
        worst = std::max(worst, std::abs(int(A[i]) - int(B[i])));
    }
    return worst;
}

double MeanDifference(const std::vector<std::uint8_t>& A, const std::vector<std::uint8_t>& B) {
    // Empty input also reports 255, which avoids dividing by zero.
    if (A.size() != B.size() || A.empty()) {
        return 255;
    }
    // Each term is at most 255, so a 64-bit sum cannot overflow for any realistic size.
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < A.size(); ++i) {
        sum += std::uint64_t(std::abs(int(A[i]) - int(B[i])));
    }
    // A {0, 10} against B {4, 0} gives (4 + 10) / 2 = 7.
    return double(sum) / double(A.size());
}

}  // namespace corvala::testing
