#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/Bitmap.h"
#include "imaging/formats/PSDGraphic.h"

namespace corvala::psdtest {

// Loads a document from memory; load errors propagate.
std::unique_ptr<TPSDGraphic> LoadPsd(const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
std::string FixturePath(const std::string& name);    // tests/psd/fixtures/
std::string SharedPsdPath(const std::string& name);  // the shared test images

// The color a pixel shows: through the palette for indexed formats.
TColor PixelColor(const TBitmap& bitmap, int x, int y);

// One notification of a load.
struct ProgressEvent {
    TProgressStage stage;
    int percent;
    bool redraw;
    TRect rect;
    std::string message;
};

// Records every notification of the bitmap it is attached to.
struct ProgressLog {
    std::vector<ProgressEvent> events;
    void Attach(TBitmap& bitmap);
    // "S:Preparing...", "E", "R" per notification, for order checks.
    std::vector<std::string> Phases() const;
};

// The message of the error a load of the bytes raises; empty when it loads.
struct LoadOutcome {
    bool loaded = false;
    std::string errorClass;
    std::string message;
};
LoadOutcome TryLoadPsd(const std::vector<std::uint8_t>& bytes);

// A plane of height rows of rowBytes bytes, byte (x, y) = f(x, y).
template <typename F>
std::vector<std::uint8_t> MakePlane(std::size_t rowBytes, std::size_t height, F f) {
    std::vector<std::uint8_t> plane(rowBytes * height);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < rowBytes; ++x) {
            plane[y * rowBytes + x] = std::uint8_t(f(x, y));
        }
    }
    return plane;
}

}  // namespace corvala::psdtest
