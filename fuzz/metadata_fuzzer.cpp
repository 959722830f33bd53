// Reads arbitrary bytes as a picture file's metadata (exiv2 for the Exif of
// every format, libheif for a HEIF's size): the adapter must never throw,
// and what it hands over must be within the ranges its callers rely on.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "imaging/formats/ExifOrientation.h"
#include "imaging/metadata/PictureMetadata.h"

namespace {

// The reader takes a path: every input goes into one file of this process.
const std::string& InputPath() {
    static const std::string path = [] {
        char name[] = "/tmp/corvala-metadata-fuzz-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) {
            std::abort();
        }
        close(fd);
        return std::string(name);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = InputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::abort();
    }
    std::fclose(file);
    const corvala::TPictureMetadata metadata = corvala::ReadPictureMetadata(path);
    const bool sound = corvala::ValidOrientation(metadata.Orientation) &&
                       (!metadata.PixelWidth || *metadata.PixelWidth > 0) &&
                       (!metadata.PixelHeight || *metadata.PixelHeight > 0) &&
                       (!metadata.ExposureTime || metadata.ExposureTime->Denominator > 0) &&
                       (!metadata.Iso || *metadata.Iso > 0) &&
                       metadata.FileSize == std::int64_t(size);
    if (!sound) {
        std::abort();
    }
    return 0;
}
