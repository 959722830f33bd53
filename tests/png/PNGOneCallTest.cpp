// Image data inflated in one call must give exactly what reading it chunk by
// chunk gives: the same pixels, palette and colours, the same error, the
// same progress, for sound and damaged files alike.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "PNGTestSupport.h"
#include "framework/Exceptions.h"
#include "imaging/formats/PNGInterlace.h"
#include "tests/support/TestData.h"

namespace corvala {
namespace {

namespace fs = std::filesystem;
using namespace pngtest;

// Everything a load leaves observable, compared field by field between the two paths. whole
// records whether the one call did the inflating.
struct TOutcome {
    std::string error;
    bool whole = false;
    int format = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    TBytes pixels;
    TPalette palette;
    TColor transparentKey = 0;
    TColor backgroundFill = 0;
    bool transparent = false;
    std::vector<std::string> progress;
};

// Loads with or without the one call; a progress handler may stop the load
// at a running notification.
TOutcome LoadWith(const TBytes& bytes, bool oneCall, int stopAtRow = -1) {
    TPNGGraphic reader;
    // Selects between the one-call inflate and the chunk-by-chunk path for this reader.
    reader.SetOneCallInflate(oneCall);
    TOutcome outcome;
    int rows = 0;
    reader.OnProgress = [&](TBitmap&, TProgressStage s, std::uint8_t p, bool redraw, const TRect& r,
                            const std::string& m) {
        // Each notification is recorded as stage, percent, redraw flag, rect top and message, so
        // the two sequences must match exactly.
        outcome.progress.push_back(std::to_string(int(s)) + " " + std::to_string(p) + " " +
                                   std::to_string(redraw) + " " + std::to_string(r.Top) + " " + m);
        // rows counts only running notifications and starts counting at 1, so the default -1 never
        // stops a load. Throwing from the handler checks that both paths end at the same point
        // with the same error.
        if (s == psRunning && ++rows == stopAtRow) {
            throw EInvalidGraphic("stopped");
        }
    };
    outcome.error = Load(reader, bytes);
    outcome.whole = reader.InflatedWhole();
    outcome.format = reader.PixelFormat();
    outcome.width = reader.Width();
    outcome.height = reader.Height();
    // Pixels are taken only from a non-empty bitmap, as RowStride × Height bytes.
    if (!reader.Empty()) {
        outcome.pixels.assign(reader.Bits(),
                              reader.Bits() + std::size_t(reader.RowStride()) * reader.Height());
    }
    outcome.palette = reader.Palette();
    outcome.transparentKey = reader.TransparentKey();
    outcome.backgroundFill = reader.BackgroundFill();
    outcome.transparent = reader.Transparent();
    return outcome;
}

// Returns whether the one call did the work.
bool ExpectSameOutcome(const TBytes& bytes, const std::string& name, int stopAtRow = -1) {
    const TOutcome oneCall = LoadWith(bytes, true, stopAtRow);
    const TOutcome byChunks = LoadWith(bytes, false, stopAtRow);
    // With the one call switched off, the reader must never report having inflated whole.
    EXPECT_FALSE(byChunks.whole) << name;
    EXPECT_EQ(oneCall.error, byChunks.error) << name;
    EXPECT_EQ(oneCall.format, byChunks.format) << name;
    EXPECT_EQ(oneCall.width, byChunks.width) << name;
    EXPECT_EQ(oneCall.height, byChunks.height) << name;
    EXPECT_TRUE(oneCall.pixels == byChunks.pixels) << name;
    EXPECT_TRUE(oneCall.palette == byChunks.palette) << name;
    EXPECT_EQ(oneCall.transparentKey, byChunks.transparentKey) << name;
    EXPECT_EQ(oneCall.backgroundFill, byChunks.backgroundFill) << name;
    EXPECT_EQ(oneCall.transparent, byChunks.transparent) << name;
    EXPECT_EQ(oneCall.progress, byChunks.progress) << name;
    return oneCall.whole;
}

TEST(PNGOneCall, EveryPngSuiteFileLoadsAsChunkByChunk) {
    CORVALA_REQUIRE_TESTDATA();
    const fs::path suite = fs::path(CORVALA_TESTDATA_DIR) / "pngsuite";
    int whole = 0;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(suite)) {
        if (entry.path().extension() != ".png") {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const TBytes bytes{std::istreambuf_iterator<char>(in), {}};
        // Counts the files the one call handled, for the majority check below.
        whole += ExpectSameOutcome(bytes, entry.path().filename().string()) ? 1 : 0;
        ++files;
    }
    // Most of the suite is sound data with a full window: there the one call
    // does the work.
    EXPECT_GT(whole, files / 2);
}

// Inputs that the fuzz target once found loading differently the two ways.
TEST(PNGOneCall, RegressionFilesLoadAsChunkByChunk) {
    const fs::path folder = fs::path(CORVALA_SOURCE_DIR) / "tests" / "png" / "regressions";
    // ASSERT makes a missing folder fail, rather than pass with nothing loaded.
    ASSERT_TRUE(fs::is_directory(folder));
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const TBytes bytes{std::istreambuf_iterator<char>(in), {}};
        ExpectSameOutcome(bytes, entry.path().filename().string());
    }
}

// A zlib stream with a window of 2^windowBits bytes.
TBytes ZlibWithWindow(const TBytes& data, int windowBits) {
    z_stream z{};
    // Level 9 with memory level 8. windowBits 9 gives a 512-byte window.
    if (deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound sizes the buffer, so one deflate with Z_FINISH finishes the stream. total_out
    // then trims the buffer.
    TBytes out(deflateBound(&z, uLong(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// depth and colorType are written into the header as given. channels is the samples per pixel used
// for row sizes.
struct TLayout {
    const char* name;
    std::uint8_t depth;
    std::uint8_t colorType;
    int channels;
};

// Filtered rows of a noisy picture, exactly as many bytes as the image
// needs: every filter type in turn, and the unknown type 7 (taken as None).
TBytes FilteredData(const TLayout& layout, std::uint32_t width, std::uint32_t height,
                    bool interlaced) {
    TBytes data;
    std::uint32_t seed = 12345;
    int row = 0;
    const auto addRows = [&](std::int64_t rowWidth, std::int64_t rows) {
        // PNGRowSize counts the filter byte, so the 1 taken off leaves the data bytes.
        const std::int64_t bytes = PNGRowSize(rowWidth, layout.depth, layout.channels) - 1;
        for (std::int64_t y = 0; y < rows; ++y, ++row) {
            const std::uint8_t filters[] = {0, 1, 2, 3, 4, 7};
            // row runs on across passes, so the filter types keep cycling through the whole
            // stream.
            data.push_back(filters[row % 6]);
            for (std::int64_t i = 0; i < bytes; ++i) {
                seed = seed * 1103515245u + 12345u;
                // A gradient of position plus seed >> 28, which adds 0 to 15.
                data.push_back(std::uint8_t((i * 3 + y * 5) / 7 + (seed >> 28)));
            }
        }
    };
    if (!interlaced) {
        addRows(width, height);
        return data;
    }
    for (const TAdam7Pass& pass : kAdam7Passes) {
        const std::int64_t passWidth = Adam7PassWidth(pass, width);
        // Passes with no columns, or starting below the last row, get no rows. The rest get
        // ceil((height - StartRow) / RowStep) rows: a pass starting at row 4 with step 8 gets (23
        // - 4 + 7) / 8 = 3 rows.
        if (passWidth > 0 && std::int64_t(height) > pass.StartRow) {
            addRows(passWidth, (height - pass.StartRow + pass.RowStep - 1) / pass.RowStep);
        }
    }
    return data;
}

// The stream cut into IDAT chunks of at most chunkSize bytes.
std::vector<TBytes> Split(const TBytes& z, std::size_t chunkSize) {
    std::vector<TBytes> chunks;
    // The last chunk may be shorter, and an empty stream gives no chunks.
    for (std::size_t pos = 0; pos < z.size(); pos += chunkSize) {
        const std::size_t n = std::min(chunkSize, z.size() - pos);
        chunks.emplace_back(z.begin() + std::ptrdiff_t(pos), z.begin() + std::ptrdiff_t(pos + n));
    }
    return chunks;
}

// A chunk given as its type followed by its data.
TBytes Typed(const std::string& type, const TBytes& data) {
    // The form image's after list splits again: its first four bytes are the type.
    return Concat({TBytes(type.begin(), type.end()), data});
}

TEST(PNGOneCall, SoundAndDamagedImageDataLoadAsChunkByChunk) {
    const TLayout layouts[] = {
        {"rgb8", 8, 2, 3},     {"rgba8", 8, 6, 4},      {"gray8", 8, 0, 1},
        {"palette8", 8, 3, 1}, {"grayalpha8", 8, 4, 2}, {"rgb16", 16, 2, 3},
        {"gray16", 16, 0, 1},  {"gray1", 1, 0, 1},      {"palette4", 4, 3, 1},
    };
    const std::uint32_t width = 37;
    // Neither 37 nor 23 is a multiple of 8, so every Adam7 pass ends in a partial group.
    const std::uint32_t height = 23;
    for (const TLayout& layout : layouts) {
        for (const bool interlaced : {false, true}) {
            const std::string base = std::string(layout.name) + (interlaced ? " interlaced" : "");
            const auto image = [&](const std::vector<TBytes>& idat,
                                   const std::vector<TBytes>& after = {{'I', 'E', 'N', 'D'}}) {
                TPNGWriter w;
                w.Header(width, height, layout.depth, layout.colorType, interlaced ? 1 : 0);
                // A full 256-entry palette with background index 9. Gray layouts take a 16-bit
                // gray background and RGB layouts three 16-bit values.
                if (layout.colorType == 3) {
                    TBytes palette;
                    for (int i = 0; i < 256; ++i) {
                        palette.insert(palette.end(), {std::uint8_t(i), std::uint8_t(255 - i),
                                                       std::uint8_t(i * 7)});
                    }
                    w.Chunk("PLTE", palette);
                    w.Chunk("bKGD", {9});
                } else if (layout.colorType == 0 || layout.colorType == 4) {
                    w.Chunk("bKGD", Be16(1));
                } else {
                    w.Chunk("bKGD", Concat({Be16(10), Be16(200), Be16(30)}));
                }
                for (const TBytes& data : idat) {
                    w.Chunk("IDAT", data);
                }
                for (const TBytes& chunk : after) {
                    w.Chunk(std::string(chunk.begin(), chunk.begin() + 4),
                            TBytes(chunk.begin() + 4, chunk.end()));
                }
                return w.Bytes();
            };
            const TBytes data = FilteredData(layout, width, height, interlaced);
            const TBytes z = Zlib(data);
            // 40-byte chunks spread the stream over many IDAT chunks.
            const std::vector<TBytes> chunks = Split(z, 40);
            const TBytes sound = image(chunks);

            std::vector<std::pair<std::string, TBytes>> cases;
            cases.emplace_back("one chunk", image({z}));
            std::vector<TBytes> withEmpty;
            for (const TBytes& c : chunks) {
                withEmpty.push_back(c);
                // An empty IDAT follows each chunk of data.
                withEmpty.push_back({});
            }
            cases.emplace_back("empty chunks between", image(withEmpty));
            // The stream is complete but ends five bytes short of the last row.
            const TBytes shortData(data.begin(), data.end() - 5);
            cases.emplace_back("stream ending before the last row",
                               image(Split(Zlib(shortData), 40)));
            const TBytes halfData(data.begin(), data.begin() + std::ptrdiff_t(data.size() / 2));
            cases.emplace_back("stream ending halfway", image(Split(Zlib(halfData), 40)));
            TBytes longData = data;
            longData.insert(longData.end(), 300, 0x11);
            cases.emplace_back("more data than rows", image(Split(Zlib(longData), 40)));
            TBytes trailing = z;
            trailing.insert(trailing.end(), {1, 2, 3});
            cases.emplace_back("bytes behind the stream in its chunk", image(Split(trailing, 40)));
            std::vector<TBytes> extraChunk = chunks;
            extraChunk.push_back({1, 2, 3});
            cases.emplace_back("a chunk behind the stream", image(extraChunk));
            TBytes badCheck = z;
            // The last four bytes of a zlib stream hold the Adler-32 of the data, so flipping the
            // final byte breaks only the check.
            badCheck.back() ^= 0x40;
            cases.emplace_back("failed Adler-32 check", image(Split(badCheck, 40)));
            TBytes flipped = z;
            flipped[z.size() / 2] ^= 0x08;
            cases.emplace_back("a flipped bit", image(Split(flipped, 40)));
            cases.emplace_back("small window", image(Split(ZlibWithWindow(data, 9), 40)));
            cases.emplace_back("stream truncated",
                               image(Split(TBytes(z.begin(), z.end() - 10), 40)));
            cases.emplace_back("a second run of image data",
                               image({chunks.begin(), chunks.end() - 1},
                                     {Typed("tEXt", {'a', 0, 'b'}), Typed("IDAT", chunks.back()),
                                      Typed("IEND", {})}));
            cases.emplace_back(
                "a whole stream again in a second run",
                image(chunks, {Typed("tEXt", {'a', 0, 'b'}), Typed("IDAT", z), Typed("IEND", {})}));
            cases.emplace_back("critical chunk behind the data",
                               image(chunks, {Typed("QQQQ", {1}), Typed("IEND", {})}));
            cases.emplace_back("no IEND", image(chunks, {}));
            cases.emplace_back("file cut in the data",
                               TBytes(sound.begin(), sound.end() - std::ptrdiff_t(z.size() / 2)));
            // The stored CRC of a chunk of image data in the middle of the
            // run, broken.
            ASSERT_GE(chunks.size(), 3u) << base;
            const std::size_t middle = chunks.size() / 2;
            TBytes badCrc = sound;
            const std::string idat = "IDAT";
            auto at = badCrc.begin();
            // Each search starts one past the last hit, so after middle + 1 searches at points at
            // the type of IDAT number middle, counted from 0. Skipping 4 type bytes and that
            // chunk's data lands on its CRC.
            for (std::size_t i = 0; i <= middle; ++i) {
                at = std::search(at + 1, badCrc.end(), idat.begin(), idat.end());
            }
            badCrc[std::size_t(at - badCrc.begin()) + 4 + chunks[middle].size()] ^= 1;
            cases.emplace_back("CRC error in the middle of the run", badCrc);

            // The sound file must load whole by the one call, and like the chunk path.
            EXPECT_TRUE(ExpectSameOutcome(sound, base + ": sound")) << base;
            for (const auto& [name, bytes] : cases) {
                ExpectSameOutcome(bytes, base + ": " + name);
            }
            // Stops both loads at the fifth running notification.
            ExpectSameOutcome(sound, base + ": stopped by its progress handler", 5);
        }
    }
}

}  // namespace
}  // namespace corvala
