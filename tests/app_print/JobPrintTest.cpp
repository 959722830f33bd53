/*
 * Checks that a PDF printed from the main window matches, page text for page text, the PDF from a
 * job the window saved and the PDF from the same options given on the command line. It also checks
 * that opening that job in a second window restores the same settings. The fixture copies four
 * test JPEGs into each of four nested folders and adds an empty folder. It connects the window to
 * a fake progress window, its options dialog and fake print dialogs. A job that fails to open must
 * leave the window's settings as they were.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include "PrintTestSupport.h"
#include "app/print/BatchPrint.h"
#include "app/print/CommandLine.h"
#include "app/windows/MainWindow.h"
#include "app/windows/OptionsDialog.h"
#include "tests/support/FakeProgress.h"
#include "tests/support/TestData.h"

namespace corvala {
namespace {

using testing::PdfPageCount;
using testing::PdfPageText;

// A tree of four folders of four photographs each, and a main window that
// prints into a PDF file.
class JobPrintTest : public ::testing::Test {
  protected:
    // The constructor copies the photos and counts each successful copy in copied. The letter
    // prefixes keep file names distinct across the folders.
    JobPrintTest() : options(&main), dialogs(std::make_shared<testing::TFakeDialogs>()) {
        root = dir.filePath(QStringLiteral("Lake"));
        const std::pair<const char*, const char*> folders[] = {
            {"", "a_"}, {"/Trip", "b_"}, {"/Trip/Day 1", "c_"}, {"/Zoo", "d_"}};
        const char* const photos[] = {"monkey12.jpg", "testimgari.jpg", "testimgint.jpg",
                                      "testorig.jpg"};
        for (const auto& [folder, prefix] : folders) {
            QDir().mkpath(root + QString::fromUtf8(folder));
            for (const char* photo : photos) {
                copied += QFile::copy(
                    QStringLiteral(CORVALA_TESTDATA_DIR "/jpeg/") + QString::fromUtf8(photo),
                    root + QString::fromUtf8(folder) + u'/' + QString::fromUtf8(prefix) +
                        QString::fromUtf8(photo));
            }
        }
        // A folder without pictures gets no heading and no page.
        QDir().mkpath(root + QStringLiteral("/Empty"));
        progress.running = false;
        main.SetWindows(&progress, &options, nullptr);
        main.SetPrintDialogs(dialogs);
    }

    // Test data is required first, because without it every copy fails and the count check would
    // report that failure instead.
    void SetUp() override {
        CORVALA_REQUIRE_TESTDATA();
        ASSERT_EQ(copied, 16);
    }

    // Prints through the batch mode as the command line asks.
    void RunBatch(QStringList arguments, const QString& pdf) {
        arguments << QStringLiteral("--print-to-pdf") << pdf;
        const TCommandLine command = ParseCommandLine(arguments);
        ASSERT_EQ(command.Kind, TCommandKind::ckBatchPrint) << command.Error.toStdString();
        QString log;
        QTextStream err(&log);
        ASSERT_EQ(RunBatchPrint(command.Batch, err), 0) << log.toStdString();
    }

    // Collects the text of each page, with pages numbered from 1 for PdfPageText.
    static QStringList PagesText(const QString& pdf) {
        QStringList pages;
        for (int page = 1; page <= PdfPageCount(pdf); ++page) {
            pages << PdfPageText(pdf, page);
        }
        return pages;
    }

    QTemporaryDir dir;
    QString root;
    int copied = 0;
    T_Main main;
    testing::TFakeProgress progress;
    T_Options options;
    std::shared_ptr<testing::TFakeDialogs> dialogs;
};

// With 1 row of 3, each folder's 4 photos fill one page of 3 and a second page of 1. The 4 folders
// therefore give 8 pages, and the empty folder adds none.
TEST_F(JobPrintTest, AJobSavedInTheWindowPrintsTheWindowsPages) {
    // One row of three: every folder carries over to a second page.
    main.RowInput->setValue(1);
    main.ColInput->setValue(3);
    options.FolderPages().setChecked(true);
    options.PrintFacing().setChecked(true);
    options.SetFileOrder(TFileOrder::Modified);
    main.Printer().setPageSize(QPageSize(QPageSize::A6));
    main.Printer().setPageOrientation(QPageLayout::Landscape);
    main.OpenFolder(root);
    main.Title->setText(QStringLiteral("Lake trip, office files"));
    ASSERT_EQ(main.FileList.size(), 16);

    const QString windowPdf = dir.filePath(QStringLiteral("window.pdf"));
    main.Printer().setOutputFormat(QPrinter::PdfFormat);
    main.Printer().setOutputFileName(windowPdf);
    ASSERT_EQ(main.PrintArchive(), TPrintOutcome::poPrinted);

    const QString job = dir.filePath(QStringLiteral("lake.corvalajob"));
    QString error;
    ASSERT_TRUE(main.SaveJob(job, error)) << error.toStdString();
    const QString jobPdf = dir.filePath(QStringLiteral("job.pdf"));
    RunBatch({QStringLiteral("--job"), job}, jobPdf);
    const QString commandPdf = dir.filePath(QStringLiteral("command.pdf"));
    RunBatch({QStringLiteral("--rows=1"), QStringLiteral("--cols=3"), QStringLiteral("--facing"),
              QStringLiteral("--folder-pages"), QStringLiteral("--paper=A6"),
              QStringLiteral("--landscape"), QStringLiteral("--title"),
              QStringLiteral("Lake trip, office files"), root},
             commandPdf);

    // Each folder on its own pages, its second page headed "(continued)".
    const QStringList headings = {"/",
                                  "/ (continued)",
                                  "/Trip/",
                                  "/Trip/ (continued)",
                                  "/Trip/Day 1/",
                                  "/Trip/Day 1/ (continued)",
                                  "/Zoo/",
                                  "/Zoo/ (continued)"};
    // Pages alternate between a folder's first page and its continuation. page % 2 is the number
    // of "(continued)" marks, 0 on even indexes and 1 on odd ones, and each page shows "Page n of
    // 8".
    const QStringList window = PagesText(windowPdf);
    ASSERT_EQ(window.size(), headings.size());
    for (int page = 0; page < window.size(); ++page) {
        const QStringList lines = window[page].split(u'\n');
        SCOPED_TRACE(window[page].toStdString());
        EXPECT_TRUE(lines.contains(headings[page])) << "page " << page + 1;
        EXPECT_EQ(window[page].count(QStringLiteral("(continued)")), page % 2);
        EXPECT_TRUE(window[page].contains(QStringLiteral("Page %1 of 8").arg(page + 1)));
    }
    // The saved job and the command line must give exactly the window's page text.
    EXPECT_EQ(PagesText(jobPdf), window);
    EXPECT_EQ(PagesText(commandPdf), window);

    // Opening the job in another window sets it up the same way.
    T_Main other;
    T_Options otherOptions(&other);
    testing::TFakeProgress otherProgress;
    other.SetWindows(&otherProgress, &otherOptions, nullptr);
    // The second window gets only the job. Its settings must match the first window's: Rows 1,
    // Columns 3, paper A6, landscape, and the Modified order. It must list the same files and
    // reach the same 8 pages.
    ASSERT_TRUE(other.OpenJob(job, error)) << error.toStdString();
    const TBatchOptions a = main.JobSettings();
    const TBatchOptions b = other.JobSettings();
    EXPECT_EQ(b.Folder, a.Folder);
    EXPECT_EQ(b.Title, a.Title);
    EXPECT_EQ(b.Rows, 1);
    EXPECT_EQ(b.Columns, 3);
    EXPECT_EQ(b.FontName, a.FontName);
    EXPECT_EQ(b.Paper, QStringLiteral("A6"));
    EXPECT_TRUE(b.Landscape);
    EXPECT_TRUE(b.PrintFacing);
    EXPECT_TRUE(b.FolderPages);
    EXPECT_EQ(b.MarkContinued, a.MarkContinued);
    EXPECT_EQ(b.PrintPageNum, a.PrintPageNum);
    EXPECT_EQ(b.TurnUpright, a.TurnUpright);
    EXPECT_EQ(b.ColourManaged, a.ColourManaged);
    EXPECT_EQ(b.Captions, a.Captions);
    EXPECT_EQ(b.Order, TFileOrder::Modified);
    EXPECT_EQ(other.FileList, main.FileList);
    EXPECT_EQ(other.PageCount, 8);
}

TEST_F(JobPrintTest, ABrokenJobLeavesTheWindowAsItWas) {
    main.RowInput->setValue(4);
    const QString job = dir.filePath(QStringLiteral("bad.corvalajob"));
    QFile file(job);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("rows = 2\nwhat = ever\n");
    file.close();
    QString error;
    EXPECT_FALSE(main.OpenJob(job, error));
    EXPECT_EQ(error, job + QStringLiteral(":2: unknown key \"what\""));
    EXPECT_EQ(main.Rows(), 4);

    // "gone" resolves against the job's folder to a folder that does not exist, and opening is
    // refused for it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("folder = gone\n");
    file.close();
    EXPECT_FALSE(main.OpenJob(job, error));
    EXPECT_TRUE(error.contains(QStringLiteral("is not there"))) << error.toStdString();
    // Saving into a directory that does not exist fails and fills in error.
    EXPECT_FALSE(main.SaveJob(dir.filePath(QStringLiteral("no/such/folder.corvalajob")), error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace corvala
