// The batch mode printing on a CUPS queue: the same pages as into a PDF file.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "PrintServer.h"
#include "PrintedPdf.h"
#include "app/print/BatchPrint.h"

namespace corvala {
namespace {

using testing::ReadPrintedPdf;
using testing::TPrintedPage;

// The single queue the test server provides, as a QString for comparisons and arguments.
const QString kQueue = QString::fromLatin1(testing::TPrintServer::kQueue);

// One print server serves the whole suite. Each test gets a fresh temporary folder of three photos
// and batch options for one photo a page on A4.
class CupsBatchTest : public ::testing::Test {
  protected:
    // A start failure is only recorded here, with the reason in startError. Each test's SetUp then
    // decides whether to skip or fail.
    static void SetUpTestSuite() {
        server = std::make_unique<testing::TPrintServer>();
        if (!server->Start()) {
            startError = server->Error();
            skipped = server->Skipped();
        }
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        // Outside CI (CI not "true") a server this account may not start skips the test. On CI the
        // assertion below fails it instead.
        if (skipped && qEnvironmentVariable("CI") != QStringLiteral("true")) {
            GTEST_SKIP() << startError.toStdString();
        }
        ASSERT_TRUE(startError.isEmpty()) << startError.toStdString();
        // Removes PDFs left by earlier tests, so WaitForOutput returns only this test's file.
        server->ClearOutput();
        // Photos of three shapes, one a page: 4:3, 3:4 and square.
        root = dir.filePath(QStringLiteral("Shapes"));
        QDir().mkpath(root);
        // sizes[k - 1] is photo k's size: p1 is 120x90 (4:3), p2 is 90x120 (3:4) and p3 is
        // 100x100.
        const QSize sizes[] = {{120, 90}, {90, 120}, {100, 100}};
        for (int k = 1; k <= 3; ++k) {
            ASSERT_TRUE(
                testing::WritePhoto(root + QStringLiteral("/p%1.png").arg(k), k, sizes[k - 1]));
        }
        options.Folder = root;
        options.Rows = 1;
        options.Columns = 1;
        options.Paper = QStringLiteral("A4");
    }

    // Runs batch printing inside this process and collects its error text in log for assertion
    // messages.
    int Run() {
        log.clear();
        QTextStream err(&log);
        return RunBatchPrint(options, err);
    }

    // Runs the program itself; its print service is the test's.
    int RunProgram(const QStringList& arguments, QString* out = nullptr) {
        QProcess program;
        // QProcess passes on this process's environment, including the CUPS_SERVER that
        // TPrintServer::Start set, so the program talks to the test server.
        program.start(QStringLiteral(CORVALA_BINARY_DIR "/app/corvala"), arguments);
        program.waitForFinished(120000);
        if (out != nullptr) {
            *out = QString::fromUtf8(program.readAllStandardOutput());
        }
        log = QString::fromUtf8(program.readAllStandardError());
        // An abnormal exit gives -1, which never equals the exit codes 0 or 1 the tests expect.
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    static inline std::unique_ptr<testing::TPrintServer> server;
    static inline QString startError;
    static inline bool skipped = false;

    QTemporaryDir dir;
    QString root;
    TBatchOptions options;
    QString log;
};

// Width over height, or 0 when the height is 0 so nothing divides by zero. For example, 120x90
// gives 1.333.
double Aspect(QSize size) {
    return size.height() > 0 ? double(size.width()) / size.height() : 0;
}

TEST_F(CupsBatchTest, PrintsTheSamePagesOnThePrinterAsIntoAPdf) {
    // The same options print first into a PDF file and then to the queue. The two page lists are
    // compared page by page.
    options.OutputFile = dir.filePath(QStringLiteral("direct.pdf"));
    ASSERT_EQ(Run(), 0) << log.toStdString();
    const QList<TPrintedPage> direct = ReadPrintedPdf(options.OutputFile);

    // With OutputFile empty and Printer set, the batch goes to the queue rather than to a file.
    options.OutputFile.clear();
    options.Printer = kQueue;
    ASSERT_EQ(Run(), 0) << log.toStdString();
    const QStringList spooled = server->WaitForOutput();
    ASSERT_EQ(spooled.size(), 1);
    const QList<TPrintedPage> printed = ReadPrintedPdf(spooled[0]);

    ASSERT_EQ(direct.size(), 3);
    ASSERT_EQ(printed.size(), direct.size());
    for (qsizetype page = 0; page < direct.size(); ++page) {
        SCOPED_TRACE(page + 1);
        EXPECT_EQ(printed[page].Photo, direct[page].Photo);
        EXPECT_EQ(printed[page].Photo, page + 1);
        // The same thumbnail, resampled by the spooler: as many pictures, of
        // the same proportions.
        ASSERT_EQ(printed[page].Images, 1);
        ASSERT_EQ(direct[page].Images, 1);
        // The spooler resamples the picture, so pixel sizes may differ. Only the proportions must
        // match, within 0.02.
        EXPECT_NEAR(Aspect(printed[page].ImageSizes[0]), Aspect(direct[page].ImageSizes[0]), 0.02);
        EXPECT_NEAR(printed[page].SizePt.width(), direct[page].SizePt.width(), 2);
        EXPECT_NEAR(printed[page].SizePt.height(), direct[page].SizePt.height(), 2);
    }
}

TEST_F(CupsBatchTest, TheProgramListsThePrintersAndPrintsCopies) {
    QString out;
    // The private server has one queue, so the listing is exactly its name and a newline.
    ASSERT_EQ(RunProgram({QStringLiteral("--list-printers")}, &out), 0) << log.toStdString();
    EXPECT_EQ(out, kQueue + u'\n');

    ASSERT_EQ(RunProgram({QStringLiteral("--printer"), kQueue, QStringLiteral("--copies"),
                          QStringLiteral("2"), QStringLiteral("--pages"), QStringLiteral("2-3"),
                          QStringLiteral("--rows=1"), QStringLiteral("--cols=1"), root}),
              0)
        << log.toStdString();
    const QStringList spooled = server->WaitForOutput();
    ASSERT_EQ(spooled.size(), 1);
    // Pages 2-3 in two copies give photos 2, 3, 2, 3: each copy runs through the range in order,
    // all in one spooled file.
    EXPECT_EQ(testing::PhotosOf(ReadPrintedPdf(spooled[0])), (QList<int>{2, 3, 2, 3}));
}

TEST_F(CupsBatchTest, AMissingOrStoppedPrinterPrintsNothing) {
    // An unknown printer makes the program exit with 1 and name the printer in its error text.
    EXPECT_EQ(RunProgram({QStringLiteral("--printer"), QStringLiteral("NoSuchPrinter"), root}), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("there is no printer NoSuchPrinter")))
        << log.toStdString();

    // The queue is re-enabled right after the run and before any expectation, so a failing check
    // cannot leave later tests with a stopped queue.
    server->Tool(QStringLiteral("cupsdisable"), {kQueue});
    EXPECT_EQ(RunProgram({QStringLiteral("--printer"), kQueue, root}), 1);
    server->Tool(QStringLiteral("cupsenable"), {kQueue});
    EXPECT_TRUE(
        log.contains(QStringLiteral("Nothing was printed: the printer CorvalaPDF is stopped")))
        << log.toStdString();
    // A refused job leaves nothing queued and no output file.
    EXPECT_EQ(server->PendingJobs().trimmed(), QString());
    EXPECT_EQ(server->OutputFiles().join(u' '), QString());
}

}  // namespace
}  // namespace corvala
