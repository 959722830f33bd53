// Loading phone HEIC photographs from memory with the HEIF reader: whole,
// and for a thumbnail box of 256 x 256 pixels, where the file's own
// thumbnail serves. The "pixels" counter is the size of the bitmap handed
// over. Wall time: libheif's HEVC decoder works on threads of its own,
// which the CPU time of the calling thread would miss.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/Stream.h"
#include "imaging/formats/HEIFGraphic.h"

namespace {

using namespace corvala;

const char* const kFiles[] = {
    // 1280 x 854, a grid of tiles, with a thumbnail
    "modern/heic/strukturag-libheif/examples/example.heic",
    // 3024 x 4032 from a phone, with a thumbnail
    "modern/heic/bigcat88-pillow_heif/tests/images/heif_other/arrow.heic",
    // 4240 x 2832, 10-bit, with two thumbnails
    "modern/heic/bigcat88-pillow_heif/tests/images/heif_other/cat.hif",
};

const std::vector<std::uint8_t>& FileBytes(std::size_t Index) {
    static std::vector<std::vector<std::uint8_t>> files = [] {
        std::vector<std::vector<std::uint8_t>> all;
        for (const char* name : kFiles) {
            std::ifstream file(std::string(CORVALA_TESTDATA_DIR) + "/" + name, std::ios::binary);
            all.emplace_back(std::istreambuf_iterator<char>(file),
                             std::istreambuf_iterator<char>());
        }
        return all;
    }();
    return files[Index];
}

void Load(benchmark::State& state, std::int32_t Box) {
    const auto& bytes = FileBytes(std::size_t(state.range(0)));
    if (bytes.empty()) {
        state.SkipWithError("test file missing");
        return;
    }
    std::int64_t pixels = 0;
    for (auto _ : state) {
        TMemoryStream stream(bytes.data(), bytes.size());
        THEIFGraphic reader;
        reader.SetMinimumDecodeSize(Box, Box);
        reader.LoadFromStream(stream);
        pixels = std::int64_t(reader.Width()) * reader.Height();
        benchmark::DoNotOptimize(reader.ScanLine(0));
    }
    state.counters["pixels"] = double(pixels);
    state.SetLabel(kFiles[state.range(0)]);
}

void BM_HeifWhole(benchmark::State& state) {
    Load(state, 0);
}
BENCHMARK(BM_HeifWhole)->DenseRange(0, 2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_HeifThumbnailBox(benchmark::State& state) {
    Load(state, 256);
}
BENCHMARK(BM_HeifThumbnailBox)->DenseRange(0, 2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
