/*
 * Helpers shared by the PSD tests: loading from memory, reading fixture files, building paths,
 * finding the color a bitmap pixel shows, recording progress notifications and capturing the error
 * of a load. TryLoadPsd wraps LoadPsd and turns the library's own exceptions into a LoadOutcome.
 */
#include "PsdTestSupport.h"

#include "framework/Exceptions.h"
#include "framework/Stream.h"

namespace corvala::psdtest {

std::unique_ptr<TPSDGraphic> LoadPsd(const std::vector<std::uint8_t>& bytes) {
    auto reader = std::make_unique<TPSDGraphic>();
    TMemoryStream stream(bytes);
    reader->LoadFromStream(stream);
    return reader;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    TMemoryStream stream;
    stream.LoadFromFile(path);
    return stream.Data();
}

// CORVALA_SOURCE_DIR is a macro that must be defined when the tests are built.
std::string FixturePath(const std::string& name) {
    return std::string(CORVALA_SOURCE_DIR) + "/tests/psd/fixtures/" + name;
}

std::string SharedPsdPath(const std::string& name) {
    return std::string(CORVALA_TESTDATA_DIR) + "/psd/" + name;
}

// For 1-bit rows the leftmost pixel is the high bit: x = 9 reads byte 1 shifted right by 6. For
// 4-bit rows even x is the high nibble. Direct formats store blue, green, red, with 32-bit and
// pfDevice stepping 4 bytes a pixel. Unlisted formats and indexes past the palette give
// 0xFFFFFFFF.
TColor PixelColor(const TBitmap& bitmap, int x, int y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    int index = -1;
    switch (bitmap.PixelFormat()) {
        case pf1bit:
            index = (row[x / 8] >> (7 - x % 8)) & 1;
            break;
        case pf4bit:
            index = x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
            break;
        case pf8bit:
            index = row[x];
            break;
        case pf24bit:
            return RGBToColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        case pf32bit:
        case pfDevice:
            return RGBToColor(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
        default:
            return 0xFFFFFFFF;
    }
    const TPalette& palette = bitmap.Palette();
    if (std::size_t(index) >= palette.size()) {
        return 0xFFFFFFFF;
    }
    const TPaletteEntry& e = palette[std::size_t(index)];
    return RGBToColor(e.peRed, e.peGreen, e.peBlue);
}

// Replaces the bitmap's OnProgress handler with one that captures this, so the log must outlive
// any load that notifies.
void ProgressLog::Attach(TBitmap& bitmap) {
    bitmap.OnProgress = [this](TBitmap&, TProgressStage stage, std::uint8_t percent, bool redraw,
                               const TRect& r, const std::string& msg) {
        events.push_back({stage, percent, redraw, r, msg});
    };
}

// Consecutive psRunning events collapse into one "R": Starting, Running, Running, Ending gives
// "S:" plus the message, then "R", then "E".
std::vector<std::string> ProgressLog::Phases() const {
    std::vector<std::string> phases;
    for (const auto& e : events) {
        switch (e.stage) {
            case psStarting:
                phases.push_back("S:" + e.message);
                break;
            case psRunning:
                if (phases.empty() || phases.back() != "R") {
                    phases.push_back("R");
                }
                break;
            case psEnding:
                phases.push_back("E");
                break;
        }
    }
    return phases;
}

// Only the library's Exception is caught. Other exceptions propagate, and on a caught failure
// loaded stays false.
LoadOutcome TryLoadPsd(const std::vector<std::uint8_t>& bytes) {
    LoadOutcome outcome;
    try {
        LoadPsd(bytes);
        outcome.loaded = true;
    } catch (const Exception& e) {
        outcome.errorClass = e.ClassName();
        outcome.message = e.Message();
    }
    return outcome;
}

}  // namespace corvala::psdtest
