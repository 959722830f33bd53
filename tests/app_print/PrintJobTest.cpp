/*
 * Unit tests for the print helpers in PrintJob.h: the job title and file name derived from the
 * window title, the folder the file goes in, the page span taken from the dialog's range, the page
 * order for copies, the printable rectangle, and TPdfJobFile. TPdfJobFile points a PDF printer at
 * a temporary name and, once Commit succeeds, moves the finished file to the chosen path and gives
 * the printer that path back. PdfJobFileTest gives each test a high-resolution PDF printer aimed
 * at out.pdf in a fresh temporary folder; PrintOnePage draws one page and can abort it before the
 * painter ends.
 */
#include "app/print/PrintJob.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include "PrintTestSupport.h"

namespace corvala {
namespace {

TEST(PrintTextsTest, JobTitleFallsBackForAnEmptyTitle) {
    EXPECT_EQ(PrintJobTitle(QString()), QStringLiteral("Corvala Print Task"));
    EXPECT_EQ(PrintJobTitle(QStringLiteral("Summer 2003")), QStringLiteral("Summer 2003"));
    // A title of one space is kept as the job title, while the file name below falls back for an
    // all-blank title.
    EXPECT_EQ(PrintJobTitle(QStringLiteral(" ")), QStringLiteral(" "));
}

// Each character a file name cannot hold, and a tab, becomes "-"; leading dots and surrounding
// spaces are dropped, and a title left empty, such as "..", falls back to the job name. Non-ASCII
// letters are kept.
TEST(PrintFileNameTest, IsTheTitleWithWhatFileNamesCannotHoldReplaced) {
    const struct {
        const char* title;
        const char* file;
    } cases[] = {
        {"Summer 2003", "Summer 2003.pdf"},
        {"", "Corvala Print Task.pdf"},
        {"   ", "Corvala Print Task.pdf"},
        {"Trips/Rome", "Trips-Rome.pdf"},
        {"a\\b:c*d?e\"f<g>h|i", "a-b-c-d-e-f-g-h-i.pdf"},
        {"tab\there", "tab-here.pdf"},
        {"..hidden", "hidden.pdf"},
        {"..", "Corvala Print Task.pdf"},
        {" Zoo ", "Zoo.pdf"},
        {"Ærø – Sommer", "Ærø – Sommer.pdf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrintFileName(QString::fromUtf8(c.title)), QString::fromUtf8(c.file)) << c.title;
    }
}

TEST(PrintFileNameTest, GoesInTheDocumentsFolderOrHome) {
    QTemporaryDir home;
    const QString documents = home.filePath(QStringLiteral("Documents"));
    // The documents folder does not exist yet, so the file goes in home; it is used only after
    // mkpath creates it.
    EXPECT_EQ(PrintFilePath(QStringLiteral("Zoo"), documents, home.path()),
              home.filePath(QStringLiteral("Zoo.pdf")));
    EXPECT_EQ(PrintFilePath(QStringLiteral("Zoo"), QString(), home.path()),
              home.filePath(QStringLiteral("Zoo.pdf")));
    ASSERT_TRUE(QDir().mkpath(documents));
    EXPECT_EQ(PrintFilePath(QStringLiteral("Zoo"), documents, home.path()),
              documents + QStringLiteral("/Zoo.pdf"));
}

TEST(PrintTextsTest, MessagesReadExactly) {
    EXPECT_EQ(BuildArchiveFirstText(),
              QStringLiteral("You need to build the archive first!\n\r\n\rSelect the folder to "
                             "build the archive\n\rfrom, then click the Build button."));
    EXPECT_EQ(PrintingPageMessage(3, 12), QStringLiteral("Printing Page 3 of 12"));
}

TEST(ChoosePrintPagesTest, TakesTheChosenRangeWithinThePages) {
    struct Case {
        QPrinter::PrintRange range;
        int from, to, pageCount, currentPage;
        TPageSpan expected;
    };
    // AllPages ignores from and to; PageRange is clamped to the archive, so 6 to 9 of 5 pages
    // gives 5 to 5; Selection and CurrentPage give the page on view clamped to 1 to pageCount, so
    // page 6 of 3 gives 3 and page 0 gives 1.
    const Case cases[] = {
        {QPrinter::AllPages, 0, 0, 7, 4, {1, 7}},
        {QPrinter::AllPages, 3, 5, 7, 4, {1, 7}},
        {QPrinter::PageRange, 3, 5, 7, 1, {3, 5}},
        {QPrinter::PageRange, 5, 5, 7, 1, {5, 5}},
        // Values beyond this archive, left from an earlier, longer one.
        {QPrinter::PageRange, 6, 9, 5, 1, {5, 5}},
        {QPrinter::PageRange, 2, 9, 5, 1, {2, 5}},
        // Qt leaves 0, 0 when no range was entered.
        {QPrinter::PageRange, 0, 0, 5, 1, {1, 5}},
        {QPrinter::Selection, 0, 0, 7, 4, {4, 4}},
        {QPrinter::CurrentPage, 0, 0, 7, 4, {4, 4}},
        // Rows or columns changed after the last refresh: fewer pages now.
        {QPrinter::Selection, 0, 0, 3, 6, {3, 3}},
        {QPrinter::Selection, 0, 0, 3, 0, {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChoosePrintPages(c.range, c.from, c.to, c.pageCount, c.currentPage), c.expected)
            << int(c.range) << " " << c.from << "-" << c.to << " of " << c.pageCount << " page "
            << c.currentPage;
    }
}

TEST(PrintSequenceTest, RepeatsThePagesForTheCopies) {
    using Pages = std::vector<int>;
    // Zero or one copy prints the span once; collating repeats the whole span, otherwise each page
    // is repeated in place; a one-page span gives the same order either way.
    EXPECT_EQ(PrintSequence({3, 5}, 1, true), (Pages{3, 4, 5}));
    EXPECT_EQ(PrintSequence({3, 5}, 0, false), (Pages{3, 4, 5}));
    EXPECT_EQ(PrintSequence({3, 4}, 2, true), (Pages{3, 4, 3, 4}));
    EXPECT_EQ(PrintSequence({3, 4}, 2, false), (Pages{3, 3, 4, 4}));
    EXPECT_EQ(PrintSequence({4, 4}, 3, true), (Pages{4, 4, 4}));
}

TEST(PrinterPageRectTest, IsThePrintableAreaInDevicePixelsAtTheOrigin) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    // The rectangle is the printer's printable area moved to 0, 0, in device pixels.
    const TRect rect = PrinterPageRect(printer);
    EXPECT_EQ(rect.Left, 0);
    EXPECT_EQ(rect.Top, 0);
    EXPECT_EQ(rect.Width(), printer.width());
    EXPECT_EQ(rect.Height(), printer.height());
    // About 190 mm of 210 at the printer's resolution.
    EXPECT_NEAR(rect.Width(), 190.0 / 25.4 * printer.resolution(), 12.0);
}

class PdfJobFileTest : public ::testing::Test {
  protected:
    PdfJobFileTest() {
        printer.setOutputFormat(QPrinter::PdfFormat);
        target = dir.filePath(QStringLiteral("out.pdf"));
        printer.setOutputFileName(target);
    }
    // abort() is called while the painter is still active, so end() then closes an aborted job.
    void PrintOnePage(bool abort) {
        QPainter canvas;
        ASSERT_TRUE(canvas.begin(&printer));
        canvas.drawText(100, 100, QStringLiteral("hello"));
        if (abort) {
            printer.abort();
        }
        canvas.end();
    }
    QStringList FilesInDir() const {
        // Hidden files are included so a dot-named temporary file left behind would show up.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
    QPrinter printer{QPrinter::HighResolution};
    QString target;
};

TEST_F(PdfJobFileTest, WritesUnderATemporaryNameAndPutsTheFileInPlace) {
    {
        TPdfJobFile file(printer);
        ASSERT_TRUE(file.Ready());
        // While the job file is alive the printer writes to a different name, still ending in
        // ".pdf", so target is not touched until Commit.
        EXPECT_NE(printer.outputFileName(), target);
        EXPECT_TRUE(printer.outputFileName().endsWith(QStringLiteral(".pdf")));
        PrintOnePage(false);
        EXPECT_FALSE(QFile::exists(target));
        ASSERT_TRUE(file.Commit()) << file.Error().toStdString();
    }
    EXPECT_EQ(printer.outputFileName(), target);
    EXPECT_EQ(FilesInDir(), QStringList{QStringLiteral("out.pdf")});
    EXPECT_EQ(testing::PdfPageCount(target), 1);
    // The committed file must be readable by others and not left with a temporary file's
    // owner-only permissions.
    EXPECT_TRUE(QFile::permissions(target) & QFile::ReadOther);
}

TEST_F(PdfJobFileTest, AnUncommittedJobLeavesNothingAndKeepsAnEarlierFile) {
    {
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    {
        // No Commit after an aborted page: leaving the scope must remove the temporary file and
        // keep the earlier out.pdf as it was.
        TPdfJobFile file(printer);
        ASSERT_TRUE(file.Ready());
        PrintOnePage(true);
    }
    EXPECT_EQ(FilesInDir(), QStringList{QStringLiteral("out.pdf")});
    QFile earlier(target);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
    EXPECT_EQ(printer.outputFileName(), target);
}

TEST_F(PdfJobFileTest, RefusesAFolderItCannotWriteIn) {
    // A place where files cannot be created, a folder's own path, and a path in a missing folder
    // are each refused before printing, with an error text.
    for (const QString& bad : {QStringLiteral("/proc/corvala-print-test.pdf"), dir.path(),
                               dir.filePath(QStringLiteral("missing/out.pdf"))}) {
        printer.setOutputFileName(bad);
        TPdfJobFile file(printer);
        EXPECT_FALSE(file.Ready()) << bad.toStdString();
        EXPECT_FALSE(file.Error().isEmpty());
    }
}

TEST_F(PdfJobFileTest, LeavesPrintersAlone) {
    // An empty output file name means a real printer, not a file: nothing is redirected and the
    // job is still ready.
    printer.setOutputFileName(QString());
    TPdfJobFile file(printer);
    EXPECT_TRUE(file.Ready());
    EXPECT_TRUE(file.Target().isEmpty());
    EXPECT_TRUE(printer.outputFileName().isEmpty());
}

}  // namespace
}  // namespace corvala
