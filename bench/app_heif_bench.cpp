// A page of 30 phone photographs in HEIC (3024 x 4032, a grid of HEVC
// tiles with a colour profile, as iPhones write them) printed to PDF by the
// batch mode, 6 x 5 on A4, side by side with libheif's own heif-convert
// decoding the same 30 files one after the other (to JPEG, its fastest
// output). The goal is a ratio of at most 0.6.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "app/print/BatchPrint.h"

namespace {

using namespace corvala;

constexpr int kPhotos = 30;
const QString kPhone = QStringLiteral(
    CORVALA_TESTDATA_DIR "/modern/heic/bigcat88-pillow_heif/tests/images/heif_other/arrow.heic");

QTemporaryDir& Work() {
    static QTemporaryDir work;
    return work;
}

QStringList Photos() {
    static const QStringList photos = [] {
        QStringList made;
        const QString folder = Work().filePath(QStringLiteral("Phone"));
        QDir().mkpath(folder);
        for (int i = 0; i < kPhotos; ++i) {
            const QString name = folder + QStringLiteral("/IMG_%1.heic").arg(i, 4, 10, QChar(u'0'));
            if (QFile::copy(kPhone, name)) {
                made << name;
            }
        }
        return made;
    }();
    return photos;
}

void BM_CorvalaPrintsAPageOfHeic(benchmark::State& state) {
    if (Photos().size() != kPhotos) {
        state.SkipWithError("no phone photograph");
        return;
    }
    TBatchOptions options;
    options.Folder = Work().filePath(QStringLiteral("Phone"));
    options.OutputFile = Work().filePath(QStringLiteral("page.pdf"));
    options.Rows = 6;
    options.Columns = 5;
    options.Paper = QStringLiteral("A4");
    for (auto _ : state) {
        QString log;
        QTextStream err(&log);
        if (RunBatchPrint(options, err) != 0) {
            state.SkipWithError("printing failed");
            return;
        }
    }
}
BENCHMARK(BM_CorvalaPrintsAPageOfHeic)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_HeifConvertDecodesTheSameFiles(benchmark::State& state) {
    if (Photos().size() != kPhotos) {
        state.SkipWithError("no phone photograph");
        return;
    }
    const QString output = Work().filePath(QStringLiteral("decoded.jpg"));
    for (auto _ : state) {
        for (const QString& photo : Photos()) {
            QProcess convert;
            convert.start(QStringLiteral("heif-convert"), {photo, output});
            if (!convert.waitForFinished(120000) || convert.exitCode() != 0) {
                state.SkipWithError("heif-convert failed");
                return;
            }
        }
    }
}
BENCHMARK(BM_HeifConvertDecodesTheSameFiles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
