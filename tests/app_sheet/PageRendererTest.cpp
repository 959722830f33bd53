/*
 * Tests that draw sheet pages into white images and judge the result by where non-white pixels
 * ("ink") land. The fixture writes one temporary folder of pictures, bitmaps and broken files per
 * suite. Context turns a file list into a TPageContext with its pagination, and Draw paints one
 * page of it with DrawPage. Ink and Near then check the expected boxes and colours against the
 * layout's numbers. Because DrawPage changes the context it is given (it grows the origin),
 * contexts that are reused get their origin reset before each draw.
 */
#include "app/sheet/PageRenderer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "JpegFixtures.h"
#include "TestProgress.h"
#include "app/platform/PlatformReaders.h"
#include "app/sheet/CanvasText.h"
#include "app/sheet/PageLayout.h"
#include "tests/support/TestData.h"

namespace corvala {
namespace {

// A landscape page of 1558 x 1195 pixels with one row of two columns has
// the cells of the printer example: margin 59, row height 538, column width
// 720, thumbnail areas 540 x 416 with divisor 2, captions 89 high.
constexpr int kPageW = 1558;
constexpr int kPageH = 1195;
constexpr int kInner = 59;
// Row 1 starts one row height below the inner top, plus TopGap: 59 + 538 + 33 = 630.
constexpr int kRowTop = kInner + 538 + 33;
// The caption band starts right under the 416-high thumbnail area, at 1046.
constexpr int kCaptionTop = kRowTop + 416;
constexpr int kLeftEdge = kInner + 90;  // SideGap from the inner left
// This is the right edge of column 1's cell less SideGap: 59 + 1440 - 90 = 1409.
constexpr int kRightEdge = kInner + 1440 - 90;
// HeadingTop(1.0) is 360 in layout coordinates, shifted by the 59 margin to 419.
constexpr int kHeadingTop = kInner + 360;
// Anti-aliased glyphs may reach a few pixels past their advance.
constexpr int kInkSlack = 5;

const QString kTestData = QStringLiteral(CORVALA_TESTDATA_DIR);

// The defaults let the first inked pixel set all four sides, and right stays -1 only while no
// pixel has been seen.
struct Box {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

// Bounding box of every non-white pixel inside a region.
Box Ink(const QImage& image, const QRect& region) {
    Box box;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            // The alpha byte is masked off so that only the colour decides what counts as white.
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

// The per-channel tolerance absorbs JPEG rounding and edge blending. The default of 24 is loose,
// and callers pass 6 or 8 where the colour must stay exact.
bool Near(QRgb pixel, QColor color, int tolerance = 24) {
    return std::abs(qRed(pixel) - color.red()) <= tolerance &&
           std::abs(qGreen(pixel) - color.green()) <= tolerance &&
           std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

class PageRendererTest : public testing::Test {
  protected:
    // This runs once for all tests. Readers are registered before any file is written or read, so
    // the renderer can decode the BMP variants.
    static void SetUpTestSuite() {
        RegisterPlatformReaders();
        if (!testdata::TestDataPresent()) {
            // Without test data folder_ stays null. Each test's SetUp check runs before Context
            // reads folder_->path().
            return;
        }
        folder_ = new QTemporaryDir;
        const QString root = folder_->path();
        QImage wide(3000, 2000, QImage::Format_RGB32);
        wide.fill(QColor(220, 0, 0));
        ASSERT_TRUE(wide.save(root + "/wide.jpg", "JPG", 90));
        QImage tall(1000, 2000, QImage::Format_RGB32);
        tall.fill(QColor(0, 0, 220));
        // The upper-case ".JPEG" extension checks that the extension is matched without regard to
        // case.
        ASSERT_TRUE(tall.save(root + "/tall.JPEG", "JPG", 90));
        // A single-channel JPEG is used, so the grey test can check that it is not tinted when
        // drawn.
        QImage grey(300, 200, QImage::Format_Grayscale8);
        grey.fill(100);
        ASSERT_TRUE(grey.save(root + "/grey.jpg", "JPG", 90));
        QImage green(300, 200, QImage::Format_RGB32);
        green.fill(QColor(0, 200, 0));
        ASSERT_TRUE(green.save(root + "/green.bmp", "BMP"));
        // These are RLE-compressed bitmaps renamed to .rle and .dib, so decoding cannot depend on
        // a .bmp extension.
        ASSERT_TRUE(QFile::copy(kTestData + "/bmp/g/pal8rle.bmp", root + "/old.rle"));
        ASSERT_TRUE(QFile::copy(kTestData + "/bmp/g/pal4rle.bmp", root + "/four.dib"));
        // This is a text file under a .png name, which the renderer must report as damaged.
        QFile text(root + "/x.png");
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("this is not a picture\n");
        text.close();
        QFile truncated(kTestData + "/jpeg/testorig.jpg");
        ASSERT_TRUE(truncated.open(QIODevice::ReadOnly));
        QFile broken(root + "/broken.jpg");
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // Only the first 100 bytes of a valid JPEG are written, so the file ends before the image
        // data.
        broken.write(truncated.read(100));
        broken.close();
        // Damaged image data: the header reads, the decode fails.
        QFile original(kTestData + "/jpeg/testorig.jpg");
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        QByteArray damaged = original.readAll();
        damaged = test::WithoutQuantTables(damaged);
        QFile bad(root + "/baddata.jpg");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(damaged);
        bad.close();
        ASSERT_TRUE(QDir(root).mkpath("Sub/Day 1"));
        ASSERT_TRUE(green.save(root + "/Sub/Day 1/s.bmp", "BMP"));
    }
    void SetUp() override { CORVALA_REQUIRE_TESTDATA(); }

    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    // The defaults of one row and two columns match the k* constants above. The title is empty, so
    // only the page number can ink the title band.
    TPageContext Context(QStringList files, int rows = 1, int columns = 2) const {
        TPageContext c;
        c.PageRect = {0, 0, kPageW, kPageH};
        c.FileList = files;
        c.RootFolder = folder_->path();
        c.Rows = rows;
        c.Columns = columns;
        c.Pagination = Paginate(files, rows, columns);
        c.Title = QString();
        c.FontFamily = QStringLiteral("Tahoma");
        return c;
    }

    // Each page starts as a fresh white image, so any ink that Ink finds came from DrawPage.
    QImage Draw(TPageContext context, int page) {
        QImage image(kPageW, kPageH, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawPage(painter, context, page, progress_);
        return image;
    }

    // Column c's thumbnail area is its 720-wide cell moved right by SideGap, 540 x 416 in size.
    static QRect ThumbArea(int column) {
        return QRect(kLeftEdge + column * 720, kRowTop, 540, 416);
    }
    // A caption band spans the whole 720-wide cell and is 89 pixels high, the caption font height.
    static QRect CaptionBand(int column) {
        return QRect(kInner + column * 720, kCaptionTop, 720, 89);
    }

    static QTemporaryDir* folder_;
    // The progress recorder lives in the fixture, so its gauge, hides and cancel settings carry
    // over between draws within one test.
    test::TTestProgress progress_;
};

QTemporaryDir* PageRendererTest::folder_ = nullptr;

TEST_F(PageRendererTest, WideAndTallImagesAreFittedAndCentred) {
    const QImage page = Draw(Context({"/wide.jpg", "/tall.JPEG"}), 1);
    const QColor red(220, 0, 0), blue(0, 0, 220);
    // 3000 x 2000: full width, 360 of 416 rows, 28 white rows above and below.
    const Box wide = Ink(page, ThumbArea(0));
    EXPECT_NEAR(wide.left, kLeftEdge, 1);
    EXPECT_NEAR(wide.right, kLeftEdge + 539, 1);
    EXPECT_NEAR(wide.top, kRowTop + 28, 1);
    EXPECT_NEAR(wide.bottom, kRowTop + 387, 1);
    // x = 440 lies inside column 0's area (149 to 688), and y = kRowTop + 200 lies inside the red
    // band.
    EXPECT_TRUE(Near(page.pixel(440, kRowTop + 200), red));
    // 1000 x 2000: full height, 208 of 540 columns from 166 on.
    const Box tall = Ink(page, ThumbArea(1));
    EXPECT_NEAR(tall.left, kLeftEdge + 720 + 166, 1);
    EXPECT_NEAR(tall.right, kLeftEdge + 720 + 373, 1);
    EXPECT_NEAR(tall.top, kRowTop, 1);
    EXPECT_NEAR(tall.bottom, kRowTop + 415, 1);
    EXPECT_TRUE(Near(page.pixel(kLeftEdge + 720 + 270, kRowTop + 200), blue));
}

TEST_F(PageRendererTest, CaptionsAreCentredUnderTheirCells) {
    const QImage page = Draw(Context({"/wide.jpg", "/x.png"}), 1);
    for (int column : {0, 1}) {
        SCOPED_TRACE(column);
        const Box caption = Ink(page, CaptionBand(column));
        ASSERT_FALSE(caption.Empty());
        // A cell's centre is its left edge plus half of 720.
        const int centre = kInner + column * 720 + 360;
        EXPECT_NEAR((caption.left + caption.right) / 2, centre, 4);
        // The caption's line ends at the bottom of the row band.
        EXPECT_LT(caption.bottom, kInner + 2 * 538);
    }
}

TEST_F(PageRendererTest, UnreadableFilesShowWhyInTheirCellsAndAreReported) {
    const QStringList files = {"/x.png", "/gone.jpg", "/broken.jpg", "/baddata.jpg", "/wide.jpg"};
    // Five columns put each file into its own cell on page 1, so cell c belongs to files[c].
    TPageContext context = Context(files, 1, 5);
    QStringList reported;
    context.OnUnreadable = [&reported](const QString& path, const QString& reason) {
        reported << QFileInfo(path).fileName() + ": " + reason;
    };
    const QImage page = Draw(context, 1);
    // The reports come in file order, and the readable wide.jpg is not among them. A missing file
    // gives a different reason from a file that opens but fails to decode.
    EXPECT_EQ(reported, QStringList({"x.png: Damaged file", "gone.jpg: Cannot open file",
                                     "broken.jpg: Damaged file", "baddata.jpg: Damaged file"}));
    const TPageLayout g = ComputePageLayout(context.PageRect, 1, 5);
    const QColor frameGrey(160, 160, 160);
    for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(files[column].toStdString());
        TRect area = g.ThumbRect(1.0, column);
        // ThumbRect is relative to the inner area, so the margin is added to reach image
        // coordinates.
        area.Offset(g.Margin, g.Margin);
        const QRect cell(area.Left, area.Top, area.Width(), area.Height());
        // A framed placeholder with its reason stands where the picture would.
        const Box ink = Ink(page, cell);
        ASSERT_FALSE(ink.Empty());
        // The frame is tested at the middle of the left edge and the middle of the top edge. Only
        // the four unreadable columns may show the grey frame there.
        const bool framed = Near(page.pixel(cell.left(), cell.center().y()), frameGrey, 8) &&
                            Near(page.pixel(cell.center().x(), cell.top()), frameGrey, 8);
        EXPECT_EQ(framed, column < 4);
        // Captions stay under every cell.
        const int top = g.Margin + g.CaptionTop(1.0);
        // This band is one caption font height tall, taken at CaptionTop(1.0).
        EXPECT_FALSE(
            Ink(page, QRect(g.Margin + g.CellLeft(column), top, g.ColumnWidth, g.CaptionFontHeight))
                .Empty());
    }
}

TEST_F(PageRendererTest, TitlesNeverRunUnderThePageNumberOrOffThePage) {
    // Pages of every common paper in both orientations, 1000 pixels wide,
    // with many rows and few: on few rows the page number is set large, and
    // comes down beside a long title.
    const struct {
        const char* paper;
        double heightToWidth;
    } papers[] = {{"A4", 297.0 / 210},  {"A4 landscape", 210.0 / 297},
                  {"Letter", 11 / 8.5}, {"Letter landscape", 8.5 / 11},
                  {"Legal", 14 / 8.5},  {"A5", 210.0 / 148}};
    const char* titles[] = {
        "Corvala test pictures",
        "A title of seventy characters that no page of any paper can hold whole",
    };
    const std::pair<int, int> grids[] = {{8, 5}, {2, 2}, {1, 1}};
    for (const auto& paper : papers) {
        for (const char* title : titles) {
            for (const auto& [rows, columns] : grids) {
                SCOPED_TRACE(std::string(paper.paper) + ", " + std::to_string(rows) + " x " +
                             std::to_string(columns) + ": " + title);
                // With no files, only the title and the page number ink the band. A PageCount of
                // 10 gives the number a total to show.
                TPageContext context = Context(QStringList(), rows, columns);
                context.PageRect = {0, 0, 1000, int(1000 * paper.heightToWidth)};
                context.Pagination.PageCount = 10;
                context.Title = QString::fromUtf8(title);
                const TPageLayout g = ComputePageLayout(context.PageRect, rows, columns);
                // The band covers the title line: margin, TopGap and the title font height.
                const QRect band(0, 0, 1000, g.Margin + g.TopGap + g.TitleFontHeight);
                const auto draw = [&](const TPageContext& c) {
                    QImage image(c.PageRect.Width(), c.PageRect.Height(), QImage::Format_RGB32);
                    image.fill(Qt::white);
                    QPainter painter(&image);
                    // DrawPage takes the context by reference and changes it, so each drawing
                    // works on a copy and both draws start from the same origin.
                    TPageContext drawn = c;
                    DrawPage(painter, drawn, 1, progress_);
                    return image;
                };
                TPageContext numberOnly = context;
                numberOnly.Title.clear();
                // The page number drawn without a title gives its unconstrained size and position.
                const Box alone = Ink(draw(numberOnly), band);
                ASSERT_FALSE(alone.Empty());
                // The number is the ink at the right up to the first gap of
                // two side gaps, as the layout leaves before it; the gaps
                // between its words are narrower. A title running closer
                // would be taken for part of the number.
                const int least = 2 * g.SideGap - 2 * kInkSlack;
                const QImage page = draw(context);
                const Box all = Ink(page, band);
                int numberLeft = all.right;
                // Walking left from the rightmost ink, each blank column counts toward the gap and
                // each inked column resets it. The number's left edge is the last inked column met
                // before `least` blank columns in a row.
                for (int x = all.right, gap = 0; x >= all.left && gap < least; --x) {
                    if (Ink(page, QRect(x, 0, 1, band.height())).Empty()) {
                        ++gap;
                    } else {
                        gap = 0;
                        numberLeft = x;
                    }
                }
                const Box number =
                    Ink(page, QRect(numberLeft, 0, 1000 - numberLeft, band.height()));
                // The title is looked for only left of that gap, so any ink closer to the number
                // would already have been counted as part of it.
                const Box titleInk = Ink(page, QRect(0, 0, numberLeft - least, band.height()));
                ASSERT_FALSE(titleInk.Empty());
                // Two side gaps between title and number, both inside the page;
                // the number no larger than alone.
                EXPECT_LE(number.right - number.left, alone.right - alone.left + kInkSlack);
                EXPECT_GE(titleInk.left, g.Margin);
                // Against the band's right side, less the last glyph's bearing.
                const int rightSide = g.Margin + g.InnerWidth - g.SideGap;
                EXPECT_LE(number.right, rightSide + kInkSlack);
                // The right edge of the number lies within a few pixels of the band's right side,
                // with or without a title.
                EXPECT_GE(number.right, rightSide - 3 * kInkSlack);
                EXPECT_GE(alone.right, rightSide - 3 * kInkSlack);
                // Its height may not exceed the height it has when drawn alone.
                EXPECT_LE(number.bottom - number.top, alone.bottom - alone.top);
                // The title keeps a good part of the band.
                EXPECT_GE(titleInk.right - titleInk.left, g.InnerWidth / 4);
            }
        }
    }
}

TEST_F(PageRendererTest, BitmapsAndGreyJpegsAreDrawn) {
    struct Case {
        const char* file;
        bool grey;
    };
    // The cases cover a plain BMP, both renamed RLE bitmaps and the grey JPEG.
    for (const Case& c : {Case{"/green.bmp", false}, Case{"/old.rle", false},
                          Case{"/four.dib", false}, Case{"/grey.jpg", true}}) {
        SCOPED_TRACE(c.file);
        const QImage page = Draw(Context({c.file}), 1);
        const Box box = Ink(page, ThumbArea(0));
        ASSERT_FALSE(box.Empty());
        if (c.grey) {
            // The centre of the ink box lies inside the picture, away from any blended edge.
            const QRgb centre = page.pixel((box.left + box.right) / 2, (box.top + box.bottom) / 2);
            EXPECT_TRUE(Near(centre, QColor(100, 100, 100), 6));
        }
    }
}

TEST_F(PageRendererTest, TitleAndPageNumberChangeSidesOnFacingPages) {
    // Two pages of two files each; the title band lies above the heading.
    const QStringList files = {"/x.png", "/x.png", "/x.png", "/x.png"};
    // The band ends 10 pixels above the heading, so the folder heading's ink is not counted.
    const QRect band(0, kInner, kPageW, kHeadingTop - kInner - 10);
    struct Case {
        int page;
        bool facing;
        bool titleLeft;
    };
    for (const Case& c :
         {Case{1, false, true}, Case{2, false, true}, Case{1, true, true}, Case{2, true, false}}) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " facing " << c.facing);
        TPageContext titleOnly = Context(files);
        // "Hb" has an ascender and no descender, so its ink stays within the title font's line.
        titleOnly.Title = QStringLiteral("Hb");
        titleOnly.PrintPageNum = false;
        titleOnly.PrintFacing = c.facing;
        const Box title = Ink(Draw(titleOnly, c.page), band);
        ASSERT_FALSE(title.Empty());
        EXPECT_GE(title.top, kInner + 33);
        // 269 is the title font height and 178 the number font height in this layout.
        EXPECT_LT(title.bottom, kInner + 33 + 269);

        TPageContext numberOnly = titleOnly;
        numberOnly.Title.clear();
        numberOnly.PrintPageNum = true;
        const Box number = Ink(Draw(numberOnly, c.page), band);
        ASSERT_FALSE(number.Empty());
        EXPECT_LT(number.bottom, kInner + 33 + 178);
        if (c.titleLeft) {
            // The 30-pixel allowance covers glyph side bearings. The LE checks keep the ink from
            // passing the right edge by more than the slack.
            EXPECT_NEAR(title.left, kLeftEdge, 30);
            EXPECT_NEAR(number.right, kRightEdge, 30);
            EXPECT_LE(number.right, kRightEdge + kInkSlack);
        } else {
            EXPECT_NEAR(title.right, kRightEdge, 30);
            EXPECT_LE(title.right, kRightEdge + kInkSlack);
            EXPECT_NEAR(number.left, kLeftEdge, 30);
        }
    }
}

TEST_F(PageRendererTest, NoTitleAndNoNumberLeaveTheBandEmptyAndRowsInPlace) {
    TPageContext context = Context({"/wide.jpg"});
    context.PrintPageNum = false;
    const QImage page = Draw(context, 1);
    // With neither title nor number, nothing may be drawn above the heading line.
    EXPECT_TRUE(Ink(page, QRect(0, 0, kPageW, kHeadingTop)).Empty());
    // The rows stay where they are when the title is drawn, so the empty band is not reclaimed.
    EXPECT_NEAR(Ink(page, ThumbArea(0)).top, kRowTop + 28, 1);
}

TEST_F(PageRendererTest, HeadingsShowTheFolderAboveItsFiles) {
    // Root folder "/" in the lower part of the title band; the subfolder
    // starts a new row below half a row of heading.
    TPageContext context = Context({"/green.bmp", "/Sub/Day 1/s.bmp"}, 3, 2);
    context.PrintPageNum = false;
    const QImage page = Draw(context, 1);
    const TPageLayout g = ComputePageLayout(context.PageRect, 3, 2);
    const int x0 = g.Margin, y0 = g.Margin;
    // The root heading sits at HeadingTop(1.0), inside the title band, in a strip one number font
    // height tall.
    const Box root = Ink(page, QRect(0, y0 + g.HeadingTop(1.0), kPageW, g.NumberFontHeight));
    ASSERT_FALSE(root.Empty());
    EXPECT_NEAR(root.left, x0 + g.SideGap, 10);
    EXPECT_LT(root.right - root.left, g.NumberFontHeight);  // a single "/"
    EXPECT_LT(root.bottom, y0 + g.RowHeight);               // inside the title band
    // "/Sub/Day 1/" heads the row at 2.5; its files are in that row.
    const Box sub = Ink(page, QRect(0, y0 + g.HeadingTop(2.5), kPageW, g.NumberFontHeight));
    ASSERT_FALSE(sub.Empty());
    EXPECT_GT(sub.right - sub.left, 3 * g.NumberFontHeight);
    TRect cell = g.ThumbRect(2.5, 0);
    cell.Offset(x0, y0);
    EXPECT_FALSE(Ink(page, QRect(cell.Left, cell.Top, cell.Width(), cell.Height())).Empty());
}

TEST_F(PageRendererTest, LongCaptionsShrinkToTheirColumn) {
    const QString name = QStringLiteral("/a very long file name that cannot fit one column.jpg");
    TPageContext context = Context({name, "/x.png"});
    context.PrintPageNum = false;
    const QImage page = Draw(context, 1);
    // The 57-character name is shrunk to fit inside the column instead of being clipped or
    // spilling into the next one.
    const Box caption = Ink(page, CaptionBand(0));
    ASSERT_FALSE(caption.Empty());
    EXPECT_GE(caption.left, kInner);
    EXPECT_LE(caption.right, kInner + 720);
    // The next caption starts again at the full height.
    const Box next = Ink(page, CaptionBand(1));
    // The short name beside it keeps the full caption height, so the shrink applies to one caption
    // only.
    EXPECT_GT(next.bottom - next.top, caption.bottom - caption.top);
}

TEST_F(PageRendererTest, GaugeRunsFromZeroToHundredAndHides) {
    const QStringList files = {"/x.png", "/x.png", "/x.png", "/x.png", "/x.png"};
    Draw(Context(files, 1, 5), 1);
    // Five files give a leading 0 and then steps of 25 up to 100. The gauge ends hidden, having
    // been hidden exactly once.
    EXPECT_EQ(progress_.gauge, (std::vector<int>{0, 0, 25, 50, 75, 100}));
    EXPECT_FALSE(progress_.gaugeShown);
    EXPECT_EQ(progress_.hides, 1);
    progress_.gauge.clear();
    // The gauge record is cleared, so only this draw's values are compared. A single file jumps
    // straight from 0 to 100.
    Draw(Context({"/x.png"}, 1, 5), 1);
    EXPECT_EQ(progress_.gauge, (std::vector<int>{0, 100}));
}

TEST_F(PageRendererTest, CancelStopsBeforeTheNextFile) {
    // The first pump asks to cancel, so only the first file is drawn. Neither the second thumbnail
    // nor its caption is drawn, and the gauge is still hidden.
    progress_.cancelAfterPumps = 1;
    const QImage page = Draw(Context({"/wide.jpg", "/tall.JPEG"}), 1);
    EXPECT_FALSE(Ink(page, ThumbArea(0)).Empty());
    EXPECT_TRUE(Ink(page, ThumbArea(1)).Empty());
    EXPECT_TRUE(Ink(page, CaptionBand(1)).Empty());
    EXPECT_FALSE(progress_.gaugeShown);
}

TEST_F(PageRendererTest, OriginGrowsByTheMargin) {
    TPageContext context = Context({"/x.png"});
    context.OriginX = 7;
    context.OriginY = 9;
    // The image is enlarged by the origin, so the drawing still fits inside it.
    QImage image(kPageW + 7, kPageH + 9, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawPage(painter, context, 1, progress_);
    // DrawPage leaves the inner area's corner in the context's origin: the given origin plus the
    // 59 margin.
    EXPECT_EQ(context.OriginX, 7 + kInner);
    EXPECT_EQ(context.OriginY, 9 + kInner);
}

TEST_F(PageRendererTest, PagesWithoutAreaOrOutsideTheArchiveAreSafe) {
    TPageContext empty = Context({"/wide.jpg"});
    for (const TRect rect : {TRect{0, 0, 0, 0}, TRect{0, 0, 100, 0}, TRect{0, 0, 2, 3}}) {
        empty.PageRect = rect;
        // The origin is reset because the earlier draw grew it by the margin.
        empty.OriginX = empty.OriginY = 0;
        const QImage page = Draw(empty, 1);
        // Nothing outside the page (a 2 x 3 page holds a 1-pixel thumbnail).
        EXPECT_TRUE(Ink(page, QRect(0, 3, kPageW, kPageH - 3)).Empty());
        EXPECT_TRUE(Ink(page, QRect(2, 0, kPageW - 2, 3)).Empty());
    }
    TPageContext context = Context({"/wide.jpg"});
    // The one-file archive has a single page, so pages 0, 2 and 70000 are outside it and must draw
    // no thumbnail.
    for (int page : {0, 2, 70000}) {
        context.OriginX = context.OriginY = 0;
        const QImage image = Draw(context, page);
        EXPECT_TRUE(Ink(image, ThumbArea(0)).Empty()) << page;
    }
}

TEST_F(PageRendererTest, PageNumbersPastSixteenBits) {
    QStringList files;
    // Missing files make every cell a placeholder, so no picture has to be decoded.
    for (int i = 0; i < 65540; ++i) {
        files << QStringLiteral("/gone.jpg");
    }
    TPageContext context = Context(files, 1, 1);
    ASSERT_EQ(context.Pagination.PageCount, 65540);
    const QImage page = Draw(context, 65537);
    // The title band shows the page number, and the caption row shows the placeholder's caption.
    EXPECT_FALSE(Ink(page, QRect(0, kInner, kPageW, 200)).Empty());
    EXPECT_FALSE(Ink(page, QRect(0, kCaptionTop, kPageW, 89)).Empty());
}

TEST(CanvasText, HeightsAreLineHeightsOnTheDevice) {
    QImage image(100, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    TCanvasText text(painter, QStringLiteral("Tahoma"));
    for (int height : {1, 2, 6, 12, 20, 89, 178, 269}) {
        SCOPED_TRACE(height);
        // SetHeight picks the largest pixel size whose line height on this device still fits. The
        // line is at most `height` and one less at the least, and one pixel size more would exceed
        // it. Heights under 6 are only set, not checked.
        text.SetHeight(height);
        const QFont font = painter.font();
        const int actual = QFontMetrics(font, &image).height();
        if (height >= 6) {
            EXPECT_LE(actual, height);
            EXPECT_GE(actual, height - 1);
            QFont bigger(font);
            bigger.setPixelSize(font.pixelSize() + 1);
            EXPECT_GT(QFontMetrics(bigger, &image).height(), height);
        }
    }
}

// A canvas as fine as a PDF file's (1200 pixels an inch) with the
// thumbnails' bitmaps at fewer pixels: the pictures are drawn as they are at
// the canvas's own resolution, fitted and centred, not cropped.
TEST_F(PageRendererTest, ThumbnailsAtAChosenResolutionSitWhereTheyAlwaysDo) {
    const auto drawAt = [this](int dpi) {
        QImage image(kPageW, kPageH, QImage::Format_RGB32);
        // 47244 dots a metre are 1200 an inch.
        image.setDotsPerMeterX(47244);  // 1200 an inch
        image.setDotsPerMeterY(47244);
        image.fill(Qt::white);
        TPageContext context = Context({"/wide.jpg", "/tall.JPEG"});
        context.ThumbnailDpi = dpi;
        QPainter painter(&image);
        DrawPage(painter, context, 1, progress_);
        return image;
    };
    // A ThumbnailDpi of 0 draws the pictures at the canvas's own resolution, and that drawing is
    // the reference the other resolutions are measured against.
    const QImage own = drawAt(0);
    for (const int dpi : {72, 300, 600, 1200}) {
        SCOPED_TRACE(dpi);
        const QImage page = drawAt(dpi);
        for (const int column : {0, 1}) {
            const Box expected = Ink(own, ThumbArea(column));
            const Box ink = Ink(page, ThumbArea(column));
            // Coarser bitmaps blur the edges by a pixel of theirs.
            const int slack = 2 + 1200 / dpi;
            EXPECT_NEAR(ink.left, expected.left, slack) << column;
            EXPECT_NEAR(ink.right, expected.right, slack) << column;
            EXPECT_NEAR(ink.top, expected.top, slack) << column;
            EXPECT_NEAR(ink.bottom, expected.bottom, slack) << column;
        }
        EXPECT_TRUE(Near(page.pixel(440, kRowTop + 200), QColor(220, 0, 0)));
        EXPECT_TRUE(Near(page.pixel(kLeftEdge + 720 + 270, kRowTop + 200), QColor(0, 0, 220)));
    }
}

// Where each heading and thumbnail area went is told, in the canvas's
// coordinates, and their ink lies there.
TEST_F(PageRendererTest, TellsWhereHeadingsAndThumbnailsWent) {
    const QStringList files = {"/wide.jpg", "/green.bmp", "/grey.jpg", "/Sub/Day 1/s.bmp"};
    // Four rows and two columns leave room for both folders on page 1.
    TPageContext context = Context(files, 4, 2);
    std::vector<std::pair<QString, QRect>> headings;
    std::vector<std::pair<QString, QRect>> thumbnails;
    context.OnHeadingDrawn = [&](const QString& folder, const QRect& where) {
        headings.emplace_back(folder, where);
    };
    context.OnThumbnailDrawn = [&](const QString& path, const QRect& where) {
        thumbnails.emplace_back(path, where);
    };
    const QImage page = Draw(context, 1);
    const TPageLayout g = ComputePageLayout(context.PageRect, 4, 2);
    ASSERT_EQ(headings.size(), 2u);
    EXPECT_EQ(headings[0].first, QStringLiteral("/"));
    EXPECT_EQ(headings[1].first, QStringLiteral("/Sub/Day 1/"));
    // The root's files fill rows 1 and 2; the subfolder's heading is half a
    // row further down.
    const double rows[] = {1.0, 1.0, 2.0, 3.5};
    const int columns[] = {0, 1, 0, 0};
    ASSERT_EQ(thumbnails.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(files[int(i)].toStdString());
        // Paths are reported as the root folder joined to the entry.
        EXPECT_EQ(thumbnails[i].first, folder_->path() + files[int(i)]);
        TRect area = g.ThumbRect(rows[i], columns[i]);
        area.Offset(g.Margin, g.Margin);
        EXPECT_EQ(thumbnails[i].second, QRect(area.Left, area.Top, area.Width(), area.Height()));
        // The search box is grown by 8 pixels, so ink straying outside the reported rectangle
        // would be caught.
        const Box ink = Ink(page, thumbnails[i].second.adjusted(-8, -8, 8, 8));
        ASSERT_FALSE(ink.Empty());
        EXPECT_GE(ink.left, thumbnails[i].second.left());
        EXPECT_LE(ink.right, thumbnails[i].second.right());
    }
    const double headingRows[] = {1.0, 3.5};
    for (std::size_t i = 0; i < 2; ++i) {
        const QRect where = headings[i].second;
        SCOPED_TRACE(headings[i].first.toStdString());
        EXPECT_EQ(where.left(), g.Margin + g.HeadingLeft());
        // The reported heading rectangles are in image coordinates: the margin plus the layout's
        // heading position.
        EXPECT_EQ(where.top(), g.Margin + g.HeadingTop(headingRows[i]));
        const Box ink = Ink(page, where.adjusted(-10, -10, 10, 10));
        ASSERT_FALSE(ink.Empty());
        EXPECT_GE(ink.left, where.left() - kInkSlack);
        EXPECT_LE(ink.right, where.right() + kInkSlack);
        EXPECT_GE(ink.top, where.top());
        EXPECT_LE(ink.bottom, where.bottom());
    }
}

}  // namespace
}  // namespace corvala
