// Paging through the preview of the real main window (offscreen): a folder
// of 120 photographs of 24 megapixels (6000 x 4000 JPEG), two pages of
// 10 x 6. Times the first page drawn cold; the first page on a second start,
// drawn from the desktop's shared thumbnails the first start left (goal: at
// most 0.3 s); and Page Down after the user has looked at page 1 for one
// second (the next page made ahead meanwhile; goal: at most 50 ms), side by
// side with Page Down when nothing was made ahead. Every start but the
// second ones begins with an empty shared cache of its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/platform/PlatformReaders.h"
#include "app/windows/MainWindow.h"
#include "app/windows/OptionsDialog.h"
#include "tests/support/FakeProgress.h"

namespace {

using namespace corvala;

constexpr int kPhotos = 120;
QTemporaryDir* gFolder = nullptr;

// One plasma fractal of 24 megapixels and three variants of it, copied.
bool MakeFolder() {
    gFolder = new QTemporaryDir;
    const QString album = gFolder->filePath(QStringLiteral("Album"));
    QDir().mkpath(album);
    const QString base = gFolder->filePath(QStringLiteral("base.jpg"));
    auto run = [](const QStringList& args) {
        return QProcess::execute(QStringLiteral("convert"), args) == 0;
    };
    if (!run({"-seed", "11", "-size", "6000x4000", "plasma:fractal", "-blur", "0x2", "-quality",
              "90", "-sampling-factor", "2x2", base})) {
        return false;
    }
    const QStringList variants[] = {{}, {"-flop"}, {"-flip"}, {"-negate"}};
    QStringList made;
    for (int v = 0; v < 4; ++v) {
        const QString name = gFolder->filePath(QStringLiteral("v%1.jpg").arg(v));
        if (!run(QStringList{base} + variants[v] + QStringList{"-quality", "90", name})) {
            return false;
        }
        made << name;
    }
    for (int i = 0; i < kPhotos; ++i) {
        const QString name = album + QStringLiteral("/IMG_%1.jpg").arg(i + 1, 4, 10, QChar(u'0'));
        if (!QFile::copy(made[i % 4], name)) {
            return false;
        }
    }
    return true;
}

// The window as a user has it: 1280 x 900, the default 10 x 6 grid.
struct TWindow {
    TWindow() : options(&main) {
        progress.running = false;
        main.SetWindows(&progress, &options, nullptr);
        main.resize(1280, 900);
        main.show();
        QApplication::processEvents();
    }
    void Open() {
        main.OpenFolder(gFolder->filePath(QStringLiteral("Album")));
        QApplication::processEvents();
    }
    T_Main main;
    T_Options options;
    testing::TFakeProgress progress;
};

// Points the desktop's shared thumbnails at a folder of the benchmark's.
void UseSharedCache(const QString& folder) {
    qputenv("XDG_CACHE_HOME", QFile::encodeName(folder));
}

void BM_FirstPageCold(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir cache;
        UseSharedCache(cache.path());
        TWindow window;
        QElapsedTimer timer;
        timer.start();
        window.Open();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        window.main.Prefetcher().Drop();
        window.main.Prefetcher().WaitUntilIdle();
    }
}
BENCHMARK(BM_FirstPageCold)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_FirstPageSecondStart(benchmark::State& state) {
    QTemporaryDir cache;
    UseSharedCache(cache.path());
    {
        // The first start: its page leaves the shared thumbnails.
        TWindow first;
        first.Open();
        first.main.Prefetcher().Drop();
        first.main.Prefetcher().WaitUntilIdle();
    }
    for (auto _ : state) {
        TWindow window;
        QElapsedTimer timer;
        timer.start();
        window.Open();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        window.main.Prefetcher().Drop();
        window.main.Prefetcher().WaitUntilIdle();
    }
}
BENCHMARK(BM_FirstPageSecondStart)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// Page 1 drawn, then the user looks at it for a second (or, with
// makeAhead false, nothing is made meanwhile), then Page Down.
void PageDown(benchmark::State& state, bool makeAhead) {
    QTemporaryDir cache;
    UseSharedCache(cache.path());
    TWindow window;
    window.Open();
    for (auto _ : state) {
        window.main.SpeedButton1Click();
        window.main.ThumbnailCache().Clear();
        // Nothing of page 2 may come from the shared thumbnails either.
        for (const QString& size : {QStringLiteral("large"), QStringLiteral("x-large")}) {
            QDir(cache.filePath(QStringLiteral("thumbnails/") + size)).removeRecursively();
        }
        window.main.Prefetcher().Drop();
        window.main.Prefetcher().WaitUntilIdle();
        window.main.RefreshPreview();
        if (!makeAhead) {
            window.main.Prefetcher().Drop();
            window.main.Prefetcher().WaitUntilIdle();
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        QElapsedTimer timer;
        timer.start();
        window.main.SpeedButton4Click();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

void BM_PageDownAfterASecond(benchmark::State& state) {
    PageDown(state, true);
}
BENCHMARK(BM_PageDownAfterASecond)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_PageDownWithNothingMadeAhead(benchmark::State& state) {
    PageDown(state, false);
}
BENCHMARK(BM_PageDownWithNothingMadeAhead)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The user's own shared thumbnails are never read nor written.
    QTemporaryDir cache;
    UseSharedCache(cache.path());
    QApplication app(argc, argv);
    RegisterPlatformReaders();
    if (!MakeFolder()) {
        std::fprintf(stderr, "could not make the test photographs (ImageMagick convert)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete gFolder;
    return 0;
}
