// The size of an archive PDF of camera-sized photographs, written by the
// batch mode at 6 x 5 cells on A4: bytes per page (the counter
// bytes_per_page) at the thumbnails' resolution given as the argument
// (300, the default for PDF files; 600, what Qt's high resolution gave
// before the resolution could be chosen), and the time of a run.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include "app/print/BatchPrint.h"
#include "bench/CameraSizedPhotos.h"

namespace {

using namespace corvala;

constexpr int kPhotos = 300;  // ten pages of 30

void BM_BatchPdfBytesPerPage(benchmark::State& state) {
    QTemporaryDir work;
    const QString root = work.filePath(QStringLiteral("Photos"));
    QDir().mkpath(root);
    const QStringList sources = bench::MakeCameraSizedPhotos(work.path());
    if (sources.isEmpty()) {
        state.SkipWithError("no photographs");
        return;
    }
    for (int i = 0; i < kPhotos; ++i) {
        QFile::copy(sources[i % sources.size()],
                    root + QStringLiteral("/photo%1.jpg").arg(i, 4, 10, QChar(u'0')));
    }
    TBatchOptions options;
    options.Folder = root;
    options.OutputFile = work.filePath(QStringLiteral("out.pdf"));
    options.Rows = 6;
    options.Columns = 5;
    options.Paper = QStringLiteral("A4");
    options.PdfDpi = int(state.range(0));
    QString log;
    for (auto _ : state) {
        log.clear();
        QTextStream err(&log);
        if (RunBatchPrint(options, err) != 0) {
            state.SkipWithError(log.toStdString().c_str());
            return;
        }
    }
    const int pages = (kPhotos + 29) / 30;
    state.counters["photos"] = kPhotos;
    state.counters["sources"] = double(sources.size());
    state.counters["bytes_per_page"] = double(QFileInfo(options.OutputFile).size()) / double(pages);
}
BENCHMARK(BM_BatchPdfBytesPerPage)
    ->Arg(300)
    ->Arg(600)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
