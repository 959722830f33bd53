// Loading a 12-megapixel PackBits RGB Photoshop document from memory,
// against the floor of expanding the same packed rows with the PackBits
// decoder alone. The "vs_floor" counter of the load is the ratio of the two
// in CPU time (the load's mean against the floor's median of five).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

#include "framework/Stream.h"
#include "imaging/codecs/PackbitsRLEDecoder.h"
#include "imaging/formats/PSDGraphic.h"
#include "tests/psd/PsdWriter.h"

namespace {

using namespace corvala;

constexpr std::uint32_t kWidth = 4000;
constexpr std::uint32_t kHeight = 3000;

// Photo-like planes: blocks of smooth steps (replicate runs) beside blocks
// of fine noise (literal runs).
psdtest::PsdDocument MakeDocument() {
    psdtest::PsdDocument doc;
    doc.width = kWidth;
    doc.height = kHeight;
    doc.channels = 3;
    doc.compression = 1;
    std::uint32_t seed = 2463534242u;
    for (std::uint32_t k = 0; k < 3; ++k) {
        std::vector<std::uint8_t> plane(std::size_t(kWidth) * kHeight);
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                seed ^= seed << 13;
                seed ^= seed >> 17;
                seed ^= seed << 5;
                const bool smooth = ((x / 400) + (y / 300)) % 2 == 0;
                const std::uint32_t base = x / 16 + y / 12 + k * 40;
                plane[std::size_t(y) * kWidth + x] =
                    std::uint8_t(smooth ? base : base + (seed & 0x1F));
            }
        }
        doc.planes.push_back(std::move(plane));
    }
    return doc;
}

struct Fixture {
    std::vector<std::uint8_t> file;
    // The packed rows and their sizes, as the file holds them.
    std::vector<std::uint8_t> packed;
    std::vector<std::uint16_t> counts;

    Fixture() {
        const auto doc = MakeDocument();
        file = doc.Build();
        for (const auto& plane : doc.planes) {
            for (std::uint32_t y = 0; y < kHeight; ++y) {
                const auto row =
                    psdtest::PackBitsEncode(plane.data() + std::size_t(y) * kWidth, kWidth);
                counts.push_back(std::uint16_t(row.size()));
                packed.insert(packed.end(), row.begin(), row.end());
            }
        }
    }
};

const Fixture& SharedFixture() {
    static const Fixture fixture;
    return fixture;
}

// The bare expansion of every packed row into three planes.
void ExpandAll(const Fixture& f, std::vector<std::uint8_t>& planes) {
    TPackbitsRLEDecoder decoder;
    std::size_t offset = 0;
    auto* packed = const_cast<std::uint8_t*>(f.packed.data());
    for (std::size_t r = 0; r < f.counts.size(); ++r) {
        std::uint8_t* in = packed + offset;
        std::uint8_t* out = planes.data() + r * kWidth;
        decoder.Decode(in, out, f.counts[r], std::int32_t(kWidth));
        offset += f.counts[r];
    }
}

// CPU time of this process, in seconds: other work on the machine slows
// both measurements alike.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double FloorSeconds(const Fixture& f) {
    std::vector<std::uint8_t> planes(std::size_t(kWidth) * kHeight * 3);
    ExpandAll(f, planes);  // the planes' pages are the floor's from now on
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const double start = CpuSeconds();
        ExpandAll(f, planes);
        benchmark::DoNotOptimize(planes.data());
        times.push_back(CpuSeconds() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void BM_PackBitsExpandFloor(benchmark::State& state) {
    const Fixture& f = SharedFixture();
    std::vector<std::uint8_t> planes(std::size_t(kWidth) * kHeight * 3);
    for (auto _ : state) {
        ExpandAll(f, planes);
        benchmark::DoNotOptimize(planes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(planes.size()));
    state.counters["packed_MB"] = double(f.packed.size()) / 1e6;
}
BENCHMARK(BM_PackBitsExpandFloor)->Unit(benchmark::kMillisecond);

void BM_PsdLoadPackBitsRGB(benchmark::State& state) {
    const Fixture& f = SharedFixture();
    const double floor = FloorSeconds(f);
    TMemoryStream stream(f.file);
    double total = 0;
    for (auto _ : state) {
        const double start = CpuSeconds();
        stream.SetPosition(0);
        TPSDGraphic image;
        image.LoadFromStream(stream);
        benchmark::DoNotOptimize(image.ScanLine(0));
        total += CpuSeconds() - start;
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kWidth) * kHeight * 3);
    state.counters["vs_floor"] = total / double(state.iterations()) / floor;
}
BENCHMARK(BM_PsdLoadPackBitsRGB)->Unit(benchmark::kMillisecond);

}  // namespace
