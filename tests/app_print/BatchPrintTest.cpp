/*
 * Checks the command-line batch print end to end. The fixture copies four sample photos into a
 * root folder and three subfolders, each under its own prefix, and points a TBatchOptions at that
 * tree and at an output PDF. Each test adjusts that options object and calls Run, which hands it
 * to RunBatchPrint and captures what it reports. The PDF is then read back page by page with the
 * PDF test helpers and external tools, and one test compares it with the pagination the main
 * window computes for its preview. RunCommandLine's exit codes and the built program, run without
 * a display, are checked as well.
 */
#include "app/print/BatchPrint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>

#include "PrintTestSupport.h"
#include "app/archive/ArchiveBuilder.h"
#include "app/windows/MainWindow.h"
#include "app/windows/OptionsDialog.h"
#include "tests/support/DatedPictures.h"
#include "tests/support/FakeProgress.h"
#include "tests/support/TestData.h"

namespace corvala {
namespace {

using testing::PdfPageCount;
using testing::PdfPageText;

// The four sample JPEGs copied into every folder; monkey12.jpg is the one later tests expect to be
// reported as an unsupported 12-bit JPEG.
const char* const kPhotos[] = {"monkey12.jpg", "testimgari.jpg", "testimgint.jpg", "testorig.jpg"};

// A tree of real photos: the root and three folders, every file name
// unique so that each can be found on its page.
class BatchPrintTest : public ::testing::Test {
  protected:
    // Copies happen in the constructor, where no assertion can stop the test, so each success is
    // counted and SetUp checks the total.
    BatchPrintTest() {
        root = dir.filePath(QStringLiteral("Holiday"));
        // Each folder gets its own prefix, so a name such as c_testorig.jpg occurs once in the
        // whole tree and text.contains(name) on a page points at a single file.
        const std::pair<const char*, const char*> folders[] = {
            {"", "a_"}, {"/Trip", "b_"}, {"/Trip/Day 1", "c_"}, {"/Zoo", "d_"}};
        for (const auto& [folder, prefix] : folders) {
            QDir().mkpath(root + QString::fromUtf8(folder));
            for (const char* photo : kPhotos) {
                // QFile::copy returns a bool, which adds 1 per successful copy; 4 folders × 4
                // photos gives the 16 that SetUp expects.
                copied += QFile::copy(
                    QStringLiteral(CORVALA_TESTDATA_DIR "/jpeg/") + QString::fromUtf8(photo),
                    root + QString::fromUtf8(folder) + u'/' + QString::fromUtf8(prefix) +
                        QString::fromUtf8(photo));
            }
        }
        output = dir.filePath(QStringLiteral("sheets.pdf"));
        options.OutputFile = output;
        options.Folder = root;
    }

    void SetUp() override {
        CORVALA_REQUIRE_TESTDATA();
        // Stops before any test body if a copy failed, for example with 12 when one folder could
        // not be made.
        ASSERT_EQ(copied, 16) << "the photos of " CORVALA_TESTDATA_DIR;
    }

    // Runs the batch print with the current options and returns its exit status; log is cleared
    // first so each run's messages are checked alone, since PrintsAPageRange runs several times.
    int Run() {
        log.clear();
        // The stream writes into log and is destroyed as Run returns, which flushes its text into
        // log before the caller reads it.
        QTextStream err(&log);
        return RunBatchPrint(options, err);
    }

    QTemporaryDir dir;
    QString root;
    QString output;
    TBatchOptions options;
    QString log;
    int copied = 0;
};

TEST_F(BatchPrintTest, PrintsThePagesThePreviewShows) {
    // Two folders to a page, each with its heading.
    options.Rows = 3;
    options.Columns = 4;
    options.Title = QStringLiteral("Summer 2003");
    ASSERT_EQ(Run(), 0) << log.toStdString();
    // Progress messages go to the same error stream as the failures.
    EXPECT_TRUE(log.contains(QStringLiteral("Printing Page 1 of")));

    // The main window with the same settings, as its preview paginates.
    testing::TFakeProgress progress;
    // The preview gets the same rows, columns and folder, so its FileList and PageEnds say where
    // each picture should land in the PDF.
    T_Main preview;
    T_Options settings(&preview);
    preview.SetWindows(&progress, &settings, nullptr);
    preview.RowInput->setValue(3);
    preview.ColInput->setValue(4);
    progress.Show();
    preview.RootFolder = root;
    // BuildFileList fills the preview's list with every picture path under root; Paginate then
    // splits that list into pages.
    BuildFileList(root, progress, preview.FileList);
    preview.Paginate();
    ASSERT_EQ(preview.FileList.size(), 16);
    // 16 pictures in pages of 3 × 4 cells, with the folder headings, take two pages, and the PDF
    // must have the same count.
    ASSERT_EQ(preview.PageCount, 2);
    ASSERT_EQ(PdfPageCount(output), preview.PageCount);

    for (int page = 1; page <= preview.PageCount; ++page) {
        const QString text = PdfPageText(output, page);
        // PageEnds holds the index of the last file on each page, so page p runs from just after
        // the end of page p−1 up to PageEnds[p−1]; if PageEnds were {7, 15}, page 2 would cover
        // indices 8 to 15.
        const int first = page == 1 ? 0 : preview.PageEnds[std::size_t(page - 2)] + 1;
        const int last = preview.PageEnds[std::size_t(page - 1)];
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(preview.PageCount)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Summer 2003")));
        // folder is reset for every page, so the first folder on each page needs a heading even
        // when it carries on from the page before.
        QString folder;
        for (int i = 0; i < preview.FileList.size(); ++i) {
            const QString& entry = preview.FileList[i];
            const QString name = entry.section(u'/', -1);
            const bool onPage = i >= first && i <= last;
            // Each name must appear on its own page and on no other, which the unique prefixes
            // make a fair test.
            EXPECT_EQ(text.contains(name), onPage) << "page " << page << ": " << name.toStdString();
            // The folder part keeps its trailing slash, as cut from the full path up to the last
            // separator.
            const QString entryFolder = entry.left(entry.lastIndexOf(u'/') + 1);
            // A heading wherever the folder changes, and at the top of the page.
            if (onPage && entryFolder != folder) {
                EXPECT_TRUE(text.contains(entryFolder))
                    << "page " << page << ": " << entryFolder.toStdString();
                folder = entryFolder;
            }
        }
    }
}

// Windows bitmaps come from the platform's readers, which the windows
// register at start-up; the batch mode must have them too.
TEST_F(BatchPrintTest, PrintsWindowsBitmaps) {
    const QString bitmaps = dir.filePath(QStringLiteral("Bitmaps"));
    QDir().mkpath(bitmaps);
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVALA_TESTDATA_DIR "/bmp/g/rgb24.bmp"),
                            bitmaps + QStringLiteral("/rgb24.bmp")));
    options.Folder = bitmaps;
    options.Rows = 4;
    options.Columns = 4;
    ASSERT_EQ(Run(), 0) << log.toStdString();
    // pdfimages -list prints a line per embedded image; exactly one shows the bitmap was read and
    // placed once.
    const QString list =
        testing::RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), output});
    EXPECT_EQ(list.count(QStringLiteral("image ")), 1) << list.toStdString();
}

TEST_F(BatchPrintTest, TheTitleDefaultsToTheFolderName) {
    options.Rows = 5;
    options.Columns = 4;
    // With page numbers off and no Title given, the folder name is the heading text to look for.
    options.PrintPageNum = false;
    options.Paper = QStringLiteral("Letter");
    options.Landscape = true;
    ASSERT_EQ(Run(), 0) << log.toStdString();
    const QString text = PdfPageText(output, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Holiday")));
    EXPECT_FALSE(text.contains(QStringLiteral("Page 1")));
    // The document title in the PDF metadata follows the same default.
    EXPECT_EQ(testing::PdfTitle(output), QStringLiteral("Holiday"));
    const QString info = testing::RunTool(QStringLiteral("pdfinfo"), {output});
    // US Letter is 612 by 792 points; landscape swaps them, as pdfinfo reports.
    EXPECT_TRUE(info.contains(QStringLiteral("792 x 612 pts"))) << info.toStdString();
}

TEST_F(BatchPrintTest, NamesEveryUnreadablePictureAndShowsWhyInItsCell) {
    // Every folder holds a 12-bit JPEG, which this libjpeg cannot decode;
    // one folder also holds a damaged file.
    QFile damaged(root + QStringLiteral("/Zoo/d_cut.png"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Only these eight bytes are written and nothing after them, so the file carries a picture
    // name but cannot be decoded; with it the tree holds 17 pictures.
    damaged.write("\x89PNG\r\n\x1a\n", 8);
    damaged.close();
    options.Rows = 5;
    options.Columns = 4;
    ASSERT_EQ(Run(), 0) << log.toStdString();
    // Each unreadable file is named with its path and reason, then a count follows: 4 unsupported
    // JPEGs plus the damaged file make 5, out of the 16 photos plus d_cut.png, 17.
    for (const char* line : {"/Holiday/a_monkey12.jpg: Unsupported: 12-bit JPEG",
                             "/Holiday/Trip/b_monkey12.jpg: Unsupported: 12-bit JPEG",
                             "/Holiday/Trip/Day 1/c_monkey12.jpg: Unsupported: 12-bit JPEG",
                             "/Holiday/Zoo/d_monkey12.jpg: Unsupported: 12-bit JPEG",
                             "/Holiday/Zoo/d_cut.png: Damaged file\n",
                             "corvala: 5 of 17 pictures could not be read\n"}) {
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line << "\n" << log.toStdString();
    }
    // Exactly one "cannot read" message per unreadable file, none repeated.
    EXPECT_EQ(log.count(QStringLiteral("cannot read")), 5);
    // The reasons wrap within their frames.
    QString text;
    for (int page = 1; page <= PdfPageCount(output); ++page) {
        text += PdfPageText(output, page);
    }
    // simplified() joins the lines a wrapped reason was broken into, so each reason is found
    // whole.
    text = text.simplified();
    // One reason per folder's copy of monkey12.jpg, four in all.
    EXPECT_EQ(text.count(QStringLiteral("Unsupported: 12-bit JPEG")), 4) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Damaged file"))) << text.toStdString();
}

// Photographs whose dates run against their names, a file without a date,
// in two folders: the captions show the dates, each folder in date order.
TEST_F(BatchPrintTest, CaptionsWithDatesInDateOrder) {
    const QString archive = dir.filePath(QStringLiteral("Dated"));
    // Each entry gives the file's path under the archive, the capture time to write into the
    // picture (empty for none) and the file's modification time.
    const struct {
        const char* entry;
        const char* taken;
        const char* modified;
    } pictures[] = {
        {"/a_latest.jpg", "2021:05:03 09:00:00", "2024-01-01T10:00:00"},
        {"/b_earliest.jpg", "2021:05:01 09:00:00", "2024-01-01T10:00:00"},
        {"/c_no_date.jpg", "", "2021-05-02T12:00:00"},
        {"/Second/x_later.jpg", "2022:07:02 10:00:00", "2024-01-01T10:00:00"},
        {"/Second/y_sooner.jpg", "2022:07:01 10:00:00", "2024-01-01T10:00:00"},
    };
    for (const auto& p : pictures) {
        ASSERT_TRUE(testing::WriteDatedJpeg(
            archive + QString::fromUtf8(p.entry), QString::fromUtf8(p.taken),
            QDateTime::fromString(QString::fromUtf8(p.modified), Qt::ISODate)))
            << p.entry;
    }
    options.Folder = archive;
    options.Rows = 4;
    options.Columns = 3;
    QString unknown;
    // ParseCaptionList returns an optional; dereferencing it relies on both names being known
    // caption lines.
    options.Captions = *ParseCaptionList(QStringLiteral("name,date"), unknown);
    // DateTaken orders each folder by capture time, not by the a_/b_/c_ and x_/y_ names, which run
    // against it.
    options.Order = TFileOrder::DateTaken;
    ASSERT_EQ(Run(), 0) << log.toStdString();
    ASSERT_EQ(PdfPageCount(output), 1);
    // pdftotext -raw gives the text in the order it was drawn: each name,
    // then its date.
    const QString text = PdfPageText(output, 1).simplified();
    // c_no_date.jpg has no capture time, so it is sorted and captioned by its modification time,
    // which falls between the other two; the star after its date marks that fallback.
    const char* const inOrder[] = {"b_earliest.jpg 2021-05-01", "c_no_date.jpg 2021-05-02*",
                                   "a_latest.jpg 2021-05-03",   "/Second/",
                                   "y_sooner.jpg 2022-07-01",   "x_later.jpg 2022-07-02"};
    // at moves forward to each match, so the next text must come later; a missing one gives −1 and
    // fails EXPECT_GE, while std::max keeps at where it was so the later checks still run.
    qsizetype at = 0;
    for (const char* expected : inOrder) {
        const qsizetype found = text.indexOf(QString::fromUtf8(expected), at);
        EXPECT_GE(found, at) << expected << " in order in: " << text.toStdString();
        at = std::max(at, found);
    }
}

TEST_F(BatchPrintTest, TheDefaultCaptionIsTheNameAlone) {
    options.Rows = 5;
    options.Columns = 4;
    ASSERT_EQ(Run(), 0) << log.toStdString();
    const QString text = PdfPageText(output, 1);
    // Any yyyy-mm-dd in the text would mean a date caption was drawn.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"))))
        << text.toStdString();
    // Without a date caption or date order, no step for reading dates is logged.
    EXPECT_FALSE(log.contains(QStringLiteral("Reading Dates")));
}

TEST_F(BatchPrintTest, PrintsAPageRange) {
    options.Rows = 2;
    options.Columns = 2;
    // Title is set to an empty string rather than left unset.
    options.Title = QString();
    ASSERT_EQ(Run(), 0) << log.toStdString();
    const int pages = PdfPageCount(output);
    // 16 pictures in pages of 2 × 2 cells fill at least 4 pages.
    ASSERT_GE(pages, 4);
    // Page numbers keep the whole document's count, so a page printed from a range still reads
    // "Page 2 of N".
    const auto pageNumber = [&](int page) {
        return QStringLiteral("Page %1 of %2").arg(page).arg(pages);
    };

    options.FromPage = 2;
    options.ToPage = 3;
    ASSERT_EQ(Run(), 0) << log.toStdString();
    ASSERT_EQ(PdfPageCount(output), 2);
    EXPECT_TRUE(PdfPageText(output, 1).contains(pageNumber(2)));
    EXPECT_TRUE(PdfPageText(output, 2).contains(pageNumber(3)));

    // Beyond the end: the pages there are, or nothing at all.
    options.FromPage = pages;
    // A ToPage past the end is cut back to the last page.
    options.ToPage = 99;
    ASSERT_EQ(Run(), 0) << log.toStdString();
    ASSERT_EQ(PdfPageCount(output), 1);
    EXPECT_TRUE(PdfPageText(output, 1).contains(pageNumber(pages)));
    options.FromPage = pages + 1;
    // Removed so that the exists check below proves this run wrote nothing.
    QFile::remove(output);
    // A range starting past the last page is an error with status 1.
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("no page %1").arg(pages + 1))) << log.toStdString();
    EXPECT_FALSE(QFile::exists(output));
}

TEST_F(BatchPrintTest, FailsOnAFolderItCannotReadOrAFileItCannotWrite) {
    struct Case {
        QString folder;
        QString output;
        const char* expected;
    };
    const QString emptyFolder = dir.filePath(QStringLiteral("Empty"));
    QDir().mkpath(emptyFolder);
    // Each case breaks one side: a missing folder, a file given as the folder, a folder without
    // pictures, an output in a missing directory, an output under /proc where no file can be
    // created, and the temporary directory itself as the output.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing")), output, "no such folder"},
        {root + QStringLiteral("/a_testorig.jpg"), output, "is not a folder"},
        {emptyFolder, output, "no image files"},
        {root, dir.filePath(QStringLiteral("missing/sheets.pdf")), "cannot write"},
        {root, QStringLiteral("/proc/corvala-batch-test.pdf"), "cannot write"},
        {root, dir.path(), "is a folder"},
    };
    for (const Case& c : cases) {
        options.Folder = c.folder;
        options.OutputFile = c.output;
        EXPECT_EQ(Run(), 1) << c.expected;
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.expected))) << log.toStdString();
        // output is the usual sheets.pdf path; no failing case may create it.
        EXPECT_FALSE(QFile::exists(output));
    }
    // Nothing, not even a hidden partial file, may be left in the temporary directory after the
    // failed runs.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Builds a C-style argv over the strings, with the program name first and a null pointer after the
// last argument; argc counts only the arguments. The strings live in arguments, taken by value, so
// the pointers stay valid through the call.
std::optional<int> RunArguments(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "corvala");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return RunCommandLine(int(arguments.size()), argv.data());
}

TEST(RunCommandLineTest, ExitStatusOfHelpVersionAndUsageErrors) {
    // No arguments gives nullopt, no exit status, so the windows start instead.
    EXPECT_EQ(RunArguments({}), std::nullopt);
    EXPECT_EQ(RunArguments({"--help"}), 0);
    EXPECT_EQ(RunArguments({"--version"}), 0);
    // Usage errors exit with 2: 31 rows and 0 columns are out of range, and an output without a
    // folder is incomplete.
    EXPECT_EQ(RunArguments({"--print-to-pdf", "a.pdf", "--rows", "31", "f"}), 2);
    EXPECT_EQ(RunArguments({"--print-to-pdf", "a.pdf", "--cols", "0", "f"}), 2);
    EXPECT_EQ(RunArguments({"--print-to-pdf", "a.pdf"}), 2);
    EXPECT_EQ(RunArguments({"--bogus"}), 2);
}

// The installed program, run as a user would, without a display.
TEST_F(BatchPrintTest, TheProgramPrintsWithoutADisplay) {
    const QString program = QStringLiteral(CORVALA_BINARY_DIR "/app/corvala");
    // Skips instead of failing where only the tests were built.
    if (!QFile::exists(program)) {
        GTEST_SKIP() << "corvala is not built";
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With both removed, the program has to pick a platform that needs no display by itself.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("--print-to-pdf"), output, QStringLiteral("--rows"),
                            QStringLiteral("3"), root});
    // A long timeout, since the whole tree is decoded and printed.
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_GE(PdfPageCount(output), 1);

    process.start(program, {QStringLiteral("--print-to-pdf"), output, QStringLiteral("--rows"),
                            QStringLiteral("31"), root});
    ASSERT_TRUE(process.waitForFinished(60000));
    // The usage error exits with 2 and prints the usage text on standard error.
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("Usage"));
}

}  // namespace
}  // namespace corvala

namespace corvala {
namespace {

// Each folder on pages of its own; a folder carried over is headed
// "(continued)", kept whole after a path too long for the page.
TEST_F(BatchPrintTest, FolderPagesAndContinuedHeadings) {
    // Far wider than the page even at the smallest readable size.
    const QString longName = QStringLiteral("A folder whose name is far too long ").repeated(5) +
                             QStringLiteral("to fit");
    QDir().mkpath(root + u'/' + longName);
    for (const char* photo : {"testimgari.jpg", "testimgint.jpg", "testorig.jpg", "monkey12.jpg"}) {
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(CORVALA_TESTDATA_DIR "/jpeg/") + QString::fromUtf8(photo),
                        root + u'/' + longName + QStringLiteral("/e_") + QString::fromUtf8(photo)));
    }
    // One row of three cells on a small landscape sheet gives three pictures per page.
    options.Rows = 1;
    options.Columns = 3;
    options.Paper = QStringLiteral("A6");
    options.Landscape = true;
    options.FolderPages = true;
    ASSERT_EQ(Run(), 0) << log.toStdString();
    // Five folders of four files: two pages each.
    ASSERT_EQ(PdfPageCount(output), 10);
    for (int page = 1; page <= 10; ++page) {
        const QString text = PdfPageText(output, page);
        SCOPED_TRACE(text.toStdString());
        const bool continued = page % 2 == 0;
        EXPECT_EQ(text.count(QStringLiteral(" (continued)")), continued ? 1 : 0) << page;
        EXPECT_EQ(text.count(QStringLiteral(".jpg")), continued ? 1 : 3) << page;
    }
    // Page 4 carries over the long folder: its path keeps its start, is cut short with an
    // ellipsis, and the mark after it stays whole.
    const QString shortened = PdfPageText(output, 4);
    EXPECT_TRUE(shortened.contains(QStringLiteral("/A folder whose name")))
        << shortened.toStdString();
    EXPECT_TRUE(shortened.contains(QStringLiteral("… (continued)"))) << shortened.toStdString();

    // Without the mark the same pages, their headings plain.
    options.MarkContinued = false;
    // The same 10 pages are expected, with no page showing "continued".
    ASSERT_EQ(Run(), 0) << log.toStdString();
    ASSERT_EQ(PdfPageCount(output), 10);
    for (int page = 1; page <= 10; ++page) {
        EXPECT_FALSE(PdfPageText(output, page).contains(QStringLiteral("continued"))) << page;
    }
}

}  // namespace
}  // namespace corvala
