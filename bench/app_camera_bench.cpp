// Camera photographs (6000 x 4000, JPEG quality 92, 4:2:0, made with
// ImageMagick) through the contact sheet:
//   BM_DjpegFullSize      libjpeg-turbo's djpeg -dct float decoding the 30
//                         files of a page at full size, one after another
//   BM_PrintPageToPdf     the batch mode printing those 30 files as one page
//                         (6 rows, 5 columns, its default paper) into a PDF
//   BM_PreviewPage        a preview page of 60 of them drawn the first time
//                         (counter first_ms) and again from the thumbnail
//                         cache (counter return_ms)
// The time counters are wall-clock times; cpu_s and first_cpu_s give the
// processor seconds spent, which a loaded machine changes far less.
//   BM_PrintTenPagesRss   peak resident memory of the program printing 10
//                         such pages (300 files) to PDF, in its own process
// After the run the ratio of the print to the djpeg time is printed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/platform/PlatformReaders.h"
#include "app/print/BatchPrint.h"
#include "app/sheet/PageRenderer.h"
#include "app/sheet/Pagination.h"
#include "app/sheet/ThumbnailCache.h"
#include "tests/support/FakeProgress.h"

extern char** environ;

namespace {

using namespace corvala;
using Clock = std::chrono::steady_clock;

QString gFolder;  // the generated photographs, kept between runs
QStringList gVariants;
double gDjpegSeconds = 0;
double gPrintSeconds = 0;

// CPU seconds of this process (RUSAGE_SELF) or of its waited-for children.
double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Four different photographs: plasma fractals enlarged, with fine noise so
// that they compress like camera pictures (about 8 MB each).
bool MakeVariants() {
    gFolder = QDir::tempPath() + QStringLiteral("/corvala-camera-bench");
    QDir().mkpath(gFolder);
    for (int seed = 1; seed <= 4; ++seed) {
        const QString path = gFolder + QStringLiteral("/variant%1.jpg").arg(seed);
        if (!QFile::exists(path) &&
            QProcess::execute(
                QStringLiteral("convert"),
                {QStringLiteral("-seed"), QString::number(seed), QStringLiteral("-size"),
                 QStringLiteral("1500x1000"), QStringLiteral("plasma:"), QStringLiteral("-resize"),
                 QStringLiteral("6000x4000!"), QStringLiteral("-attenuate"), QStringLiteral("0.4"),
                 QStringLiteral("+noise"), QStringLiteral("Gaussian"), QStringLiteral("-quality"),
                 QStringLiteral("92"), QStringLiteral("-sampling-factor"), QStringLiteral("2x2"),
                 path}) != 0) {
            return false;
        }
        gVariants << path;
    }
    return true;
}

// A folder of count photographs (copies of the variants in turn).
QString MakeArchive(const QString& name, int count) {
    const QString root = gFolder + u'/' + name;
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    for (int i = 0; i < count; ++i) {
        QFile::copy(gVariants[i % gVariants.size()],
                    root + QStringLiteral("/photo%1.jpg").arg(i, 4, 10, QChar(u'0')));
    }
    return root;
}

QStringList Files(const QString& root) {
    QStringList files;
    for (const QString& name :
         QDir(root).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
        files << root + u'/' + name;
    }
    return files;
}

void BM_DjpegFullSize(benchmark::State& state) {
    const QStringList files = Files(MakeArchive(QStringLiteral("page"), 30));
    double cpu = 0;
    for (auto _ : state) {
        const double cpuStart = CpuSeconds(RUSAGE_CHILDREN);
        const auto start = Clock::now();
        for (const QString& file : files) {
            if (QProcess::execute(
                    QStringLiteral("djpeg"),
                    {QStringLiteral("-dct"), QStringLiteral("float"), QStringLiteral("-outfile"),
                     QStringLiteral("/dev/null"), file}) != 0) {
                state.SkipWithError("djpeg failed (libjpeg-turbo-progs)");
                return;
            }
        }
        gDjpegSeconds = Seconds(start);
        cpu = CpuSeconds(RUSAGE_CHILDREN) - cpuStart;
        state.SetIterationTime(gDjpegSeconds);
    }
    state.counters["cpu_s"] = cpu;
}

void BM_PrintPageToPdf(benchmark::State& state) {
    TBatchOptions options;
    options.Folder = MakeArchive(QStringLiteral("page"), 30);
    options.OutputFile = gFolder + QStringLiteral("/page.pdf");
    options.Rows = 6;
    options.Columns = 5;
    double cpu = 0;
    for (auto _ : state) {
        QString log;
        QTextStream err(&log);
        const double cpuStart = CpuSeconds(RUSAGE_SELF);
        const auto start = Clock::now();
        if (RunBatchPrint(options, err) != 0) {
            state.SkipWithError(qPrintable(log));
            return;
        }
        gPrintSeconds = Seconds(start);
        cpu = CpuSeconds(RUSAGE_SELF) - cpuStart;
        state.SetIterationTime(gPrintSeconds);
    }
    state.counters["cpu_s"] = cpu;
}

void BM_PreviewPage(benchmark::State& state) {
    RegisterPlatformReaders();
    const QString root = MakeArchive(QStringLiteral("preview"), 60);
    TPageContext context;
    // The preview page of a main window on a 1280 x 1024 screen.
    context.PageRect = {0, 0, 640, 905};
    context.RootFolder = root;
    for (const QString& name :
         QDir(root).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
        context.FileList << u'/' + name;
    }
    context.Pagination = Paginate(context.FileList, 10, 6);
    testing::TFakeProgress progress;
    double first = 0;
    double again = 0;
    double firstCpu = 0;
    for (auto _ : state) {
        TThumbnailCache cache;
        context.Cache = &cache;
        QImage preview(640, 905, QImage::Format_RGB32);
        const auto draw = [&] {
            preview.fill(Qt::white);
            QPainter canvas(&preview);
            context.OriginX = context.OriginY = 0;
            const auto start = Clock::now();
            DrawPage(canvas, context, 1, progress);
            return Seconds(start);
        };
        const double cpuStart = CpuSeconds(RUSAGE_SELF);
        first = draw();
        firstCpu = CpuSeconds(RUSAGE_SELF) - cpuStart;
        again = draw();
        state.SetIterationTime(first + again);
    }
    state.counters["first_ms"] = first * 1000;
    state.counters["return_ms"] = again * 1000;
    state.counters["first_cpu_s"] = firstCpu;
}

// The program itself, in a process of its own, so that its peak resident
// memory is its alone.
void BM_PrintTenPagesRss(benchmark::State& state) {
    const QString root = MakeArchive(QStringLiteral("ten"), 300);
    const QByteArray program = QByteArrayLiteral(CORVALA_PROGRAM);
    const QByteArray output = (gFolder + QStringLiteral("/ten.pdf")).toLocal8Bit();
    const QByteArray folder = root.toLocal8Bit();
    long peakKb = 0;
    for (auto _ : state) {
        std::vector<char*> argv = {const_cast<char*>(program.constData()),
                                   const_cast<char*>("--print-to-pdf"),
                                   const_cast<char*>(output.constData()),
                                   const_cast<char*>("--rows"),
                                   const_cast<char*>("6"),
                                   const_cast<char*>("--cols"),
                                   const_cast<char*>("5"),
                                   const_cast<char*>(folder.constData()),
                                   nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const auto start = Clock::now();
        const int spawned =
            posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(Seconds(start));
        peakKb = usage.ru_maxrss;
    }
    state.counters["peak_rss_mb"] = double(peakKb) / 1024.0;
}

BENCHMARK(BM_DjpegFullSize)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PrintPageToPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PreviewPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PrintTenPagesRss)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!MakeVariants()) {
        std::fprintf(stderr, "could not make the test photographs (ImageMagick convert)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gDjpegSeconds > 0 && gPrintSeconds > 0) {
        std::printf("last page print %.0f ms, last djpeg decode %.0f ms, ratio %.2f\n",
                    gPrintSeconds * 1000, gDjpegSeconds * 1000, gPrintSeconds / gDjpegSeconds);
    }
    return 0;
}
