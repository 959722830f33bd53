// Row conversion speed of the color manager against copying the same
// source row with memcpy.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/ColorManager.h"

namespace {

using namespace corvala;

// Every benchmark in the file works on rows of 4000 pixels.
constexpr std::uint32_t kPixels = 4000;

// Holds one conversion case. The two bytes-per-pixel fields only size the buffers: for example,
// 16-bit RGBA takes 8 source bytes per pixel and gives 4 target bytes.
struct RowSetup {
    TColorModel source, target;
    std::uint8_t sourceBits;
    TSampleOptions sourceOptions;
    std::size_t sourceBytesPerPixel;
    std::size_t targetBytesPerPixel;
};

// Uses a fixed seed, so every benchmark and every run sees the same bytes. Each byte takes bits 16
// to 23 of the running state.
std::vector<std::uint8_t> PatternRow(std::size_t bytes) {
    std::vector<std::uint8_t> row(bytes);
    std::uint32_t state = 12345;
    for (auto& b : row) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    return row;
}

void ConvertRow(benchmark::State& state, const RowSetup& s) {
    TColorManager cm;
    cm.SetSourceModel(s.source);
    cm.SetTargetModel(s.target);
    cm.SetSourceSampleBits(s.sourceBits);
    // The target depth is 8 bits in every case, so only the source depth varies.
    cm.SetTargetSampleBits(8);
    cm.SourceOptions = s.sourceOptions;
    const auto source = PatternRow(kPixels * s.sourceBytesPerPixel);
    std::vector<std::uint8_t> target(kPixels * s.targetBytesPerPixel);
    for (auto _ : state) {
        cm.ConvertScanline(source.data(), target.data(), kPixels, 0xFF);
        // DoNotOptimize and ClobberMemory stop the compiler from dropping the conversion as writes
        // nobody reads.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    // Bytes count the source row, so each conversion and its memcpy floor report against the same
    // input size.
    state.SetBytesProcessed(state.iterations() * std::int64_t(source.size()));
}

void CopyRow(benchmark::State& state, std::size_t bytesPerPixel) {
    const auto source = PatternRow(kPixels * bytesPerPixel);
    std::vector<std::uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetBytesProcessed(state.iterations() * std::int64_t(source.size()));
}

void BM_RGB8ToBGR(benchmark::State& state) {
    ConvertRow(state, {cmRGB, cmBGR, 8, 0, 3, 3});
}
void BM_RGBA16ToBGRA(benchmark::State& state) {
    ConvertRow(state, {cmRGBA, cmBGRA, 16, soSwapBytes, 8, 4});
}
void BM_CMYK8ToBGR(benchmark::State& state) {
    ConvertRow(state, {cmCMYK, cmBGR, 8, 0, 4, 3});
}
void BM_YCbCr8ToBGR(benchmark::State& state) {
    ConvertRow(state, {cmYCbCr, cmBGR, 8, 0, 3, 3});
}
void BM_MemcpyRGB8Row(benchmark::State& state) {
    CopyRow(state, 3);
}
void BM_MemcpyRGBA16Row(benchmark::State& state) {
    CopyRow(state, 8);
}
void BM_MemcpyCMYK8Row(benchmark::State& state) {
    CopyRow(state, 4);
}

// Each memcpy floor is registered just before the conversion of the same source width. YCbCr has
// no floor of its own; it shares the 3-byte width of the RGB8 floor.
BENCHMARK(BM_MemcpyRGB8Row);
BENCHMARK(BM_RGB8ToBGR);
BENCHMARK(BM_MemcpyRGBA16Row);
BENCHMARK(BM_RGBA16ToBGRA);
BENCHMARK(BM_MemcpyCMYK8Row);
BENCHMARK(BM_CMYK8ToBGR);
BENCHMARK(BM_YCbCr8ToBGR);

}  // namespace
