// A small archive printed to PDF by the program, as a user would, and every
// promise of an archive sheet read back from the file: the title band,
// readable and searchable captions with their dates, date order within each
// folder, a bookmark per folder, a link per thumbnail, the document's
// information, and the broken file named on standard error.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <optional>

#include "PdfReadBack.h"
#include "PrintTestSupport.h"
#include "tests/support/DatedPictures.h"

namespace corvala {
namespace {

// Seventy characters: no A4 page holds it whole beside its page number.
const QString kTitle =
    QStringLiteral("The Harbour and the Mountains: two summers of photographs, 2020-2021!!");
const QString kLongName = QStringLiteral(
    "a_very_long_file_name_from_the_harbour_camera_roll_summer_holiday_2020_0042.jpg");

// A word as pdftotext -bbox gives it, in points from the page's top-left.
struct TWord {
    int Page = 0;  // from 0
    QRectF Box;
    QString Text;
};

std::vector<TWord> PdfWords(const QString& pdf) {
    const QString html = testing::RunTool(QStringLiteral("pdftotext"),
                                          {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">(.*)</word>"));
    std::vector<TWord> words;
    int page = -1;
    for (const QString& line : html.split(u'\n')) {
        if (line.contains(QStringLiteral("<page "))) {
            ++page;
        }
        const QRegularExpressionMatch m = word.match(line);
        if (m.hasMatch()) {
            const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
            const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
            QString text = m.captured(5);
            text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            words.push_back({page, QRectF(topLeft, bottomRight), text});
        }
    }
    return words;
}

// Every run of text with its font size in points. pdftotext's word boxes
// reach from the typeface's ascent to its descent, which differs between
// typefaces; pdftohtml reports the size the text is set in, in whole units
// of its zoomed page (a third of a point at its largest zoom, 3).
std::vector<std::pair<QString, double>> PdfTextSizes(const QString& pdf, double pageHeight) {
    const QString xml = testing::RunTool(
        QStringLiteral("pdftohtml"),
        {QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-q"),
         QStringLiteral("-stdout"), QStringLiteral("-zoom"), QStringLiteral("3"), pdf});
    static const QRegularExpression page(QStringLiteral("<page [^>]*height=\"(\\d+)\""));
    static const QRegularExpression fontspec(
        QStringLiteral("<fontspec id=\"(\\d+)\" size=\"(-?\\d+)\""));
    static const QRegularExpression text(
        QStringLiteral("<text [^>]*font=\"(\\d+)\">(?:<[^>]*>)*([^<]*)"));
    double zoom = 0;
    std::map<QString, double> sizes;
    std::vector<std::pair<QString, double>> runs;
    for (const QString& line : xml.split(u'\n')) {
        if (const QRegularExpressionMatch m = page.match(line); m.hasMatch()) {
            zoom = m.captured(1).toDouble() / pageHeight;
        } else if (const QRegularExpressionMatch f = fontspec.match(line); f.hasMatch()) {
            sizes[f.captured(1)] = f.captured(2).toDouble() / zoom;
        } else if (const QRegularExpressionMatch t = text.match(line); t.hasMatch()) {
            runs.emplace_back(t.captured(2).trimmed(), sizes[t.captured(1)]);
        }
    }
    return runs;
}

// Where the title and the page number of a page went: the words of "Page k
// of n", and the words beside them in the band above the first heading.
struct TTitleBand {
    QString Title;
    QRectF TitleBox;
    QRectF NumberBox;
};

std::optional<TTitleBand> TitleBand(const std::vector<TWord>& words, int page) {
    std::vector<TWord> onPage;
    std::copy_if(words.begin(), words.end(), std::back_inserter(onPage),
                 [page](const TWord& w) { return w.Page == page; });
    for (std::size_t i = 0; i + 3 < onPage.size(); ++i) {
        if (onPage[i].Text != QStringLiteral("Page") ||
            onPage[i + 1].Text != QString::number(page + 1) ||
            onPage[i + 2].Text != QStringLiteral("of")) {
            continue;
        }
        TTitleBand band;
        for (std::size_t k = i; k < i + 4; ++k) {
            band.NumberBox |= onPage[k].Box;
        }
        QStringList title;
        for (std::size_t k = 0; k < onPage.size(); ++k) {
            if ((k < i || k >= i + 4) && onPage[k].Box.top() < band.NumberBox.bottom()) {
                band.TitleBox |= onPage[k].Box;
                title << onPage[k].Text;
            }
        }
        band.Title = title.join(u' ');
        return band;
    }
    return std::nullopt;
}

// The title as shown: whole, or its start with "…" (a lone "…" is a word of
// its own when the cut falls after a space).
void ExpectTitleShownWhole(const QString& shown, int leastKept) {
    if (shown == kTitle) {
        return;
    }
    ASSERT_TRUE(shown.endsWith(u'\u2026')) << shown.toStdString();
    const QString kept = shown.chopped(1).trimmed();
    EXPECT_TRUE(kTitle.startsWith(kept)) << shown.toStdString();
    EXPECT_GE(kept.size(), leastKept) << shown.toStdString();
}

struct TPicture {
    const char* entry;
    const char* taken;  // empty: none; the file's time is the date shown
    QColor colour;
};

// Two folders and a subfolder; within each, the dates taken run against the
// names. The broken file has no date taken: its file time puts it first.
const TPicture kPictures[] = {
    {"Harbour/a_first.jpg", "2020:06:03 10:00:00", QColor(80, 160, 230)},
    {"Harbour/b_boats.jpg", "2020:06:01 10:00:00", QColor(230, 140, 40)},
    {"Harbour/office_fifty_affine.jpg", "2020:06:02 10:00:00", QColor(60, 170, 80)},
    {"Harbour/a_very_long_file_name_from_the_harbour_camera_roll_summer_holiday_2020_0042.jpg",
     "2020:06:04 10:00:00", QColor(220, 120, 180)},
    {"Mountains/x_cliff.jpg", "2021:08:02 09:00:00", QColor(130, 130, 130)},
    {"Mountains/y_ridge.jpg", "2021:08:01 09:00:00", QColor(140, 90, 50)},
    {"Mountains/Summit/z_cairn.jpg", "2021:08:04 09:00:00", QColor(220, 210, 60)},
    {"Mountains/Summit/w_snow.jpg", "2021:08:05 09:00:00", QColor(235, 235, 250)},
};

class ArchiveAcceptanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = dir.filePath(QStringLiteral("Archive"));
        for (const TPicture& p : kPictures) {
            const QString path = root + u'/' + QString::fromUtf8(p.entry);
            ASSERT_TRUE(
                testing::WriteDatedJpeg(path, QString::fromUtf8(p.taken), QDateTime(), p.colour))
                << p.entry << " (is the exiv2 tool installed?)";
            files << path;
        }
        broken = root + QStringLiteral("/Harbour/broken.jpg");
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QRandomGenerator random(25);
        QByteArray bytes(4000, '\0');
        for (char& byte : bytes) {
            byte = char(random.bounded(256));
        }
        file.write(bytes);
        file.flush();
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2020, 5, 30), QTime(12, 0)),
                                     QFileDevice::FileModificationTime));
        file.close();
        files << broken;
        pdf = dir.filePath(QStringLiteral("archive.pdf"));
    }

    testing::TProgramRun Print(const QStringList& extra, const QString& title = kTitle) {
        return testing::RunCorvala(QStringList{QStringLiteral("--print-to-pdf"), pdf,
                                               QStringLiteral("--title"), title,
                                               QStringLiteral("--paper"), QStringLiteral("A4")} +
                                   extra + QStringList{root});
    }

    QTemporaryDir dir;
    QString root;
    QString broken;
    QStringList files;
    QString pdf;
};

TEST_F(ArchiveAcceptanceTest, ABatchPdfOfASmallArchiveIndexesIt) {
    ASSERT_EQ(kTitle.size(), 70);
    const testing::TProgramRun run =
        Print({QStringLiteral("--caption"), QStringLiteral("name,date"), QStringLiteral("--sort"),
               QStringLiteral("date"), QStringLiteral("--rows"), QStringLiteral("3"),
               QStringLiteral("--cols"), QStringLiteral("3")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    // The broken file named, with its reason, on standard error.
    EXPECT_TRUE(run.err.contains(QStringLiteral("cannot read ") + broken +
                                 QStringLiteral(": Damaged file\n")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("1 of 9 pictures could not be read")))
        << run.err.toStdString();

    // The document's information.
    const testing::TReadIndex index = testing::ReadPdfIndex(pdf);
    EXPECT_EQ(testing::PdfTitle(pdf), kTitle);
    const QString info = testing::RunTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("\nCreator: +Corvala\n"))))
        << info.toStdString();
    ASSERT_EQ(index.Pages, 2);

    // The title on every page, clear of the page number, inside the page.
    const std::vector<TWord> words = PdfWords(pdf);
    for (int page = 0; page < index.Pages; ++page) {
        SCOPED_TRACE(page);
        const std::optional<TTitleBand> band = TitleBand(words, page);
        ASSERT_TRUE(band);
        ExpectTitleShownWhole(band->Title, 20);
        EXPECT_LT(band->TitleBox.right() + 10, band->NumberBox.left());
        EXPECT_GE(band->TitleBox.left(), 0);
        EXPECT_LE(band->NumberBox.right(), 595);
    }

    // pdftotext -raw gives the text in the order it was drawn: every name
    // whole (no ligature took "fi" or "ff" apart) followed by its date, each
    // folder in date order. The broken file shows its file's date, marked.
    QString text;
    for (int page = 1; page <= index.Pages; ++page) {
        text += testing::PdfPageText(pdf, page);
    }
    const QStringList tokens = text.simplified().split(u' ');
    const QRegularExpression elided(QStringLiteral("^(a_very_\\S*)\u2026(\\S*\\.jpg)$"));
    QString shortened;
    for (const QString& token : tokens) {
        if (const QRegularExpressionMatch m = elided.match(token); m.hasMatch()) {
            shortened = token;
            // Its start and its end with the extension, shortened in the middle.
            EXPECT_TRUE(kLongName.startsWith(m.captured(1))) << token.toStdString();
            EXPECT_TRUE(kLongName.endsWith(m.captured(2))) << token.toStdString();
            EXPECT_GE(m.captured(1).size(), 8) << token.toStdString();
            EXPECT_GE(m.captured(2).size(), 8) << token.toStdString();
        }
    }
    ASSERT_FALSE(shortened.isEmpty()) << text.toStdString();
    EXPECT_FALSE(text.contains(kLongName));
    const QStringList inOrder = {
        "/Harbour/",
        "broken.jpg 2020-05-30*",
        "b_boats.jpg 2020-06-01",
        "office_fifty_affine.jpg 2020-06-02",
        "a_first.jpg 2020-06-03",
        shortened + " 2020-06-04",
        "/Mountains/",
        "y_ridge.jpg 2021-08-01",
        "x_cliff.jpg 2021-08-02",
        "/Mountains/Summit/",
        "z_cairn.jpg 2021-08-04",
        "w_snow.jpg 2021-08-05",
    };
    const QString flat = tokens.join(u' ');
    qsizetype at = 0;
    for (const QString& expected : inOrder) {
        const qsizetype found = flat.indexOf(expected, at);
        EXPECT_GE(found, at) << expected.toStdString() << " in order in: " << flat.toStdString();
        at = std::max(at, found);
    }
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        if (name != kLongName) {
            EXPECT_EQ(tokens.count(name), 1) << name.toStdString();
        }
    }

    // No caption under 5 points: every name and date line.
    int captions = 0;
    const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}\\*?$"));
    for (const auto& [shown, size] : PdfTextSizes(pdf, index.PageHeight)) {
        if (shown.endsWith(QStringLiteral(".jpg")) || date.match(shown).hasMatch()) {
            ++captions;
            EXPECT_GE(size, 5.0) << shown.toStdString();
        }
    }
    EXPECT_EQ(captions, 2 * files.size());

    // A bookmark per folder, nested as the folders are, on its heading's page.
    ASSERT_EQ(index.Outline.size(), 2u);
    EXPECT_EQ(index.Outline[0].Title, QStringLiteral("Harbour"));
    EXPECT_EQ(index.Outline[0].Page, 0);
    EXPECT_TRUE(index.Outline[0].Kids.empty());
    EXPECT_EQ(index.Outline[1].Title, QStringLiteral("Mountains"));
    EXPECT_EQ(index.Outline[1].Page, 1);
    ASSERT_EQ(index.Outline[1].Kids.size(), 1u);
    EXPECT_EQ(index.Outline[1].Kids[0].Title, QStringLiteral("Summit"));
    EXPECT_EQ(index.Outline[1].Kids[0].Page, 1);

    // Every thumbnail, the broken file's too, a link to its file, standing
    // right above its caption.
    ASSERT_EQ(index.Links.size(), std::size_t(files.size()));
    QStringList linked;
    for (const testing::TReadLink& link : index.Links) {
        ASSERT_TRUE(link.Uri.startsWith(QStringLiteral("file:///"))) << link.Uri.toStdString();
        const QString path = QUrl::fromEncoded(link.Uri.toLatin1()).toLocalFile();
        linked << path;
        QString caption = QFileInfo(path).fileName();
        if (caption == kLongName) {
            caption = shortened;
        }
        const auto word = std::find_if(words.begin(), words.end(), [&](const TWord& w) {
            return w.Page == link.Page && w.Text == caption;
        });
        ASSERT_NE(word, words.end()) << caption.toStdString() << " on page " << link.Page;
        // The link's area in points from the page's top.
        const double linkBottom = index.PageHeight - link.Area.top();
        EXPECT_GE(word->Box.center().x(), link.Area.left()) << caption.toStdString();
        EXPECT_LE(word->Box.center().x(), link.Area.right()) << caption.toStdString();
        EXPECT_GE(word->Box.top(), linkBottom - 1) << caption.toStdString();
        EXPECT_LT(word->Box.top(), linkBottom + 20) << caption.toStdString();
    }
    linked.sort();
    QStringList expected = files;
    expected.sort();
    EXPECT_EQ(linked, expected);
}

// The title band on few rows and many, upright and turned: the page number
// never larger than the title beside it, so that the title keeps room.
TEST_F(ArchiveAcceptanceTest, TheTitleKeepsRoomBesideThePageNumber) {
    const struct {
        const char* rows;
        const char* columns;
        bool landscape;
        const char* title;  // empty: the seventy characters
        int leastKept;
    } cases[] = {
        {"8", "5", false, "", 40},    {"3", "3", false, "", 30},    {"2", "2", false, "", 30},
        {"1", "1", false, "", 20},    {"1", "1", true, "", 30},     {"2", "2", true, "", 70},
        {"2", "2", false, "Trip", 4}, {"1", "1", false, "Trip", 4},
    };
    for (const auto& c : cases) {
        const QString title = *c.title != 0 ? QString::fromUtf8(c.title) : kTitle;
        SCOPED_TRACE(std::string(c.rows) + " x " + c.columns + (c.landscape ? " landscape " : " ") +
                     title.toStdString());
        QStringList arguments = {QStringLiteral("--rows"), QString::fromUtf8(c.rows),
                                 QStringLiteral("--cols"), QString::fromUtf8(c.columns)};
        if (c.landscape) {
            arguments << QStringLiteral("--landscape");
        }
        const testing::TProgramRun run = Print(arguments, title);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const double width = c.landscape ? 842 : 595;
        const std::optional<TTitleBand> band = TitleBand(PdfWords(pdf), 0);
        ASSERT_TRUE(band);
        if (title == kTitle) {
            ExpectTitleShownWhole(band->Title, c.leastKept);
        } else {
            EXPECT_EQ(band->Title, title);
        }
        EXPECT_LT(band->TitleBox.right() + 10, band->NumberBox.left());
        EXPECT_GE(band->TitleBox.left(), 0);
        EXPECT_LE(band->NumberBox.right(), width);
        // Never larger than the title: the same height at most.
        EXPECT_LE(band->NumberBox.height(), band->TitleBox.height() + 0.5);
    }
}

}  // namespace
}  // namespace corvala
