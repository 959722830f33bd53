// The first preview page of 60 photographs of 24 megapixels: drawn cold
// (every picture decoded, the desktop's shared thumbnails written as it
// goes), and drawn on a second start (an empty thumbnail cache in memory,
// the shared thumbnails on disk). Also cold with sharing turned off, for
// what writing the thumbnails adds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include "app/platform/PlatformReaders.h"
#include "app/sheet/PageRenderer.h"
#include "app/sheet/ThumbnailCache.h"
#include "tests/support/FakeProgress.h"

namespace {

using namespace corvala;

constexpr int kFiles = 60;
QTemporaryDir* gPictures = nullptr;
QTemporaryDir* gCacheHome = nullptr;
QStringList gFiles;
double gColdSeconds = 0;
double gSecondStartSeconds = 0;
double gUnsharedSeconds = 0;

// 60 photographs of 6000 x 4000: a real photograph scaled up with
// ImageMagick, in four variants so that the files are not all alike.
bool MakeFolder() {
    gPictures = new QTemporaryDir;
    const QString photo = QStringLiteral(CORVALA_TESTDATA_DIR) + "/jpeg/testorig.jpg";
    const QStringList variants[] = {{}, {"-flop"}, {"-flip"}, {"-negate"}};
    QStringList made;
    for (int v = 0; v < 4; ++v) {
        const QString name = gPictures->path() + QStringLiteral("/v%1.jpg").arg(v);
        const QStringList args = QStringList{photo, "-resize", "6000x4000!"} + variants[v] +
                                 QStringList{"-quality", "90", name};
        if (QProcess::execute(QStringLiteral("convert"), args) != 0) {
            return false;
        }
        made << name;
    }
    for (int i = 0; i < kFiles; ++i) {
        const QString entry = QStringLiteral("/IMG_%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0'));
        if (!QFile::copy(made[i % 4], gPictures->path() + entry)) {
            return false;
        }
        gFiles << entry;
    }
    return true;
}

// One preview page, 10 rows of 6, drawn as the main window draws it: with
// a thumbnail cache of its own (a fresh one: a new start).
double DrawFirstPage(bool share) {
    testing::TFakeProgress progress;
    TThumbnailCache memory;
    TPageContext context;
    context.FileList = gFiles;
    context.RootFolder = gPictures->path();
    context.Pagination = Paginate(gFiles, 10, 6);
    context.Title = QStringLiteral("Benchmark");
    context.Cache = &memory;
    context.ShareThumbnails = share;
    QImage page(900, 1200, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter canvas(&page);
    context.PageRect = {0, 0, 900, 1200};
    const auto start = std::chrono::steady_clock::now();
    DrawPage(canvas, context, 1, progress);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ClearSharedCache() {
    QDir(gCacheHome->path() + "/thumbnails").removeRecursively();
}

void BM_FirstPageCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ClearSharedCache();
        state.ResumeTiming();
        gColdSeconds = DrawFirstPage(true);
    }
}

void BM_FirstPageSecondStart(benchmark::State& state) {
    ClearSharedCache();
    DrawFirstPage(true);
    for (auto _ : state) {
        gSecondStartSeconds = DrawFirstPage(true);
    }
}

void BM_FirstPageColdUnshared(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ClearSharedCache();
        state.ResumeTiming();
        gUnsharedSeconds = DrawFirstPage(false);
    }
}

BENCHMARK(BM_FirstPageCold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstPageSecondStart)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstPageColdUnshared)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The shared thumbnails go to a folder of the benchmark's own.
    gCacheHome = new QTemporaryDir;
    qputenv("XDG_CACHE_HOME", gCacheHome->path().toLocal8Bit());
    QApplication app(argc, argv);
    RegisterPlatformReaders();
    if (!MakeFolder()) {
        std::fprintf(stderr, "could not make the 60 test photographs (ImageMagick convert)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("first page cold %.0f ms (unshared %.0f ms), second start %.0f ms\n",
                gColdSeconds * 1000, gUnsharedSeconds * 1000, gSecondStartSeconds * 1000);
    delete gPictures;
    delete gCacheHome;
    return 0;
}
