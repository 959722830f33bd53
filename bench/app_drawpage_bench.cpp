// One preview page of 60 photographs drawn by the page renderer, against
// the bare libjpeg decoding of the same 60 files: how much of a page's time
// is decoding, and what drawing adds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include "app/platform/PlatformReaders.h"
#include "app/platform/ProgressControl.h"
#include "app/sheet/PageRenderer.h"
#include "framework/JPEGImage.h"
#include "tests/support/FakeProgress.h"

namespace {

using namespace corvala;

// MakeFolder hands out the four variants in turn, so the 60 files hold each image 15 times, and
// the cache-free decoders meet four different pictures.
constexpr int kFiles = 60;
// Made by MakeFolder before the benchmarks start and deleted at the end of main; every benchmark
// builds paths from gFolder->path(), so they may run only after MakeFolder has succeeded.
QTemporaryDir* gFolder = nullptr;
// Names relative to the folder, each with its own leading slash (for example "/IMG_0001.jpg"), so
// callers join path() + entry with no separator.
QStringList gFiles;
// Each of these is overwritten on every iteration and so keeps only the last one; main prints the
// ratio only when both are above zero, that is, when both benchmarks ran.
double gDrawSeconds = 0;
double gDecodeSeconds = 0;

// 60 photographs of 3000 x 2000 made with ImageMagick: one plasma fractal
// and three variants of it, so that the files are not all alike.
bool MakeFolder() {
    gFolder = new QTemporaryDir;
    const QString base = gFolder->path() + "/base.jpg";
    auto run = [](const QStringList& args) {
        return QProcess::execute(QStringLiteral("convert"), args) == 0;
    };
    // The fixed seed makes the same fractal on every run, so figures from different runs compare.
    if (!run({"-seed", "7", "-size", "3000x2000", "plasma:fractal", "-quality", "90", base})) {
        return false;
    }
    // The empty first variant re-encodes the base unchanged; the others mirror it, turn it upside
    // down or invert its colours.
    const QStringList variants[] = {{}, {"-flop"}, {"-flip"}, {"-negate"}};
    QStringList made;
    for (int v = 0; v < 4; ++v) {
        const QString name = gFolder->path() + QStringLiteral("/v%1.jpg").arg(v);
        if (!run(QStringList{base} + variants[v] + QStringList{"-quality", "90", name})) {
            return false;
        }
        made << name;
    }
    for (int i = 0; i < kFiles; ++i) {
        // Numbers start at 1 and are padded to four digits: i = 0 gives "/IMG_0001.jpg", i = 59
        // gives "/IMG_0060.jpg".
        const QString entry = QStringLiteral("/IMG_%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0'));
        if (!QFile::copy(made[i % 4], gFolder->path() + entry)) {
            return false;
        }
        gFiles << entry;
    }
    return true;
}

void BM_DrawPreviewPage(benchmark::State& state) {
    testing::TFakeProgress progress;
    TPageContext context;
    context.FileList = gFiles;
    context.RootFolder = gFolder->path();
    context.Pagination = Paginate(gFiles, 10, 6);
    context.Title = QStringLiteral("Benchmark");
    // Allocated once outside the loop so its allocation is not timed; each iteration fills it
    // white again.
    QImage page(358, 478, QImage::Format_RGB32);
    for (auto _ : state) {
        // Timed by hand as well as by the library, only to feed the ratio main prints.
        const auto start = std::chrono::steady_clock::now();
        page.fill(Qt::white);
        QPainter canvas(&page);
        // Set inside the loop, so each draw starts from the same rectangle and origin.
        context.PageRect = {0, 0, 358, 478};
        context.OriginX = context.OriginY = 0;
        DrawPage(canvas, context, 1, progress);
        // Ending the painter before the clock is read keeps all the painting inside the measured
        // span.
        canvas.end();
        gDrawSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}

// Reads and decodes every file with libjpeg's defaults into BGR rows.
void BM_LibjpegDecode(benchmark::State& state) {
    // Reused for every file and iteration; 3 bytes per BGR pixel, so a 3000-pixel row needs 9000
    // bytes.
    std::vector<unsigned char> row;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const QString& entry : gFiles) {
            QFile file(gFolder->path() + entry);
            file.open(QIODevice::ReadOnly);
            const QByteArray data = file.readAll();
            jpeg_decompress_struct cinfo;
            jpeg_error_mgr jerr;
            cinfo.err = jpeg_std_error(&jerr);
            jpeg_create_decompress(&cinfo);
            jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<unsigned long>(data.size()));
            jpeg_read_header(&cinfo, TRUE);
            // Must be set between reading the header and starting decompression, which fixes the
            // output format.
            cinfo.out_color_space = JCS_EXT_BGR;
            jpeg_start_decompress(&cinfo);
            row.resize(std::size_t(cinfo.output_width) * 3);
            JSAMPROW rows[1] = {row.data()};
            // One scanline per call, each written over the same row, so only decoding is measured
            // and no full image is stored: 2000 calls per file.
            while (cinfo.output_scanline < cinfo.output_height) {
                jpeg_read_scanlines(&cinfo, rows, 1);
            }
            jpeg_finish_decompress(&cinfo);
            jpeg_destroy_decompress(&cinfo);
            benchmark::DoNotOptimize(row.data());
        }
        gDecodeSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}

// The same files through TJPEGImage (floating-point DCT into a bitmap),
// without drawing: what the renderer's decoding settings cost.
void BM_JPEGImageDecode(benchmark::State& state) {
    for (auto _ : state) {
        for (const QString& entry : gFiles) {
            TJPEGImage image;
            // encodeName turns the path into the local 8-bit encoding that a std::string API
            // expects.
            image.LoadFromFile(QFile::encodeName(gFolder->path() + entry).toStdString());
            benchmark::DoNotOptimize(image.PixelBitmap().Bits());
        }
    }
}

// Three fixed iterations, since each one decodes 60 images of 6 megapixels.
BENCHMARK(BM_DrawPreviewPage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JPEGImageDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // A platform chosen by the caller is kept; otherwise offscreen lets it run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    RegisterPlatformReaders();
    // The photographs are made before the benchmarks start, so their making is never timed.
    if (!MakeFolder()) {
        std::fprintf(stderr, "could not make the 60 test photographs (ImageMagick convert)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // For example a draw of 900 ms against a decode of 600 ms prints a ratio of 1.50.
    if (gDecodeSeconds > 0 && gDrawSeconds > 0) {
        std::printf("last page draw %.0f ms, last bare decode %.0f ms, ratio %.2f\n",
                    gDrawSeconds * 1000, gDecodeSeconds * 1000, gDrawSeconds / gDecodeSeconds);
    }
    // Deleting the temporary directory removes the folder with all its files.
    delete gFolder;
    return 0;
}
