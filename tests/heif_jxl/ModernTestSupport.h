#pragma once

// Shared by the HEIF and JPEG XL reader tests: the shared test files, the
// reference decoders run into a temporary folder, and picture comparison.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/Bitmap.h"

namespace corvala::modern {

namespace fs = std::filesystem;

// Every file below modern/<Format>/ of the shared test images whose
// extension is one of Extensions, sorted.
std::vector<fs::path> TestFiles(const std::string& Format,
                                const std::vector<std::string>& Extensions);
fs::path TestFile(const std::string& RelativePath);

std::vector<std::uint8_t> ReadFileBytes(const fs::path& Path);
void WriteFileBytes(const fs::path& Path, const std::vector<std::uint8_t>& Bytes);

// A folder of this process's own, removed with everything in it.
class TTempFolder {
  public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

// Runs a shell command with its output thrown away; true when it exits 0.
bool RunQuietly(const std::string& Command);
// The standard output of a shell command.
std::string CommandOutput(const std::string& Command);
std::string Quoted(const fs::path& Path);

// The picture a reference decoder made of a file, as a PNG read back with
// Corvala's PNG reader; nullopt when the decoder refused the file, null when
// it claimed success but left no readable PNG.
std::optional<std::unique_ptr<TBitmap>> HeifConvertReference(const fs::path& File,
                                                             const TTempFolder& Folder);
// Whether heif-info marks one of the file's top-level pictures as primary.
bool HeifInfoNamesPrimary(const fs::path& File);
std::optional<std::unique_ptr<TBitmap>> AvifdecReference(const fs::path& File,
                                                         const TTempFolder& Folder);
std::optional<std::unique_ptr<TBitmap>> DjxlReference(const fs::path& File,
                                                      const TTempFolder& Folder);

// One pixel as red, green, blue and alpha, whatever the bitmap's format.
struct TRGBA {
    std::uint8_t R = 0, G = 0, B = 0, A = 255;
};
TRGBA PixelAt(const TBitmap& Bitmap, std::int32_t X, std::int32_t Y);

// How far two pictures of the same size are apart: the mean absolute
// difference per channel of the colours laid on white (alpha applied), and
// of the alpha itself.
struct TDifference {
    bool SameSize = false;
    double Color = 0;
    double Alpha = 0;
};
TDifference Compare(const TBitmap& Ours, const TBitmap& Reference);
std::string Describe(const TDifference& Difference);

// Mean absolute difference per channel that still counts as the same
// picture: the reference tools reduce deeper samples to 8 bits their own
// way.
constexpr double kTolerance = 2.5;
inline bool WithinTolerance(const TDifference& D) {
    return D.SameSize && D.Color <= kTolerance && D.Alpha <= kTolerance;
}

}  // namespace corvala::modern
