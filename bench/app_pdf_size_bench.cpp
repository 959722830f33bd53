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
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "app/print/BatchPrint.h"

namespace {

using namespace corvala;

constexpr int kPhotos = 300;  // ten pages of 30

// Real photographs of the shared test images (camera, phone and scanner
// pictures), each made a 1600 x 1200 JPEG at quality 90 with ImageMagick
// (the first picture of a file that holds several).
QStringList MakeSources(const QString& folder) {
    const QString data = QStringLiteral(CORVALA_TESTDATA_DIR);
    const char* const pictures[] = {
        "/tiff/pc260001.tif",
        "/tiff/dscf0013.tif",
        "/tiff/caspian.tif",
        "/tiff/zackthecat.tif",
        "/jpeg/testorig.jpg",
        "/modern/icc/pillow/Tests/images/xmp_test.jpg",
        "/modern/heic/strukturag-libheif/examples/example.heic",
        "/modern/heic/bigcat88-pillow_heif/tests/images/heif_other/pug.heic",
        "/modern/heic/bigcat88-pillow_heif/tests/images/heif_other/cat.hif",
        "/modern/heic/bigcat88-pillow_heif/tests/images/heif_special/xiaomi.heic",
    };
    QStringList sources;
    for (const char* picture : pictures) {
        const QString name =
            folder + QStringLiteral("/source%1.jpg").arg(sources.size(), 2, 10, QChar(u'0'));
        if (QProcess::execute(QStringLiteral("convert"),
                              {data + QString::fromUtf8(picture) + QStringLiteral("[0]"),
                               QStringLiteral("-resize"), QStringLiteral("1600x1200^"),
                               QStringLiteral("-gravity"), QStringLiteral("center"),
                               QStringLiteral("-extent"), QStringLiteral("1600x1200"),
                               QStringLiteral("-quality"), QStringLiteral("90"), name}) == 0) {
            sources.append(name);
        }
    }
    return sources;
}

void BM_BatchPdfBytesPerPage(benchmark::State& state) {
    QTemporaryDir work;
    const QString root = work.filePath(QStringLiteral("Photos"));
    QDir().mkpath(root);
    const QStringList sources = MakeSources(work.path());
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
