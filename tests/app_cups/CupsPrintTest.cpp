// Printing through the platform's CUPS path to a real (private) scheduler
// with a PDF printer, and reading back what the spooler made of the job.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

#include "PrintServer.h"
#include "PrintedPdf.h"
#include "app/archive/ArchiveBuilder.h"
#include "app/print/ArchivePrint.h"
#include "app_print/PrintTestSupport.h"
#include "tests/support/FakeProgress.h"

namespace corvala {
namespace {

using testing::PhotosOf;
using testing::ReadPrintedPdf;
using testing::TPrintedPage;

// Same one-server-per-suite setup as the batch tests. SetUp also requires Qt to list the queue and
// aims an A4, high-resolution QPrinter at it.
class CupsPrintTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = std::make_unique<testing::TPrintServer>();
        if (!server->Start()) {
            startError = server->Error();
            skipped = server->Skipped();
        }
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        if (skipped && qEnvironmentVariable("CI") != QStringLiteral("true")) {
            GTEST_SKIP() << startError.toStdString();
        }
        ASSERT_TRUE(startError.isEmpty()) << startError.toStdString();
        server->ClearOutput();
        // If Qt does not list the queue, the failure message shows the names it does list.
        ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(
            QString::fromLatin1(testing::TPrintServer::kQueue)))
            << QPrinterInfo::availablePrinterNames().join(u' ').toStdString();
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPrinterName(QString::fromLatin1(testing::TPrintServer::kQueue));
        printer->setPageSize(QPageSize(QPageSize::A4));
        // Native format means the job is spooled to the queue rather than written to a file by Qt
        // itself.
        ASSERT_EQ(printer->outputFormat(), QPrinter::NativeFormat);
    }

    // photos pages, one photo a page (photo k on page k).
    void BuildArchive(int photos) {
        // Writes photos p1..pN into Album. With a 1x1 grid, photo k lands on page k.
        const QString root = dir.filePath(QStringLiteral("Album"));
        QDir().mkpath(root);
        for (int k = 1; k <= photos; ++k) {
            ASSERT_TRUE(testing::WritePhoto(root + QStringLiteral("/p%1.png").arg(k), k));
        }
        archive.RootFolder = root;
        archive.Title = QStringLiteral("Album");
        archive.Rows = 1;
        archive.Columns = 1;
        // The file list is built between Show and Close of the fake progress. pumps is reset
        // afterwards so cancelAtPump counts only pumps made while printing.
        progress.Show();
        BuildFileList(root, progress, archive.FileList);
        progress.Close();
        progress.pumps = 0;
        ASSERT_EQ(archive.FileList.size(), photos);
    }

    TPrintOutcome Print(int currentPage = 1) {
        // The fake dialogs supply the print range and record any message shown.
        return PrintArchive(*printer, archive, currentPage, dialogs, progress);
    }

    // The one PDF the printer wrote for the job, read page by page.
    QList<TPrintedPage> Printed() {
        // WaitForOutput returns once the queue is empty or after 90 s, whichever comes first.
        const QStringList files = server->WaitForOutput();
        EXPECT_EQ(files.size(), 1) << files.join(u' ').toStdString();
        if (files.isEmpty()) {
            return {};
        }
        // The pdfimages listing is kept only to explain a failed image-count check.
        lastImages =
            testing::Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), files.last()});
        return ReadPrintedPdf(files.last());
    }

    static inline std::unique_ptr<testing::TPrintServer> server;
    static inline QString startError;
    static inline bool skipped = false;
    QString lastImages;

    QTemporaryDir dir;
    std::unique_ptr<QPrinter> printer;
    TPageContext archive;
    testing::TFakeDialogs dialogs;
    testing::TFakeProgress progress;
};

// Which pages and copies reach the printer.
struct TPagesCase {
    const char* name;
    QPrinter::PrintRange range;
    // Used only with QPrinter::PageRange; the other cases pass 0.
    int from, to;
    // The page on view passed to PrintArchive. Selection and CurrentPage both print this page.
    int currentPage;
    int copies;
    bool collate;
    QList<int> photos;  // the photo on each printed sheet, in order
};

// Reuses the fixture for each TPagesCase listed below.
class CupsPagesTest : public CupsPrintTest, public ::testing::WithParamInterface<TPagesCase> {};

TEST_P(CupsPagesTest, PrintsTheChosenPagesAndCopies) {
    const TPagesCase& c = GetParam();
    BuildArchive(3);
    dialogs.range = c.range;
    dialogs.fromPage = c.from;
    dialogs.toPage = c.to;
    printer->setCopyCount(c.copies);
    printer->setCollateCopies(c.collate);
    // The range and page numbers come from the fake dialogs, while copies and collation are set on
    // the QPrinter itself.
    ASSERT_EQ(Print(c.currentPage), TPrintOutcome::poPrinted);
    const QList<TPrintedPage> pages = Printed();
    EXPECT_EQ(PhotosOf(pages), c.photos);
    for (const TPrintedPage& page : pages) {
        // A4 is 595x842 points, allowing 2 points for rounding.
        EXPECT_NEAR(page.SizePt.width(), 595, 2);
        EXPECT_NEAR(page.SizePt.height(), 842, 2);
        // One picture, the photo, on each sheet.
        EXPECT_EQ(page.Images, 1) << lastImages.toStdString();
    }
}

// Two copies of pages 1-2 come out as 1, 2, 1, 2 when collated and as 1, 1, 2, 2 when not.
INSTANTIATE_TEST_SUITE_P(
    Ranges, CupsPagesTest,
    ::testing::Values(
        TPagesCase{"AllPages", QPrinter::AllPages, 0, 0, 1, 1, false, {1, 2, 3}},
        TPagesCase{"Range2To3", QPrinter::PageRange, 2, 3, 1, 1, false, {2, 3}},
        TPagesCase{"SelectionIsThePageOnView", QPrinter::Selection, 0, 0, 2, 1, false, {2}},
        TPagesCase{"CurrentPage", QPrinter::CurrentPage, 0, 0, 3, 1, false, {3}},
        TPagesCase{"TwoCopiesCollated", QPrinter::PageRange, 1, 2, 1, 2, true, {1, 2, 1, 2}},
        TPagesCase{"TwoCopiesNotCollated", QPrinter::PageRange, 1, 2, 1, 2, false, {1, 1, 2, 2}}),
    [](const ::testing::TestParamInfo<TPagesCase>& param) { return param.param.name; });

// Paper size and orientation reach the printer: the sheet's size, and the
// photo (wider than tall) turned on its side on a landscape page.
struct TPaperCase {
    const char* name;
    QPageSize::PageSizeId paper;
    QPageLayout::Orientation orientation;
    // Portrait dimensions even for landscape cases, because PageSizeOf undoes page rotation. A
    // landscape page shows up as the photo turned, not as a wider sheet.
    QSizeF sheetPt;
    bool photoTurned;
};

class CupsPaperTest : public CupsPrintTest, public ::testing::WithParamInterface<TPaperCase> {};

TEST_P(CupsPaperTest, PrintsOnThePaperChosen) {
    const TPaperCase& c = GetParam();
    BuildArchive(1);
    printer->setPageSize(QPageSize(c.paper));
    printer->setPageOrientation(c.orientation);
    ASSERT_EQ(Print(), TPrintOutcome::poPrinted);
    const QList<TPrintedPage> pages = Printed();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_NEAR(pages[0].SizePt.width(), c.sheetPt.width(), 2);
    EXPECT_NEAR(pages[0].SizePt.height(), c.sheetPt.height(), 2);
    ASSERT_EQ(pages[0].Photo, 1);
    const QRect box = pages[0].PhotoBox;
    // The 120x90 photo covers a box wider than tall unless the landscape page turned it on the
    // sheet.
    EXPECT_EQ(box.height() > box.width(), c.photoTurned) << box.width() << "x" << box.height();
}

INSTANTIATE_TEST_SUITE_P(
    Papers, CupsPaperTest,
    ::testing::Values(
        TPaperCase{"A4Portrait", QPageSize::A4, QPageLayout::Portrait, {595, 842}, false},
        TPaperCase{"A4Landscape", QPageSize::A4, QPageLayout::Landscape, {595, 842}, true},
        TPaperCase{"LetterPortrait", QPageSize::Letter, QPageLayout::Portrait, {612, 792}, false},
        TPaperCase{"LetterLandscape", QPageSize::Letter, QPageLayout::Landscape, {612, 792}, true}),
    [](const ::testing::TestParamInfo<TPaperCase>& param) { return param.param.name; });

TEST_F(CupsPrintTest, CancelWhileAPageIsDrawnLeavesNoJobAndNoOutput) {
    BuildArchive(3);
    // The first pump is the one before pagination; the next ones are one
    // per file drawn: cancel while page 2 is drawn.
    progress.cancelAtPump = 3;
    // Cancelling must give no message, no pending job and no output.
    ASSERT_EQ(Print(), TPrintOutcome::poCancelled);
    EXPECT_TRUE(dialogs.texts.isEmpty()) << dialogs.texts.join(u' ').toStdString();
    EXPECT_EQ(server->PendingJobs().trimmed(), QString());
    // Give a job that slipped through the time to come out.
    QThread::sleep(3);
    EXPECT_EQ(server->WaitForOutput().join(u' '), QString());
}

TEST_F(CupsPrintTest, TheJobIsNamedAfterTheTitle) {
    BuildArchive(1);
    // With no title the job gets a fixed default name. cups-pdf names the file after the job, so
    // the file name shows it.
    archive.Title.clear();
    ASSERT_EQ(Print(), TPrintOutcome::poPrinted);
    const QStringList files = server->WaitForOutput();
    ASSERT_EQ(files.size(), 1);
    // cups-pdf names its file after the job.
    EXPECT_TRUE(QFileInfo(files[0]).fileName().startsWith(QStringLiteral("Corvala_Print_Task")))
        << files[0].toStdString();
}

// A print service or queue that cannot print says so; nothing is printed.
struct TRefusalCase {
    const char* name;
    const char* stop;     // CUPS tool that makes the queue refuse; null: stop the scheduler
    const char* resume;   // and the one that undoes it
    const char* because;  // part of the message
};

class CupsRefusalTest : public CupsPrintTest, public ::testing::WithParamInterface<TRefusalCase> {
  protected:
    // Undoes the case's stop so later cases find a working queue. A stopped scheduler is restarted
    // only if it is not running.
    void TearDown() override {
        const TRefusalCase& c = GetParam();
        if (c.resume != nullptr) {
            server->Tool(QString::fromLatin1(c.resume), {QString::fromLatin1(kQueue)});
        } else if (!server->Running()) {
            server->Start();
        }
    }
    static constexpr const char* kQueue = testing::TPrintServer::kQueue;
};

TEST_P(CupsRefusalTest, SaysNothingWasPrinted) {
    const TRefusalCase& c = GetParam();
    BuildArchive(2);
    if (c.stop != nullptr) {
        server->Tool(QString::fromLatin1(c.stop), {QString::fromLatin1(kQueue)});
    } else {
        // With no CUPS tool given, the whole scheduler is stopped through the server script.
        server->Stop();
    }
    // A refusal gives poFailed with exactly one message, captioned "Print".
    ASSERT_EQ(Print(), TPrintOutcome::poFailed);
    ASSERT_EQ(dialogs.texts.size(), 1);
    EXPECT_EQ(dialogs.captions[0], QStringLiteral("Print"));
    EXPECT_TRUE(dialogs.texts[0].startsWith(QStringLiteral("Nothing was printed: ")))
        << dialogs.texts[0].toStdString();
    EXPECT_TRUE(dialogs.texts[0].contains(QString::fromLatin1(c.because)))
        << dialogs.texts[0].toStdString();
    // The progress window must be closed again after the failure.
    EXPECT_FALSE(progress.running);
    // Checked only while the scheduler runs, since lpstat has no server to ask once it is stopped.
    if (c.stop != nullptr) {
        EXPECT_EQ(server->PendingJobs().trimmed(), QString());
        EXPECT_EQ(server->OutputFiles().join(u' '), QString());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, CupsRefusalTest,
    ::testing::Values(TRefusalCase{"SchedulerStopped", nullptr, nullptr, "is not running"},
                      TRefusalCase{"QueueDisabled", "cupsdisable", "cupsenable", "is stopped"},
                      TRefusalCase{"QueueRejectingJobs", "cupsreject", "cupsaccept",
                                   "does not accept jobs"}),
    [](const ::testing::TestParamInfo<TRefusalCase>& param) { return param.param.name; });

}  // namespace
}  // namespace corvala
