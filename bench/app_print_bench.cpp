// Printing a 10-page archive of real photographs to a PDF file through the
// main window's own printing, at the default 10 x 6 cells on A4 at the
// printer's high resolution: the time per print run, and the PDF's size
// per page (reported as the counter bytes_per_page).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "app/archive/ArchiveBuilder.h"
#include "app/platform/ProgressControl.h"
#include "app/print/PrintDialogs.h"
#include "app/windows/MainWindow.h"
#include "app/windows/OptionsDialog.h"
#include "tests/support/FakeProgress.h"

namespace {

using namespace corvala;

// Ten pages of sixty make 600 copies, which at sixty to a page fill exactly ten pages.
constexpr int kPages = 10;
constexpr int kFilesPerPage = 60;

// Stands in for the print dialogs so that printing runs with no one to answer. The print dialog
// reports acceptance with every page selected, page setup is accepted, and messages are dropped.
class TAllPages : public TPrintDialogs {
  public:
    bool ExecPrintDialog(QPrinter& printer, int, int) override {
        // Each run prints every page, whatever range the printer object held before.
        printer.setPrintRange(QPrinter::AllPages);
        return true;
    }
    bool ExecPageSetupDialog(QPrinter&) override { return true; }
    void ShowMessage(const QString&, const QString&) override {}
};

// The camera and scanner photographs of the shared test images as JPEG
// files (converted with ImageMagick), and the JPEG test photographs.
QStringList MakePhotos(const QString& folder) {
    const QString data = QStringLiteral(CORVALA_TESTDATA_DIR);
    QStringList photos;
    const QString tiffs[] = {"pc260001.tif", "caspian.tif"};
    for (const QString& tiff : tiffs) {
        // The name keeps the part before the first dot, so "pc260001.tif" becomes folder +
        // "/pc260001.jpg".
        const QString name = folder + u'/' + tiff.section(u'.', 0, 0) + QStringLiteral(".jpg");
        // Only an exit code of 0 adds the photograph. A missing convert tool, a crash or a failed
        // conversion just leaves that picture out.
        if (QProcess::execute(
                QStringLiteral("convert"),
                {data + QStringLiteral("/tiff/") + tiff, QStringLiteral("-quality"),
                 QStringLiteral("90"), QStringLiteral("-depth"), QStringLiteral("8"), name}) == 0) {
            photos.append(name);
        }
    }
    for (const char* jpeg : {"testorig.jpg", "testimgari.jpg", "testimgint.jpg"}) {
        const QString name = folder + u'/' + QString::fromUtf8(jpeg);
        // A copy that fails, for example because the source is absent, leaves that photograph out,
        // so the list can hold anywhere from zero to five names.
        if (QFile::copy(data + QStringLiteral("/jpeg/") + QString::fromUtf8(jpeg), name)) {
            photos.append(name);
        }
    }
    return photos;
}

void BM_PrintTenPagesToPdf(benchmark::State& state) {
    // QTemporaryDir deletes its folder when it goes out of scope, taking the sources, the archive
    // and the PDF with it.
    QTemporaryDir work;
    const QString sources = work.filePath(QStringLiteral("sources"));
    const QString root = work.filePath(QStringLiteral("Archive"));
    QDir().mkpath(sources);
    QDir().mkpath(root);
    const QStringList photos = MakePhotos(sources);
    if (photos.isEmpty()) {
        state.SkipWithError("no photographs");
        return;
    }
    // One folder: exactly 60 files to a page.
    for (int i = 0; i < kPages * kFilesPerPage; ++i) {
        // The copies cycle through the photographs. With five of them, copy 7 is photos[2], saved
        // as photo0007.jpg. Zero padding to four digits keeps every name the same length, so the
        // names compare in numeric order as text.
        QFile::copy(photos[i % photos.size()],
                    root + QStringLiteral("/photo%1.jpg").arg(i, 4, 10, QChar(u'0')));
    }

    testing::TFakeProgress progress;
    T_Main main;
    T_Options options(&main);
    main.SetWindows(&progress, &options, nullptr);
    main.SetPrintDialogs(std::make_shared<TAllPages>());
    main.Title->setText(QStringLiteral("Benchmark"));
    const QString output = work.filePath(QStringLiteral("out.pdf"));
    // Every run writes the same path, so the size read after the loop is that of the last run's
    // file.
    main.Printer().setOutputFormat(QPrinter::PdfFormat);
    main.Printer().setOutputFileName(output);
    main.Printer().setPageSize(QPageSize(QPageSize::A4));
    progress.Show();
    main.RootFolder = root;
    // The file list is built once, outside the timed loop, so only printing is measured.
    BuildFileList(root, progress, main.FileList);
    progress.Close();
    main.CurrentPage = 1;

    for (auto _ : state) {
        // Any outcome other than poPrinted ends the benchmark with an error.
        if (main.PrintArchive() != TPrintOutcome::poPrinted) {
            state.SkipWithError("printing failed");
            return;
        }
    }
    state.counters["pages"] = main.PageCount;
    state.counters["photos"] = double(photos.size());
    // The max with 1 keeps a zero page count from dividing by zero. For example, a 2,000,000-byte
    // file over 10 pages gives 200,000.
    state.counters["bytes_per_page"] =
        double(QFileInfo(output).size()) / double(std::max(main.PageCount, 1));
    // An iteration-invariant rate is multiplied by the iteration count and divided by the elapsed
    // time. For example, 10 pages × 3 runs in 1.5 s gives 20 pages per second.
    state.counters["pages_per_s"] =
        benchmark::Counter(double(main.PageCount), benchmark::Counter::kIsIterationInvariantRate);
}
// The runs are fixed at three, because each one prints ten pages at high resolution.
BENCHMARK(BM_PrintTenPagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets QApplication start without a display. It must be set before
    // QApplication is constructed, and here it overrides any value already set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication first takes the options it knows out of argc/argv, and the benchmark library
    // then parses what is left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
