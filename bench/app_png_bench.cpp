// PNG decoding speed: TPNGGraphic against Qt's PNG reader (libpng) and
// libspng decoding to 8-bit RGB(A), on the same in-memory files, with bare
// inflating of their image data by zlib and by libdeflate as floors.
// The files are made at start with ImageMagick from a test JPEG scaled to
// 12 megapixels with noise (kept in a temporary folder between runs): 8-bit
// RGB, its interlaced and 16-bit versions, a 256-colour palette image and an
// RGBA version.

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <spng.h>
#include <zlib.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Stream.h"
#include "imaging/formats/PNGGraphic.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// One test file; inflatedSize is the common byte count for every decoder and floor of that file,
// so their throughputs compare directly.
struct TSample {
    std::string name;
    std::string options;  // convert options applied to the 8-bit photo
    std::string format;   // output format prefix; empty: the photo itself
    Bytes png;
    Bytes zlibData;  // the IDAT data joined
    // The size of the inflated image data, that is the filtered scanlines with one filter byte per
    // row.
    std::size_t inflatedSize = 0;
};

// Reads the whole file; a file that cannot be opened yields an empty vector, not an error.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The command goes through the shell, hence the single quotes around paths in the callers; any
// failure ends the program because every sample depends on these files.
void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::cerr << "failed: " << command << "\n";
        std::exit(1);
    }
}

// Walks the chunks from offset 8, just past the signature; each chunk has a 4-byte big-endian
// length, a 4-byte type, the data and a 4-byte CRC, so an IDAT of length 8192 at position 33 gives
// bytes 41 to 8232, and the next chunk starts at 33 + 12 + 8192 = 8237.
Bytes JoinImageData(const Bytes& png) {
    Bytes data;
    // The loop stops once fewer than 12 bytes are left for a chunk header.
    for (std::size_t pos = 8; pos + 12 <= png.size();) {
        const std::size_t length = (std::size_t(png[pos]) << 24) | (png[pos + 1] << 16) |
                                   (png[pos + 2] << 8) | png[pos + 3];
        if (std::string(png.begin() + long(pos) + 4, png.begin() + long(pos) + 8) == "IDAT") {
            data.insert(data.end(), png.begin() + long(pos) + 8,
                        png.begin() + long(pos + 8 + length));
        }
        pos += 12 + length;
    }
    return data;
}

// Inflates the whole stream into out (sized by a first pass); returns bytes.
std::size_t Inflate(const Bytes& z, Bytes& out) {
    // Zero-initialised so the allocator fields are null and zlib uses its default allocator.
    z_stream s{};
    inflateInit(&s);
    s.next_in = const_cast<Bytef*>(z.data());
    s.avail_in = uInt(z.size());
    std::size_t total = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        // A full buffer grows from empty to 1 MiB, then doubles (2, 4, 8 MiB…); the loop ends once
        // inflate returns anything but Z_OK, for example Z_STREAM_END.
        if (total == out.size()) {
            out.resize(out.empty() ? (1 << 20) : out.size() * 2);
        }
        s.next_out = out.data() + total;
        s.avail_out = uInt(out.size() - total);
        status = inflate(&s, Z_NO_FLUSH);
        // The total is taken from the space left after each call, so it counts every byte written
        // so far.
        total = out.size() - s.avail_out;
    }
    inflateEnd(&s);
    return total;
}

std::vector<TSample>& Samples() {
    static std::vector<TSample> samples = [] {
        // The folder outlives the process, and the existence checks below skip remaking files from
        // an earlier run.
        const fs::path dir = fs::temp_directory_path() / "corvala_png_bench";
        fs::create_directories(dir);
        const fs::path photo = dir / "photo.png";
        if (!fs::exists(photo)) {
            // 4240 x 2832 is 12,007,680 pixels, about 12 megapixels; the "!" forces that exact
            // size whatever the aspect ratio.
            Run("convert '" + std::string(CORVALA_TESTDATA_DIR) +
                "/jpeg/testorig.jpg' -resize '4240x2832!' -seed 3 -attenuate 0.4 +noise Gaussian "
                "-depth 8 PNG24:'" +
                photo.string() + "'");
        }
        // The order must match the names in main, which register each benchmark by index; rgb8 has
        // no format and uses the photo itself.
        std::vector<TSample> list = {
            {"rgb8", "", "", {}, {}, 0},
            {"rgb8_interlaced", "-interlace PNG", "PNG24:", {}, {}, 0},
            {"rgb16", "-depth 16", "PNG48:", {}, {}, 0},
            {"palette8", "-colors 256", "PNG8:", {}, {}, 0},
            {"rgba8", "-alpha set", "PNG32:", {}, {}, 0},
        };
        for (auto& sample : list) {
            fs::path file = photo;
            if (!sample.format.empty()) {
                file = dir / (sample.name + ".png");
                if (!fs::exists(file)) {
                    // For rgb16 this runs convert on photo.png with "-depth 16 PNG48:" and writes
                    // rgb16.png beside it.
                    Run("convert '" + photo.string() + "' " + sample.options + " " + sample.format +
                        "'" + file.string() + "'");
                }
            }
            sample.png = ReadFile(file);
            sample.zlibData = JoinImageData(sample.png);
            Bytes out;
            // Inflated once here just for its size; the buffer is thrown away.
            sample.inflatedSize = Inflate(sample.zlibData, out);
        }
        return list;
    }();
    return samples;
}

void BM_Corvala(benchmark::State& state, std::size_t index) {
    const TSample& sample = Samples()[index];
    for (auto _ : state) {
        // Each iteration decodes from the start of the same bytes; ScanLine(0) goes to
        // DoNotOptimize so the decode cannot be dropped.
        corvala::TMemoryStream stream(sample.png);
        corvala::TPNGGraphic reader;
        reader.LoadFromStream(stream);
        benchmark::DoNotOptimize(reader.ScanLine(0));
    }
    // Iterations times the inflated size, so every decoder reports inflated image bytes per
    // second.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(sample.inflatedSize));
}

void BM_Qt(benchmark::State& state, std::size_t index) {
    const TSample& sample = Samples()[index];
    const QByteArray data(reinterpret_cast<const char*>(sample.png.data()),
                          qsizetype(sample.png.size()));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        // Zero lifts Qt's allocation limit, so large results such as the 16-bit sample (12,007,680
        // x 8 bytes, about 96 MB) are not refused.
        reader.setAllocationLimit(0);
        const QImage image = reader.read();
        // After SkipWithError the loop must stop, hence the break.
        if (image.isNull()) {
            state.SkipWithError("Qt could not read the file");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(sample.inflatedSize));
}

// libspng to 8-bit RGB, or RGBA for images with alpha, the way an
// application asks it for pixels to show.
void BM_Spng(benchmark::State& state, std::size_t index) {
    const TSample& sample = Samples()[index];
    // Only rgba8 asks for alpha; the palette and 16-bit samples are converted to 8-bit RGB, so
    // that conversion is part of libspng's time.
    const int format = sample.name == "rgba8" ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
    for (auto _ : state) {
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, sample.png.data(), sample.png.size());
        std::size_t size = 0;
        // Asks the output size for the chosen format first: rgb8 needs 4240 x 2832 x 3 =
        // 36,023,040 bytes.
        if (spng_decoded_image_size(ctx, format, &size) != 0) {
            spng_ctx_free(ctx);
            state.SkipWithError("libspng could not read the file");
            break;
        }
        // Allocated in each iteration, so allocation counts in the time, as it does for the other
        // decoders.
        std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[size]);
        const int result = spng_decode_image(ctx, pixels.get(), size, format, 0);
        spng_ctx_free(ctx);
        if (result != 0) {
            state.SkipWithError("libspng could not decode the file");
            break;
        }
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(sample.inflatedSize));
}

// libdeflate inflating the joined image data in one call.
void BM_LibdeflateFloor(benchmark::State& state, std::size_t index) {
    const TSample& sample = Samples()[index];
    // Sized exactly to the inflated data and allocated once, so only inflating is timed.
    Bytes out(sample.inflatedSize);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        std::size_t produced = 0;
        // The output size is known in advance, so a single call inflates the whole stream.
        libdeflate_zlib_decompress(d, sample.zlibData.data(), sample.zlibData.size(), out.data(),
                                   out.size(), &produced);
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(sample.inflatedSize));
}

void BM_ZlibFloor(benchmark::State& state, std::size_t index) {
    const TSample& sample = Samples()[index];
    // One byte more than the data keeps Inflate's total below the buffer size, so its growth step
    // never reallocates inside the timed loop.
    Bytes out(sample.inflatedSize + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Inflate(sample.zlibData, out));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(sample.inflatedSize));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Must list the TSample names in the same order, since index i picks Samples()[i].
    const char* names[] = {"rgb8", "rgb8_interlaced", "rgb16", "palette8", "rgba8"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        // Registered by name such as "Corvala/rgb8"; Samples() is first built when a benchmark
        // first runs, so the files are made then, not here.
        benchmark::RegisterBenchmark((std::string("Corvala/") + names[i]).c_str(), BM_Corvala, i)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Qt/") + names[i]).c_str(), BM_Qt, i)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Spng/") + names[i]).c_str(), BM_Spng, i)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("ZlibFloor/") + names[i]).c_str(), BM_ZlibFloor,
                                     i)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("LibdeflateFloor/") + names[i]).c_str(),
                                     BM_LibdeflateFloor, i)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
