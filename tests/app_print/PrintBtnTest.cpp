/*
 * Drives the main window's print path end to end into a PDF file, with TFakeDialogs answering the
 * print, page-setup and message dialogs and TFakeProgress recording each progress message and
 * letting a test stop the run by clearing running. The fixture aims the window's printer at an A4
 * PDF in a temporary folder; tests that print first call BuildArchive, which fills the window's
 * file list from empty files laid out 2 x 2 to a page. The finished file is read back with
 * poppler's pdfinfo and pdftotext and with qpdf. Tests cover page ranges, copies, titles,
 * bookmarks and links, cancelling mid-page, an unwritable file and the page-setup button.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <memory>

#include "PdfReadBack.h"
#include "PrintTestSupport.h"
#include "app/archive/ArchiveBuilder.h"
#include "app/windows/MainWindow.h"
#include "app/windows/OptionsDialog.h"
#include "tests/support/FakeProgress.h"

namespace corvala {
namespace {

using testing::PdfPageCount;
using testing::PdfPageText;
using testing::PdfTitle;

// The main window printing to a PDF file, with its dialogs and progress
// answered by the test.
class PrintBtnTest : public ::testing::Test {
  protected:
    // options is built with the window, so main must stay declared before options: members are
    // initialised in declaration order, not in this list's order.
    PrintBtnTest() : options(&main), dialogs(std::make_shared<testing::TFakeDialogs>()) {
        progress.running = false;  // hidden until an operation shows it
        main.SetWindows(&progress, &options, nullptr);
        main.SetPrintDialogs(dialogs);
        output = dir.filePath(QStringLiteral("out.pdf"));
        // PDF output turns every print into a file the tests can read back.
        main.Printer().setOutputFormat(QPrinter::PdfFormat);
        main.Printer().setOutputFileName(output);
        main.Printer().setPageSize(QPageSize(QPageSize::A4));
    }

    // files empty images "f01.jpg" ... in one folder, 2 x 2 to a page.
    void BuildArchive(int files) {
        const QString root = dir.filePath(QStringLiteral("Archive"));
        for (int i = 1; i <= files; ++i) {
            // Two-digit, zero-padded names (9 gives "f09.jpg") keep name order equal to number
            // order, so page contents can be checked by name.
            testing::Touch(root + QStringLiteral("/f%1.jpg").arg(i, 2, 10, QChar(u'0')));
        }
        // Two rows by two columns is four files a page: 28 files make 7 pages, 9 make 3, 6 make 2.
        main.RowInput->setValue(2);
        main.ColInput->setValue(2);
        // The file list is built inside a shown progress run, as the window does; the messages it
        // leaves are cleared afterwards so each test sees only the messages of its own printing.
        progress.Show();
        main.RootFolder = root;
        BuildFileList(root, progress, main.FileList);
        progress.Close();
        main.CurrentPage = 1;
        progress.messages.clear();
    }

    // The "Page N of M" texts printed on each sheet of the PDF.
    QStringList PrintedPageNumbers() {
        QStringList numbers;
        const int sheets = PdfPageCount(output);
        for (int sheet = 1; sheet <= sheets; ++sheet) {
            const QString text = PdfPageText(output, sheet);
            const qsizetype at = text.indexOf(QStringLiteral("Page "));
            // Takes the text from "Page " to the end of that line, for example "Page 3 of 7"; a
            // sheet without it adds an empty string so the list still has one entry per sheet.
            numbers.append(at < 0 ? QString() : text.mid(at).section(u'\n', 0, 0).trimmed());
        }
        return numbers;
    }

    QTemporaryDir dir;
    T_Main main;
    testing::TFakeProgress progress;
    T_Options options;
    std::shared_ptr<testing::TFakeDialogs> dialogs;
    QString output;
};

// No BuildArchive here, so the file list is empty and the click must stop before the print dialog
// and before any progress.
TEST_F(PrintBtnTest, WithoutAnArchiveShowsTheMessageAndNoPrintDialog) {
    main.PrintBtnClick();
    ASSERT_EQ(dialogs->captions, QStringList{QStringLiteral("Try again")});
    EXPECT_EQ(dialogs->texts.first(),
              QStringLiteral("You need to build the archive first!\n\r\n\rSelect the folder to "
                             "build the archive\n\rfrom, then click the Build button."));
    EXPECT_EQ(dialogs->printDialogRuns, 0);
    EXPECT_TRUE(progress.messages.isEmpty());
    EXPECT_FALSE(QFile::exists(output));
}

TEST_F(PrintBtnTest, PrintsARangeOfPagesEachWithItsOwnNumber) {
    BuildArchive(28);
    // Pages 3 to 5 of the 7 pages the 28 files make, so the PDF must hold exactly 3 sheets.
    dialogs->range = QPrinter::PageRange;
    dialogs->fromPage = 3;
    dialogs->toPage = 5;
    EXPECT_EQ(main.PrintArchive(), TPrintOutcome::poPrinted);
    ASSERT_EQ(main.PageCount, 7);
    // The dialog is offered the whole archive, 1 to PageCount, whatever range is then chosen.
    EXPECT_EQ(dialogs->minPage, 1);
    EXPECT_EQ(dialogs->maxPage, 7);
    ASSERT_EQ(PdfPageCount(output), 3);
    EXPECT_EQ(PrintedPageNumbers(),
              (QStringList{QStringLiteral("Page 3 of 7"), QStringLiteral("Page 4 of 7"),
                           QStringLiteral("Page 5 of 7")}));
    // Page 3 holds files 9 to 12.
    const QString third = PdfPageText(output, 1);
    // Sheet 1 of the PDF is page 3: files (3 - 1) x 4 + 1 = 9 to 12.
    EXPECT_TRUE(third.contains(QStringLiteral("f09.jpg")));
    EXPECT_TRUE(third.contains(QStringLiteral("f12.jpg")));
    EXPECT_FALSE(third.contains(QStringLiteral("f13.jpg")));
    // Pages are counted before the dialog opens, then one message per sheet actually printed, then
    // the bookmark and link pass last.
    EXPECT_EQ(
        progress.messages,
        (QStringList{QStringLiteral("Calculating Pages"), QStringLiteral("Printing Page 3 of 7"),
                     QStringLiteral("Printing Page 4 of 7"), QStringLiteral("Printing Page 5 of 7"),
                     QStringLiteral("Adding Bookmarks and Links")}));
    EXPECT_FALSE(progress.running);
    // Printing leaves the printer's values behind: the page at 0, 0.
    EXPECT_EQ(main.PageRect.Left, 0);
    EXPECT_EQ(main.PageRect.Width(), main.Printer().width());
    // The page on view is left as it was, though page 3 was printed first.
    EXPECT_EQ(main.CurrentPage, 1);
}

TEST_F(PrintBtnTest, AllPagesEndWithTheLast) {
    // Nine files fill two pages and put one file on the third, which must still be printed with
    // AllPages.
    BuildArchive(9);
    EXPECT_EQ(main.PrintArchive(), TPrintOutcome::poPrinted);
    EXPECT_EQ(PrintedPageNumbers(),
              (QStringList{QStringLiteral("Page 1 of 3"), QStringLiteral("Page 2 of 3"),
                           QStringLiteral("Page 3 of 3")}));
}

// A PDF file cannot make copies itself; each copy is printed.
TEST_F(PrintBtnTest, PrintsTheCopiesAPdfFileCannotMake) {
    BuildArchive(28);
    // Qt's PDF output makes no copies itself, so the two copies below can come only from the
    // program printing each page again.
    ASSERT_FALSE(main.Printer().supportsMultipleCopies());
    dialogs->range = QPrinter::PageRange;
    dialogs->fromPage = 3;
    dialogs->toPage = 4;
    main.Printer().setCopyCount(2);
    // Collated copies repeat the whole span (3, 4, 3, 4); uncollated ones repeat each page in
    // place (3, 3, 4, 4). The range set on the fake dialogs stays for the second print.
    main.Printer().setCollateCopies(true);
    ASSERT_EQ(main.PrintArchive(), TPrintOutcome::poPrinted);
    EXPECT_EQ(PrintedPageNumbers(),
              (QStringList{QStringLiteral("Page 3 of 7"), QStringLiteral("Page 4 of 7"),
                           QStringLiteral("Page 3 of 7"), QStringLiteral("Page 4 of 7")}));
    main.Printer().setCollateCopies(false);
    ASSERT_EQ(main.PrintArchive(), TPrintOutcome::poPrinted);
    EXPECT_EQ(PrintedPageNumbers(),
              (QStringList{QStringLiteral("Page 3 of 7"), QStringLiteral("Page 3 of 7"),
                           QStringLiteral("Page 4 of 7"), QStringLiteral("Page 4 of 7")}));
}

// The window's PDF file gets the batch mode's bookmarks and links; every
// sheet of a copy links its thumbnails too, and the folder is bookmarked
// once.
TEST_F(PrintBtnTest, ThePdfFileLinksEveryThumbnailAndBookmarksTheFolder) {
    // Six files make 2 pages; with 2 collated copies the file has 4 sheets.
    BuildArchive(6);
    main.Title->clear();
    main.Printer().setCopyCount(2);
    main.Printer().setCollateCopies(true);
    ASSERT_EQ(main.PrintArchive(), TPrintOutcome::poPrinted);
    // No message of any kind may appear, so adding bookmarks and links must not report a problem.
    EXPECT_TRUE(dialogs->texts.isEmpty()) << dialogs->texts.join(u'\n').toStdString();
    const testing::TReadIndex read = testing::ReadPdfIndex(output);
    ASSERT_EQ(read.Pages, 4);
    // Untitled: the job's name, as the file's name.
    EXPECT_EQ(read.Title, QStringLiteral("Corvala Print Task"));
    EXPECT_EQ(read.Creator, QStringLiteral("Corvala"));
    ASSERT_EQ(read.Outline.size(), 1u);
    EXPECT_EQ(read.Outline[0].Title, QStringLiteral("Archive"));
    // One bookmark for the one folder, pointing at the first sheet even though the copy repeats
    // it.
    EXPECT_EQ(read.Outline[0].Page, 0);
    QStringList linked;
    QList<int> pages;
    for (const testing::TReadLink& link : read.Links) {
        // Only the last part of each link's URI is compared, so the check does not depend on the
        // temporary folder's path.
        linked.append(link.Uri.section(u'/', -1));
        pages.append(link.Page);
    }
    const QStringList set = {"f01.jpg", "f02.jpg", "f03.jpg", "f04.jpg", "f05.jpg", "f06.jpg"};
    EXPECT_EQ(linked, set + set);
    // Four links on each sheet of the first page and two on each sheet of the second, repeated for
    // the second copy on sheets 2 and 3.
    EXPECT_EQ(pages, (QList<int>{0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 3, 3}));
}

TEST_F(PrintBtnTest, SelectionPrintsThePageOnView) {
    BuildArchive(28);
    struct Case {
        QPrinter::PrintRange range;
        int currentPage;
        QString printed;
    };
    // Selection and CurrentPage both print the page on view; a page on view beyond the archive
    // prints its last page instead.
    const Case cases[] = {
        {QPrinter::Selection, 4, QStringLiteral("Page 4 of 7")},
        {QPrinter::CurrentPage, 2, QStringLiteral("Page 2 of 7")},
        // Left beyond the end by a change of rows and columns.
        {QPrinter::Selection, 12, QStringLiteral("Page 7 of 7")},
    };
    for (const Case& c : cases) {
        main.CurrentPage = c.currentPage;
        dialogs->range = c.range;
        EXPECT_EQ(main.PrintArchive(), TPrintOutcome::poPrinted);
        EXPECT_EQ(PrintedPageNumbers(), QStringList{c.printed});
        // Printing a clamped page does not move the view: CurrentPage stays 12 in the third case.
        EXPECT_EQ(main.CurrentPage, c.currentPage);
    }
}

TEST_F(PrintBtnTest, TheTitleNamesTheJobAndIsPrinted) {
    BuildArchive(5);
    main.Title->setText(QStringLiteral("Summer 2003"));
    // Rows low enough for the title to fit the page's width.
    main.RowInput->setValue(8);
    main.ColInput->setValue(1);
    ASSERT_EQ(main.PrintArchive(), TPrintOutcome::poPrinted);
    EXPECT_EQ(PdfTitle(output), QStringLiteral("Summer 2003"));
    // The title is both the print job's document name and the PDF's Title entry, and is drawn on
    // the sheet.
    EXPECT_EQ(main.Printer().docName(), QStringLiteral("Summer 2003"));
    EXPECT_TRUE(PdfPageText(output, 1).contains(QStringLiteral("Summer 2003")));
}

TEST_F(PrintBtnTest, AnEmptyTitleNamesTheJobButPrintsNoTitle) {
    BuildArchive(5);
    // With no title the fallback name still names the job and the PDF, yet the sheets must not
    // show it; five files make 2 pages, hence "of 2".
    main.Title->clear();
    ASSERT_EQ(main.PrintArchive(), TPrintOutcome::poPrinted);
    EXPECT_EQ(PdfTitle(output), QStringLiteral("Corvala Print Task"));
    EXPECT_EQ(main.Printer().docName(), QStringLiteral("Corvala Print Task"));
    for (int sheet = 1; sheet <= 2; ++sheet) {
        const QString text = PdfPageText(output, sheet);
        EXPECT_FALSE(text.contains(QStringLiteral("Corvala"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("of 2")));
    }
}

TEST_F(PrintBtnTest, CancelWhileAPageIsDrawnLeavesNoPages) {
    // Twenty files make 5 pages, so cancelling on page 2 leaves pages 3 to 5 unprinted.
    BuildArchive(20);
    ASSERT_TRUE(main.Printer().outputFileName() == output);
    struct Case {
        const char* name;
        QString cancelDuring;
        bool earlierFile;
        QString neverReached;
    };
    const Case cases[] = {
        {"page 2 of 5", QStringLiteral("Printing Page 2 of 5"), false,
         QStringLiteral("Printing Page 4 of 5")},
        {"page 2 of 5 over an earlier file", QStringLiteral("Printing Page 2 of 5"), true,
         QStringLiteral("Printing Page 4 of 5")},
        {"the last page", QStringLiteral("Printing Page 5 of 5"), false, QString()},
    };
    for (const Case& c : cases) {
        QFile::remove(output);
        if (c.earlierFile) {
            QFile earlier(output);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        int pumpsInPage = 0;
        progress.onPump = [&](int) {
            // The latest progress message tells which page is being drawn; on an empty list
            // value() gives an empty string, which matches no case.
            const QString message = progress.messages.value(progress.messages.size() - 1);
            // Cancelling on the second pump of the page, not the first, proves the cancel lands
            // while the page is part drawn.
            if (message == c.cancelDuring && ++pumpsInPage == 2) {
                progress.running = false;
            }
        };
        EXPECT_EQ(main.PrintArchive(), TPrintOutcome::poCancelled) << c.name;
        EXPECT_GE(pumpsInPage, 2) << c.name;
        // The last-page case has no later page to check for.
        if (!c.neverReached.isEmpty()) {
            EXPECT_FALSE(progress.messages.contains(c.neverReached)) << c.name;
        }
        // An earlier file at the output path must survive a cancelled print byte for byte; without
        // one, no file may be created.
        if (c.earlierFile) {
            QFile earlier(output);
            ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
            EXPECT_EQ(earlier.readAll(), QByteArray("earlier")) << c.name;
        } else {
            EXPECT_FALSE(QFile::exists(output)) << c.name;
        }
        // Nothing else is left in the folder either.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
                  c.earlierFile ? 1 : 0)
            << c.name;
        // The printer's output file name is back on the chosen path after the cancel, ready for
        // the next print.
        EXPECT_EQ(main.Printer().outputFileName(), output);
        progress.messages.clear();
    }
}

TEST_F(PrintBtnTest, ACancelledPrintDialogPrintsNothing) {
    BuildArchive(5);
    // Declining the print dialog must leave nothing behind, though pages were already counted
    // before it opened.
    dialogs->acceptPrint = false;
    EXPECT_EQ(main.PrintArchive(), TPrintOutcome::poDialogCancelled);
    EXPECT_EQ(dialogs->printDialogRuns, 1);
    EXPECT_FALSE(progress.running);
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_EQ(progress.messages, QStringList{QStringLiteral("Calculating Pages")});
}

TEST_F(PrintBtnTest, AFileThatCannotBeWrittenIsReported) {
    BuildArchive(5);
    // A path in a folder that does not exist cannot be written; exactly one message is shown and
    // the job reports poFailed.
    main.Printer().setOutputFileName(dir.filePath(QStringLiteral("missing/out.pdf")));
    EXPECT_EQ(main.PrintArchive(), TPrintOutcome::poFailed);
    ASSERT_EQ(dialogs->texts.size(), 1);
    EXPECT_TRUE(dialogs->texts.first().contains(QStringLiteral("Nothing was printed")));
    EXPECT_FALSE(progress.running);
}

TEST_F(PrintBtnTest, PageSetupConfirmedRefreshesThePreviewInTheNewProportions) {
    main.resize(800, 540);
    main.Printer().setPageOrientation(QPageLayout::Portrait);
    // The fake applies this change only when the dialog is accepted, like a real dialog whose
    // changes are dropped on cancel.
    dialogs->onPageSetup = [](QPrinter& printer) {
        printer.setPageOrientation(QPageLayout::Landscape);
    };
    dialogs->acceptPageSetup = false;
    main.Button1Click();
    // A declined page setup neither changes the printer nor refreshes the preview.
    EXPECT_TRUE(progress.messages.isEmpty());
    EXPECT_EQ(main.Printer().pageLayout().orientation(), QPageLayout::Portrait);

    dialogs->acceptPageSetup = true;
    main.Button1Click();
    EXPECT_EQ(main.Printer().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(progress.messages.contains(QStringLiteral("Calculating Pages")));
    // After landscape is accepted the preview is recalculated, so the page is now wider than tall.
    EXPECT_GT(main.PageAspect, 1.0);
}

}  // namespace
}  // namespace corvala
