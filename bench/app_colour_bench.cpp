// The cost of colour management on a page of camera photographs: one page
// of 30 JPEGs of 24 megapixels (6 x 5 on A4) printed to PDF by the batch
// mode, the photographs once in sRGB and once in Adobe RGB with the profile
// embedded (converted to sRGB as they are drawn). The two figures side by
// side give the ratio; the goal is at most 1.1.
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
const QString kProfiles = QStringLiteral("/usr/share/color/icc/colord/");

// A folder of kPhotos copies of a 6000 x 4000 photograph, in sRGB or in
// Adobe RGB with its profile embedded. Made once per process.
QString PhotoFolder(QTemporaryDir& work, bool adobe) {
    const QString folder = work.filePath(adobe ? QStringLiteral("adobe") : QStringLiteral("srgb"));
    if (QDir(folder).exists()) {
        return folder;
    }
    QDir().mkpath(folder);
    const QString source = QStringLiteral(CORVALA_TESTDATA_DIR "/jpeg/testorig.jpg");
    const QString photo = folder + QStringLiteral("/photo.jpg");
    QStringList arguments = {source,
                             QStringLiteral("-resize"),
                             QStringLiteral("6000x4000!"),
                             QStringLiteral("-attenuate"),
                             QStringLiteral("0.3"),
                             QStringLiteral("+noise"),
                             QStringLiteral("Gaussian")};
    if (adobe) {
        arguments << QStringLiteral("-profile") << kProfiles + QStringLiteral("sRGB.icc")
                  << QStringLiteral("-profile") << kProfiles + QStringLiteral("AdobeRGB1998.icc");
    }
    arguments << QStringLiteral("-quality") << QStringLiteral("90") << photo;
    if (QProcess::execute(QStringLiteral("convert"), arguments) != 0) {
        return {};
    }
    for (int i = 1; i < kPhotos; ++i) {
        QFile::copy(photo, folder + QStringLiteral("/photo%1.jpg").arg(i, 2, 10, QChar(u'0')));
    }
    return folder;
}

void BM_PrintPageOf24MegapixelJpegs(benchmark::State& state) {
    static QTemporaryDir work;
    const bool adobe = state.range(0) != 0;
    const QString folder = PhotoFolder(work, adobe);
    if (folder.isEmpty()) {
        state.SkipWithError("ImageMagick could not make the photographs");
        return;
    }
    TBatchOptions options;
    options.Folder = folder;
    options.OutputFile = work.filePath(QStringLiteral("page.pdf"));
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
    state.SetLabel(adobe ? "Adobe RGB, converted to sRGB" : "sRGB");
}
BENCHMARK(BM_PrintPageOf24MegapixelJpegs)
    ->Arg(0)
    ->Arg(1)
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
