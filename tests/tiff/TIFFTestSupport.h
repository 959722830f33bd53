#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/Bitmap.h"
#include "imaging/formats/TIFFGraphic.h"

namespace corvala::testing {

std::string TestDataTIFF(const std::string& Name);

// A folder of its own under the system's temporary folder, removed at the
// end of the test.
class TTempFolder {
  public:
    TTempFolder();
    ~TTempFolder();
    std::string Path(const std::string& Name) const { return (folder_ / Name).string(); }

  private:
    std::filesystem::path folder_;
};

// Runs a shell command; true when it exited with 0.
bool RunCommand(const std::string& Command);

std::vector<std::uint8_t> ReadFileBytes(const std::string& Path);
void WriteFileBytes(const std::string& Path, const std::vector<std::uint8_t>& Bytes);

// Loads the file or the bytes with TTIFFGraphic; exceptions propagate.
std::unique_ptr<TTIFFGraphic> LoadTIFF(const std::string& Path);
std::unique_ptr<TTIFFGraphic> LoadTIFF(const std::vector<std::uint8_t>& Bytes);

// The bitmap as red, green, blue bytes per pixel, through its palette when
// it has one.
std::vector<std::uint8_t> BitmapRGB(const TBitmap& Bitmap);
// The first image of a file as ImageMagick reads it (through libtiff): red,
// green, blue bytes per pixel; empty when ImageMagick cannot read it.
std::vector<std::uint8_t> ReferenceRGB(const std::string& Path);
// Red, green, blue and alpha bytes per pixel: ImageMagick's reading, and
// the bitmap's (alpha 255 where it keeps none).
std::vector<std::uint8_t> ReferenceRGBA(const std::string& Path);
std::vector<std::uint8_t> BitmapRGBA(const TBitmap& Bitmap);
// The same through libtiff's own RGBA interface (tiff2rgba), which also
// upsamples subsampled YCbCr data.
std::vector<std::uint8_t> LibtiffRGB(const std::string& Path);
// The largest difference between two equally long sample lists (255 when
// the lengths differ).
int MaxDifference(const std::vector<std::uint8_t>& A, const std::vector<std::uint8_t>& B);
// The mean absolute difference of the samples (255 when the lengths differ).
double MeanDifference(const std::vector<std::uint8_t>& A, const std::vector<std::uint8_t>& B);

}  // namespace corvala::testing
