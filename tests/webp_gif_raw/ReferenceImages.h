#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvala {
class TBitmap;
}

namespace corvala::testing {

// A picture a reference decoder wrote: 8-bit samples, RGB or RGBA.
struct TReferencePicture {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    int Channels = 0;
    std::vector<std::uint8_t> Samples;
};

// A folder of its own under the system's temporary folder, removed with
// everything in it at the end of the test program.
const std::filesystem::path& ScratchFolder();

// Runs a shell command with its output going to a file of the scratch
// folder; true when it exits with 0. Output receives what it printed.
bool RunCommand(const std::string& Command, std::string* Output = nullptr);
std::string Quoted(const std::string& Text);

// Reads a binary PPM (P6) or PAM (P7) file with 8-bit samples; nullopt
// when it is missing or not one of those.
std::optional<TReferencePicture> ReadNetpbm(const std::filesystem::path& File);

// How far a bitmap lies from a reference picture of the same size: the
// mean absolute difference of the colors composited over white, and of the
// alpha (255 where a side has none), in levels of 255.
struct TDifference {
    double Color = 0.0;
    double Alpha = 0.0;
};
std::optional<TDifference> Compare(const TBitmap& Bitmap, const TReferencePicture& Reference);

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& File);
void WriteFileBytes(const std::filesystem::path& File, const std::vector<std::uint8_t>& Bytes);

// Every file below a folder of the shared test images with one of the
// extensions (lower case, with the dot), sorted.
std::vector<std::filesystem::path> TestFiles(const std::string& Folder,
                                             const std::vector<std::string>& Extensions);

}  // namespace corvala::testing
