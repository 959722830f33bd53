// Camera raw files shown in a contact sheet's cell (a small box: the
// embedded preview) against their full development by LibRaw (no box: what
// corvala-decode and a reader without a box get). The files are
// tinydng's colorchart.dng given a JPEG preview, built here, in the two
// orientations. The "vs_development" counter of the preview load is the
// ratio of the two in CPU time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/Stream.h"
#include "imaging/formats/CameraRawGraphic.h"
#include "tests/webp_gif_raw/ReferenceImages.h"
#include "tests/webp_gif_raw/SyntheticDNG.h"

namespace {

using namespace corvala;
namespace fs = std::filesystem;

// The raw files, with a 1024 x 683 preview as cameras embed (made from a
// development by dcraw_emu).
const std::vector<std::vector<std::uint8_t>>& RawFiles() {
    static const std::vector<std::vector<std::uint8_t>> files = [] {
        const fs::path chart = fs::path(CORVALA_TESTDATA_DIR) / "modern/raw/tinydng/colorchart.dng";
        const fs::path ppm = testing::ScratchFolder() / "chart.ppm";
        const fs::path jpeg = testing::ScratchFolder() / "chart.jpg";
        testing::RunCommand("dcraw_emu -Z " + testing::Quoted(ppm.string()) + " " +
                            testing::Quoted(chart.string()));
        testing::RunCommand("convert " + testing::Quoted(ppm.string()) +
                            " -resize 1024x683! -quality 90 " + testing::Quoted(jpeg.string()));
        const auto raw = testing::ReadFileBytes(chart);
        const auto preview = testing::ReadFileBytes(jpeg);
        return std::vector<std::vector<std::uint8_t>>{
            testing::AddDNGPreview(raw, preview, 1024, 683, 1),
            testing::AddDNGPreview(raw, preview, 1024, 683, 6)};
    }();
    return files;
}

double CpuSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

double LoadAll(int BoxSide, bool* UsedPreview) {
    const double start = CpuSeconds();
    for (const auto& file : RawFiles()) {
        TMemoryStream stream(file.data(), file.size());
        TCameraRawGraphic reader;
        reader.SetMinimumDecodeSize(BoxSide, BoxSide);
        reader.LoadFromStream(stream);
        *UsedPreview = reader.LoadedPreview();
        benchmark::DoNotOptimize(reader.Bits());
    }
    return CpuSeconds() - start;
}

double DevelopmentSeconds() {
    static const double seconds = [] {
        std::vector<double> runs;
        bool preview = false;
        for (int i = 0; i < 3; ++i) {
            runs.push_back(LoadAll(0, &preview));
        }
        std::sort(runs.begin(), runs.end());
        return runs[1];
    }();
    return seconds;
}

void BM_PreviewInCell(benchmark::State& State) {
    bool preview = false;
    double total = 0.0;
    for (auto _ : State) {
        total += LoadAll(256, &preview);
    }
    if (!preview) {
        State.SkipWithError("the preview was not used");
    }
    State.counters["vs_development"] = total / double(State.iterations()) / DevelopmentSeconds();
}
BENCHMARK(BM_PreviewInCell)->Unit(benchmark::kMillisecond);

void BM_FullDevelopment(benchmark::State& State) {
    bool preview = true;
    for (auto _ : State) {
        LoadAll(0, &preview);
    }
    if (preview) {
        State.SkipWithError("the preview was used");
    }
}
BENCHMARK(BM_FullDevelopment)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
