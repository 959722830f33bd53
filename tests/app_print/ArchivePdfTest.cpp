// The archive PDF: bookmarks per folder, a link from every thumbnail to its
// file, the document's information, and the thumbnails' resolution.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <optional>

#include "PdfReadBack.h"
#include "PrintTestSupport.h"
#include "app/print/BatchPrint.h"
#include "app/print/PdfIndex.h"
#include "app/print/PdfOutline.h"
#include "tests/support/TestData.h"

namespace corvala {
namespace {

using testing::TReadBookmark;
using testing::TReadIndex;

// "Title@page[kid,kid]", pages from 0.
QString Shape(const std::vector<TOutlineEntry>& entries) {
    // Each entry becomes its title, "@" and its page, with its children's shape in brackets after
    // it, recursively; for example Trip on page 0 holding Day 1 on page 1 gives "Trip@0[Day 1@1]",
    // and an empty list gives an empty string.
    QStringList parts;
    for (const TOutlineEntry& entry : entries) {
        QString part = entry.Title + u'@' + QString::number(entry.Page);
        if (!entry.Children.empty()) {
            part += u'[' + Shape(entry.Children) + u']';
        }
        parts.append(part);
    }
    return parts.join(u',');
}

// The same notation for bookmarks read back from a file, so the outline that is built and the one
// that is read back compare as plain strings.
QString Shape(const std::vector<TReadBookmark>& bookmarks) {
    QStringList parts;
    for (const TReadBookmark& bookmark : bookmarks) {
        QString part = bookmark.Title + u'@' + QString::number(bookmark.Page);
        if (!bookmark.Kids.empty()) {
            part += u'[' + Shape(bookmark.Kids) + u']';
        }
        parts.append(part);
    }
    return parts.join(u',');
}

TEST(FolderOutlineTest, OneBookmarkPerFolderNestedUnderItsNearestHeadedAncestor) {
    const struct {
        const char* name;
        // Each heading's folder path ends in "/", with "/" for the root folder itself; the page
        // counts from 0.
        std::vector<std::pair<const char*, int>> headings;  // folder, page
        // The name the expected shape gives to the "/" heading.
        const char* rootName;
        const char* shape;
    } cases[] = {
        {"the root's files hold the tree",
         {{"/", 0}, {"/Trip/", 0}, {"/Trip/Day 1/", 1}, {"/Zoo/", 1}},
         "Holiday",
         "Holiday@0[Trip@0[Day 1@1],Zoo@1]"},
        {"no files in the root: folders at the top",
         {{"/Trip/", 0}, {"/Trip/Day 1/", 0}, {"/Zoo/", 1}},
         "Holiday",
         "Trip@0[Day 1@0],Zoo@1"},
        {"a folder without files of its own is skipped",
         {{"/a/", 0}, {"/a/b/c/", 0}, {"/x/y/", 1}},
         "R",
         "a@0[b/c@0],x/y@1"},
        {"a folder carried over to the next pages: its first heading",
         {{"/Trip/", 0}, {"/Trip/", 1}, {"/Trip/", 2}, {"/Zoo/", 2}},
         "R",
         "Trip@0,Zoo@2"},
        {"copies of the pages: the first",
         {{"/a/", 0}, {"/b/", 1}, {"/a/", 2}, {"/b/", 3}},
         "R",
         "a@0,b@1"},
        {"a subfolder met before its folder still nests",
         {{"/a/b/", 0}, {"/a/", 1}},
         "R",
         "a@1[b@0]"},
        {"the file system's root has no name", {{"/", 0}, {"/home/", 0}}, "", "/@0[home@0]"},
        {"names with spaces, slashes' neighbours and other scripts",
         {{"/Été 2003/", 0}, {"/Été 2003/Île d'Oléron/", 0}, {"/東京/", 1}},
         "R",
         "Été 2003@0[Île d'Oléron@0],東京@1"},
        {"no headings", {}, "R", ""},
    };
    // Every heading gets the same position, (10, 20), because only the nesting and the pages are
    // checked here.
    for (const auto& c : cases) {
        std::vector<TPdfHeading> headings;
        for (const auto& [folder, page] : c.headings) {
            headings.push_back({QString::fromUtf8(folder), page, QPointF(10, 20)});
        }
        // In the third case, "/a/b/" has no heading, so "/a/b/c/" is expected under "a" with the
        // title "b/c", the path from its nearest headed ancestor.
        EXPECT_EQ(Shape(FolderOutline(headings, QString::fromUtf8(c.rootName))).toStdString(),
                  c.shape)
            << c.name;
    }
}

TEST(FolderOutlineTest, ABookmarkPointsWhereItsFirstHeadingIs) {
    // One folder headed on pages 2 and 3, at different heights: the single bookmark must take the
    // first heading's page and point, not the later one's.
    const std::vector<TPdfHeading> headings = {
        {QStringLiteral("/a/"), 2, QPointF(36.5, 700.25)},
        {QStringLiteral("/a/"), 3, QPointF(36.5, 800)},
    };
    const std::vector<TOutlineEntry> outline = FolderOutline(headings, QString());
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline[0].Page, 2);
    EXPECT_EQ(outline[0].TopLeft, QPointF(36.5, 700.25));
}

TEST(PdfIndexTest, FileUrisArePercentEncoded) {
    const struct {
        const char* path;
        const char* uri;
    } cases[] = {
        {"/photos/a.jpg", "file:///photos/a.jpg"},
        {"/photos/Day 1/b c.jpg", "file:///photos/Day%201/b%20c.jpg"},
        {"/photos/café/été.jpg", "file:///photos/caf%C3%A9/%C3%A9t%C3%A9.jpg"},
        {"/photos/100%/#1?.jpg", "file:///photos/100%25/%231%3F.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUri(QString::fromUtf8(c.path)), QByteArray(c.uri)) << c.path;
    }
}

// A plain one-page PDF as Qt writes it.
void WritePlainPdf(const QString& path) {
    QPdfWriter writer(path);
    writer.setTitle(QStringLiteral("plain"));
    // The painter is declared after the writer, so it is destroyed first; that ends the painting
    // and completes the file before the writer goes away when the function returns.
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("plain"));
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty array, which then compares unequal to any
    // real file's bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PdfIndexTest, AddsToAFileInPlaceAndKeepsItsPermissions) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    WritePlainPdf(pdf);
    // Owner read and write plus group read, a mode the rewrite must carry over to the file that
    // replaces the original.
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(pdf, permissions));
    TPdfIndex index;
    index.Title = QStringLiteral("Été 2003");
    index.Outline = {{QStringLiteral("Trip"), 0, QPointF(30, 700), {}}};
    index.Links = {{0, QRectF(50, 400, 100, 80), QStringLiteral("/photos/Day 1/é.jpg")}};
    // The source and the target are the same path, so the index is written in place; an empty
    // string is the result that means success.
    ASSERT_EQ(WritePdfIndex(pdf, pdf, index), QString());

    const TReadIndex read = testing::ReadPdfIndex(pdf);
    EXPECT_EQ(read.Title, QStringLiteral("Été 2003"));
    EXPECT_EQ(read.Creator, QStringLiteral("Corvala"));
    EXPECT_TRUE(read.CreationDate.startsWith(QStringLiteral("D:")))
        << read.CreationDate.toStdString();
    // /UseOutlines asks a PDF viewer to open the bookmarks pane along with the document.
    EXPECT_EQ(read.PageMode, QStringLiteral("/UseOutlines"));
    EXPECT_EQ(Shape(read.Outline).toStdString(), "Trip@0");
    ASSERT_EQ(read.Links.size(), 1u);
    // The link's area is stored and read back in the same PDF points, so it has to come back
    // exactly as given.
    EXPECT_EQ(read.Links[0].Area, QRectF(50, 400, 100, 80));
    EXPECT_EQ(read.Links[0].Uri, QStringLiteral("file:///photos/Day%201/%C3%A9.jpg"));
    // Owner, group and others; the process's own user aside.
    EXPECT_EQ(QFile::permissions(pdf) & 0x7077, permissions);
    // Nothing of the work is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("sheet.pdf")});
}

// In each case WritePdfIndex must return an error, leave the source's bytes unchanged, and leave
// no temporary file in the folder.
TEST(PdfIndexTest, AFailureLeavesTheFilesAsTheyWere) {
    const struct {
        const char* name;
        bool damaged;    // the source is no PDF
        bool targetDir;  // the target is a folder: the rename cannot happen
        int linkPage;    // a link on a page the file does not have
    } cases[] = {
        {"the temporary file cannot be renamed over the target", false, true, 0},
        {"the source is not a PDF file", true, false, 0},
        {"a link on a page the file does not have", false, false, 5},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("plain.pdf"));
        if (c.damaged) {
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The file has a PDF header line but nothing a PDF reader can parse after it.
            file.write("%PDF-1.4\nnot really\n");
        } else {
            WritePlainPdf(source);
        }
        QString target = source;
        if (c.targetDir) {
            target = dir.filePath(QStringLiteral("taken"));
            // The folder that takes the target's name holds a subfolder, so it is not empty.
            ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/inside")));
        }
        const QByteArray before = Bytes(source);
        TPdfIndex index;
        index.Title = QStringLiteral("T");
        // With linkPage 5 the link points at a page that the one-page file does not have.
        index.Links = {{c.linkPage, QRectF(0, 0, 10, 10), QStringLiteral("/a.jpg")}};
        EXPECT_FALSE(WritePdfIndex(source, target, index).isEmpty()) << c.name;
        EXPECT_EQ(Bytes(source), before) << c.name;
        QStringList expected{QStringLiteral("plain.pdf")};
        if (c.targetDir) {
            EXPECT_TRUE(QFileInfo(target).isDir()) << c.name;
            expected.append(QStringLiteral("taken"));
        }
        // Sorted by name, so with a folder case the expected list is "plain.pdf" followed by
        // "taken".
        EXPECT_EQ(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            expected)
            << c.name;
    }
}

// A tree of real photographs: the root's own file, two folders and a
// subfolder, names with spaces and accents.
class ArchivePdfTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CORVALA_REQUIRE_TESTDATA();
        root = dir.filePath(QStringLiteral("Holiday"));
        // Seven copies of three test JPEGs; the order here is the order the tests expect the links
        // to appear in the PDF.
        const std::pair<const char*, const char*> files[] = {
            {"cover.jpg", "testorig.jpg"},
            {"Trip/beach one.jpg", "testimgint.jpg"},
            {"Trip/beach two.jpg", "testorig.jpg"},
            {"Trip/Day 1/café à la plage.jpg", "testimgari.jpg"},
            {"Trip/Day 1/sunset.jpg", "testorig.jpg"},
            {"Zoo/lion.jpg", "testimgint.jpg"},
            {"Zoo/zebra.jpg", "testorig.jpg"},
        };
        for (const auto& [name, photo] : files) {
            const QString path = root + u'/' + QString::fromUtf8(name);
            // QFile::copy does not create missing folders, so each file's folder is made before
            // the copy.
            QDir().mkpath(QFileInfo(path).absolutePath());
            ASSERT_TRUE(QFile::copy(
                QStringLiteral(CORVALA_TESTDATA_DIR "/jpeg/") + QString::fromUtf8(photo), path));
            paths.append(path);
        }
        output = dir.filePath(QStringLiteral("sheets.pdf"));
        options.OutputFile = output;
        options.Folder = root;
        // No title band: fitting a title on these large cells takes long.
        options.Title = QString();
        // Three rows by two columns gives six cells a page, so the seven pictures need at least
        // two pages.
        options.Rows = 3;
        options.Columns = 2;
        options.Paper = QStringLiteral("A4");
    }

    int Run() {
        // The log is cleared first, so that a test calling Run in a loop sees only the messages of
        // the last run.
        log.clear();
        QTextStream err(&log);
        // Returns RunBatchPrint's exit status; the tests treat 0 as success.
        return RunBatchPrint(options, err);
    }

    QTemporaryDir dir;
    QString root;
    QStringList paths;
    QString output;
    TBatchOptions options;
    QString log;
};

// Where pdftotext finds a word on a page: (xMin, yMin) from the top-left.
std::optional<QPointF> WordPosition(const QString& pdf, int page, const QString& word) {
    // pdftotext numbers pages from 1, so page + 1 is passed to both -f and -l to read that one
    // page only.
    const QString html = testing::RunTool(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page + 1),
         QStringLiteral("-l"), QString::number(page + 1), pdf, QStringLiteral("-")});
    for (const QString& line : html.split(u'\n')) {
        if (!line.contains(QStringLiteral("<word ")) ||
            !line.contains(u'>' + word.toHtmlEscaped() + QStringLiteral("</word>"))) {
            continue;
        }
        // Reads the number after name=" up to the next quote; for example xMin="36.500" gives
        // 36.5.
        const auto attribute = [&line](const QString& name) {
            const qsizetype at = line.indexOf(name + QStringLiteral("=\""));
            return line.mid(at + name.size() + 2).section(u'"', 0, 0).toDouble();
        };
        return QPointF(attribute(QStringLiteral("xMin")), attribute(QStringLiteral("yMin")));
    }
    return std::nullopt;
}

void ExpectBookmarksAtTheirHeadings(const QString& pdf, const TReadIndex& read,
                                    const std::vector<TReadBookmark>& bookmarks,
                                    const QString& parentFolder) {
    for (const TReadBookmark& bookmark : bookmarks) {
        // The root's own heading is "/", the others the folder's path.
        const QString folder = bookmark.Title == QStringLiteral("Holiday")
                                   ? QStringLiteral("/")
                                   : parentFolder + bookmark.Title + u'/';
        // pdftotext breaks words at spaces, so a heading such as "/Trip/Day 1/" is looked for by
        // its first word, "/Trip/Day".
        const QString firstWord = folder.section(u' ', 0, 0);
        const std::optional<QPointF> word = WordPosition(pdf, bookmark.Page, firstWord);
        ASSERT_TRUE(word) << folder.toStdString() << " on page " << bookmark.Page;
        // The heading must not appear on any earlier page, which shows the bookmark points at the
        // folder's first heading.
        for (int page = 0; page < bookmark.Page; ++page) {
            EXPECT_FALSE(WordPosition(pdf, page, firstWord))
                << folder.toStdString() << " already on page " << page;
        }
        EXPECT_NEAR(bookmark.Left, word->x(), 1.5) << folder.toStdString();
        // Bookmark coordinates count up from the page's bottom while pdftotext's count down from
        // its top, hence PageHeight minus y; the wider tolerance leaves room for the gap between
        // the box's top and the text's baseline.
        EXPECT_NEAR(bookmark.Top, read.PageHeight - word->y(), 3.0) << folder.toStdString();
        ExpectBookmarksAtTheirHeadings(pdf, read, bookmark.Kids, folder);
    }
}

TEST_F(ArchivePdfTest, ABookmarkPerFolderNestedAsTheFoldersAre) {
    ASSERT_EQ(Run(), 0) << log.toStdString();
    const TReadIndex read = testing::ReadPdfIndex(output);
    ASSERT_GE(read.Pages, 2);
    // Matches the tree from SetUp: cover.jpg gives the root its own heading, "Day 1" is carried
    // onto the second page, and "Zoo" falls on the second page too.
    EXPECT_EQ(Shape(read.Outline).toStdString(), "Holiday@0[Trip@0[Day 1@1],Zoo@1]");
    ASSERT_EQ(read.Outline.size(), 1u);
    // Every bookmark open, with all below it.
    EXPECT_EQ(read.Outline[0].Count, 3);
    ExpectBookmarksAtTheirHeadings(output, read, read.Outline, QStringLiteral("/"));
}

TEST_F(ArchivePdfTest, TheTitleAndTheCreator) {
    options.Title = QStringLiteral("Summer 2003");
    // Ten rows by six columns make the cells small, so fitting the title band stays quick.
    options.Rows = 10;
    options.Columns = 6;
    ASSERT_EQ(Run(), 0) << log.toStdString();
    const TReadIndex read = testing::ReadPdfIndex(output);
    EXPECT_EQ(read.Title, QStringLiteral("Summer 2003"));
    EXPECT_EQ(read.Creator, QStringLiteral("Corvala"));
    const QString info = testing::RunTool(QStringLiteral("pdfinfo"), {output});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("\nCreator: +Corvala\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("\nCreationDate: +\\S"))))
        << info.toStdString();
    EXPECT_EQ(testing::PdfTitle(output), QStringLiteral("Summer 2003"));
}

// The photograph's ink inside a link's area at 144 pixels an inch: the
// landscape photographs fill the area's width and sit in its middle.
TEST_F(ArchivePdfTest, EveryThumbnailLinksToItsFile) {
    ASSERT_EQ(Run(), 0) << log.toStdString();
    const TReadIndex read = testing::ReadPdfIndex(output);
    ASSERT_EQ(read.Links.size(), std::size_t(paths.size()));
    QStringList linked;
    for (const testing::TReadLink& link : read.Links) {
        linked.append(QUrl::fromEncoded(link.Uri.toLatin1()).toLocalFile());
        EXPECT_TRUE(link.Uri.startsWith(QStringLiteral("file:///"))) << link.Uri.toStdString();
    }
    // The links must come in the same order as the files were listed in SetUp, not just as the
    // same set.
    EXPECT_EQ(linked, paths);
    const auto accented = std::find_if(read.Links.begin(), read.Links.end(), [](const auto& link) {
        return link.Uri.contains(QStringLiteral("plage"));
    });
    ASSERT_NE(accented, read.Links.end());
    EXPECT_TRUE(accented->Uri.endsWith(
        QStringLiteral("/Holiday/Trip/Day%201/caf%C3%A9%20%C3%A0%20la%20plage.jpg")))
        << accented->Uri.toStdString();

    constexpr double kScale = 2.0;  // 144 / 72
    for (int page = 0; page < read.Pages; ++page) {
        const QString prefix = dir.filePath(QStringLiteral("page%1").arg(page));
        // With -singlefile pdftoppm writes prefix.png with no page number added, which is the name
        // loaded below.
        testing::RunTool(
            QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"),
             QString::number(page + 1), QStringLiteral("-l"), QString::number(page + 1),
             QStringLiteral("-singlefile"), QStringLiteral("-png"), output, prefix});
        const QImage image(prefix + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull()) << page;
        for (const testing::TReadLink& link : read.Links) {
            if (link.Page != page) {
                continue;
            }
            // The area in the picture's pixels, y down.
            const QRectF area(link.Area.left() * kScale,
                              (read.PageHeight - link.Area.bottom()) * kScale,
                              link.Area.width() * kScale, link.Area.height() * kScale);
            // The starting values can only change when some ink is found, so right still below 0
            // means the area was blank.
            int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
            // Half a point beyond the area on either side, and inside it
            // from top to bottom.
            for (int y = int(area.top()) + 1; y < int(area.bottom()) - 1; ++y) {
                for (int x = int(area.left()) - 4; x < int(area.right()) + 4; ++x) {
                    // Anything darker than gray 235 counts as ink; the white page and the faintest
                    // anti-aliasing fall outside it.
                    if (qGray(image.pixel(x, y)) < 235) {
                        left = std::min(left, x);
                        right = std::max(right, x + 1);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y + 1);
                    }
                }
            }
            const std::string what = link.Uri.toStdString();
            ASSERT_GE(right, 0) << what;
            EXPECT_NEAR(left, area.left(), 2.5) << what;
            EXPECT_NEAR(right, area.right(), 2.5) << what;
            EXPECT_NEAR((top + bottom) / 2.0, area.center().y(), 2.5) << what;
            // A landscape photograph fills the width, so its ink is at least 10 pixels shorter
            // than the area, with blank bands above and below.
            EXPECT_LT(bottom - top, area.height() - 10) << what << ": landscape";
        }
    }
}

TEST_F(ArchivePdfTest, ThumbnailsAtTheChosenResolution) {
    const struct { int dpi; } cases[] = {{300}, {150}, {600}};
    for (const auto& c : cases) {
        // Each run rewrites the same output file at the new resolution, so the list below
        // describes only the latest run.
        options.PdfDpi = c.dpi;
        ASSERT_EQ(Run(), 0) << log.toStdString();
        const QString list =
            testing::RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), output});
        int images = 0;
        // The first two lines of pdfimages -list are its header and rule; lines with fewer than 14
        // columns, such as the trailing empty line, are skipped.
        for (const QString& line : list.split(u'\n').mid(2)) {
            const QStringList columns = line.simplified().split(u' ');
            if (columns.size() < 14) {
                continue;
            }
            ++images;
            // x-ppi, y-ppi; and the photographs go as JPEG.
            EXPECT_NEAR(columns[12].toInt(), c.dpi, 1) << line.toStdString();
            EXPECT_NEAR(columns[13].toInt(), c.dpi, 1) << line.toStdString();
            EXPECT_EQ(columns[8], QStringLiteral("jpeg")) << line.toStdString();
        }
        // One image per photograph: with no title band, the page draws no other image.
        EXPECT_EQ(images, paths.size()) << c.dpi;
    }
}

}  // namespace
}  // namespace corvala
