// Decoding speed of TTIFFGraphic against Qt's TIFF reader (libtiff) on the
// same in-memory files of 12 megapixels, made at start with ImageMagick and
// tiffcp: uncompressed RGB, PackBits, deflate and LZW with predictor, JPEG
// YCbCr, and 256 x 256 tiles with deflate or LZW and the predictor.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "framework/Stream.h"
#include "imaging/formats/TIFFGraphic.h"

#ifdef CORVALA_BENCH_QT
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#endif

namespace {

using corvala::TMemoryStream;
using corvala::TTIFFGraphic;

// Name serves as the map key, the benchmark name suffix and the file name. Options are passed to
// tiffcp as they stand.
struct TVariant {
    const char* Name;
    const char* Options;
};

// In the tiffcp options, -r sets rows per strip, the ":2" after zip or lzw turns on the horizontal
// predictor, and -t with -w/-l writes 256 × 256 tiles.
const TVariant Variants[] = {
    {"none", "-c none -r 16"},
    {"packbits", "-c packbits -r 16"},
    {"deflate_predictor", "-c zip:2 -r 16"},
    {"lzw_predictor", "-c lzw:2 -r 16"},
    {"jpeg_ycbcr", "-c jpeg -r 16"},
    {"tiles_deflate_predictor", "-c zip:2 -t -w 256 -l 256"},
    {"tiles_lzw_predictor", "-c lzw:2 -t -w 256 -l 256"},
};

// This is a function-local static map. MakeFiles fills it before any benchmark is registered, and
// it lives until exit.
std::map<std::string, std::vector<std::uint8_t>>& Files() {
    static std::map<std::string, std::vector<std::uint8_t>> files;
    return files;
}

bool MakeFiles() {
    // The process id in the folder name keeps runs happening at the same time from sharing a
    // folder.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("corvala-tiff-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string base = (folder / "base.tif").string();
    // A smooth picture with detail, 4000 x 3000 pixels.
    const std::string make =
        "convert -seed 7 -size 800x600 plasma:fractal -resize 4000x3000! "
        "-depth 8 -compress none '" +
        base + "' >/dev/null 2>&1";
    bool ok = std::system(make.c_str()) == 0;
    for (const auto& variant : Variants) {
        // Once a command has failed, the remaining variants are not made, and MakeFiles reports
        // false.
        if (!ok) {
            break;
        }
        const std::string out = (folder / (std::string(variant.Name) + ".tif")).string();
        const std::string command = std::string("tiffcp ") + variant.Options + " '" + base + "' '" +
                                    out + "' >/dev/null 2>&1";
        ok = std::system(command.c_str()) == 0;
        std::ifstream file(out, std::ios::binary);
        // The whole file is read into memory, so the readers never touch the disk.
        Files()[variant.Name] = {std::istreambuf_iterator<char>(file),
                                 std::istreambuf_iterator<char>()};
    }
    // The error_code overload keeps a failed clean-up from throwing; the files are already held in
    // memory.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return ok;
}

void CorvalaReader(benchmark::State& State, std::string Name) {
    TMemoryStream stream(Files()[Name]);
    for (auto _ : State) {
        TTIFFGraphic graphic;
        // The stream is built once and rewound on every iteration, because the previous read
        // leaves it positioned past the data.
        stream.SetPosition(0);
        try {
            graphic.ReadFromStream(stream);
        } catch (const std::exception& e) {
            // A reader exception ends the benchmark, with its message as the error.
            State.SkipWithError(e.what());
            break;
        }
        benchmark::DoNotOptimize(graphic.ScanLine(0));
    }
    // The count is the decoded RGB size, 4000 × 3000 × 3 = 36,000,000 bytes per run, whatever the
    // compressed size. The Qt reader uses the same figure, so the two compare directly.
    State.SetBytesProcessed(std::int64_t(State.iterations()) * 4000 * 3000 * 3);
}

#ifdef CORVALA_BENCH_QT
void QtReader(benchmark::State& State, std::string Name) {
    const auto& bytes = Files()[Name];
    // fromRawData does not copy, so the map entry's bytes, which are static, must outlive every
    // read.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    qsizetype(bytes.size()));
    for (auto _ : State) {
        // A fresh buffer and reader on each iteration start every read at offset zero.
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        // The "tiff" format names Qt's TIFF plugin rather than letting the reader guess the
        // format.
        QImageReader reader(&buffer, "tiff");
        const QImage image = reader.read();
        if (image.isNull()) {
            State.SkipWithError("Qt could not read the file");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    State.SetBytesProcessed(std::int64_t(State.iterations()) * 4000 * 3000 * 3);
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef CORVALA_BENCH_QT
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
#endif
    // The files must exist before registration, since every benchmark looks its data up by variant
    // name.
    if (!MakeFiles()) {
        std::cerr << "Cannot make the benchmark files (ImageMagick and tiffcp needed)\n";
        return 1;
    }
    for (const auto& variant : Variants) {
        // The benchmarks are registered at run time, with the variant name bound as an extra
        // argument. That gives one benchmark per variant, or two when Qt is built in.
        benchmark::RegisterBenchmark((std::string("Corvala/") + variant.Name).c_str(),
                                     CorvalaReader, std::string(variant.Name))
            ->Unit(benchmark::kMillisecond);
#ifdef CORVALA_BENCH_QT
        benchmark::RegisterBenchmark((std::string("Qt/") + variant.Name).c_str(), QtReader,
                                     std::string(variant.Name))
            ->Unit(benchmark::kMillisecond);
#endif
    }
    // Initialize runs after registration, so command-line filters also apply to these benchmarks.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
