#include "app/sheet/PageLayout.h"

#include <gtest/gtest.h>

#include <random>

#include "app/sheet/Pagination.h"
#include "app/sheet/PreviewGeometry.h"

namespace corvala {
namespace {

struct GeometryCase {
    TRect page;
    int rows, columns;
    TPageLayout expected;
};

TEST(PageLayout, GeometryOfWorkedPages) {
    // Margin, InnerWidth, InnerHeight, RowHeight, ColumnWidth, TopGap, SideGap,
    // TitleFontHeight, CaptionFontHeight, NumberFontHeight, ThumbHeight,
    // ThumbWidth, ThumbDivisor.
    const GeometryCase cases[] = {
        {{0, 0, 4800, 6400}, 10, 6, {240, 4320, 5920, 538, 720, 33, 90, 269, 89, 178, 416, 540, 2}},
        {{0, 0, 6400, 4800},
         10,
         6,
         {240, 5920, 4320, 392, 986, 24, 123, 196, 65, 130, 303, 740, 2}},
        {{128, 0, 486, 478}, 10, 6, {17, 324, 444, 40, 54, 2, 6, 20, 6, 12, 32, 42, 1}},
        // Square pages take the height; divisor 2 only for thumbnails wider than 200.
        {{0, 0, 1000, 1000}, 1, 3, {50, 900, 900, 450, 300, 28, 37, 225, 75, 150, 347, 226, 2}},
        {{0, 0, 1000, 1000}, 1, 4, {50, 900, 900, 450, 225, 28, 28, 225, 75, 150, 347, 169, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page.Width() << " x " << c.page.Height());
        const TPageLayout g = ComputePageLayout(c.page, c.rows, c.columns);
        const TPageLayout& e = c.expected;
        EXPECT_EQ(g.Margin, e.Margin);
        EXPECT_EQ(g.InnerWidth, e.InnerWidth);
        EXPECT_EQ(g.InnerHeight, e.InnerHeight);
        EXPECT_EQ(g.RowHeight, e.RowHeight);
        EXPECT_EQ(g.ColumnWidth, e.ColumnWidth);
        EXPECT_EQ(g.TopGap, e.TopGap);
        EXPECT_EQ(g.SideGap, e.SideGap);
        EXPECT_EQ(g.TitleFontHeight, e.TitleFontHeight);
        EXPECT_EQ(g.CaptionFontHeight, e.CaptionFontHeight);
        EXPECT_EQ(g.NumberFontHeight, e.NumberFontHeight);
        EXPECT_EQ(g.ThumbHeight, e.ThumbHeight);
        EXPECT_EQ(g.ThumbWidth, e.ThumbWidth);
        EXPECT_EQ(g.ThumbDivisor, e.ThumbDivisor);
        EXPECT_TRUE(g.Drawable());
    }
}

TEST(PageLayout, PositionsOnAPrinterPage) {
    const TPageLayout g = ComputePageLayout({0, 0, 4800, 6400}, 10, 6);
    EXPECT_EQ(g.RowTop(1.0), 571);
    EXPECT_EQ(g.HeadingTop(1.0), 360);  // the heading at the top of the page
    EXPECT_EQ(g.RowTop(10.0), 5413);
    EXPECT_EQ(g.RowTop(1.5), 807 + 33);  // half rows are floored: 538 * 1.5 = 807
    EXPECT_EQ(g.RowTop(2.5), 1345 + 33);
    // The caption's line ends at the bottom of the row band.
    EXPECT_EQ(g.CaptionTop(1.0) + g.CaptionFontHeight, 2 * 538);
    EXPECT_EQ(g.ThumbRect(1.0, 2), (TRect{1440 + 90, 571, 1440 + 90 + 540, 571 + 416}));
    EXPECT_EQ(g.CaptionLeft(2, 100), 1440 + 310);
    EXPECT_EQ(g.HeadingLeft(), 90);
}

TEST(PageLayout, TitleAndPageNumberSides) {
    const TPageLayout g = ComputePageLayout({0, 0, 4800, 6400}, 10, 6);
    struct Case {
        int page;
        bool facing;
        std::int32_t titleLeft, numberLeft;
    };
    // Title 1000 wide, page number 500 wide.
    const Case cases[] = {
        {1, false, 90, 4320 - 500 - 90}, {2, false, 90, 4320 - 500 - 90},
        {2, true, 4320 - 90 - 1000, 90}, {3, true, 90, 4320 - 500 - 90},
        {4, true, 4320 - 90 - 1000, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " facing " << c.facing);
        EXPECT_EQ(g.TitleLeft(c.page, c.facing, 1000), c.titleLeft);
        EXPECT_EQ(g.PageNumberLeft(c.page, c.facing, 500), c.numberLeft);
        EXPECT_EQ(g.TitleTop(), 33);
    }
}

TEST(PageLayout, PagesWithoutAreaHaveNothingToDraw) {
    for (const TRect page :
         {TRect{0, 0, 0, 0}, TRect{0, 0, 500, 0}, TRect{0, 0, 0, 500}, TRect{10, 10, 5, 5}}) {
        const TPageLayout g = ComputePageLayout(page, 10, 6);
        EXPECT_FALSE(g.Drawable());
        EXPECT_EQ(g.Margin, 0);
        EXPECT_EQ(FitThumbnail(g, 100, 100), TRect{});
    }
    // A sliver of a page still computes without dividing by zero.
    const TPageLayout tiny = ComputePageLayout({0, 0, 3, 2}, 30, 30);
    EXPECT_EQ(tiny.RowHeight, 0);
    EXPECT_EQ(tiny.ThumbHeight, 0);
    EXPECT_EQ(FitThumbnail(tiny, 100, 100), TRect{});
}

TEST(PageLayout, RowsAndColumnsOutsideTheirRangeAreClamped) {
    const TPageLayout zero = ComputePageLayout({0, 0, 4800, 6400}, 0, -3);
    const TPageLayout one = ComputePageLayout({0, 0, 4800, 6400}, 1, 1);
    EXPECT_EQ(zero.RowHeight, one.RowHeight);
    EXPECT_EQ(zero.ColumnWidth, one.ColumnWidth);
    const TPageLayout big = ComputePageLayout({0, 0, 4800, 6400}, 1000, 1000);
    EXPECT_EQ(big.RowHeight, 5920 / 31);
    EXPECT_EQ(big.ColumnWidth, 4320 / 30);
}

TEST(PageLayout, FitKeepsProportionsInTheThumbnailBitmap) {
    const TPageLayout g = ComputePageLayout({0, 0, 4800, 6400}, 10, 6);  // 540 x 416, divisor 2
    struct Case {
        std::int32_t w, h;
        TRect expected;
    };
    const Case cases[] = {
        {3000, 2000, {0, 14, 270, 194}},
        {1000, 2000, {83, 0, 187, 208}},
        {540, 416, {0, 0, 270, 208}},
        {1, 1, {31, 0, 239, 208}},
        {100000, 1, {0, 104, 270, 104}},
        // 32-bit products would overflow here; the fit stays right.
        {8000000, 7999999, {31, 0, 239, 208}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(FitThumbnail(g, c.w, c.h), c.expected);
    }
    EXPECT_EQ(FitThumbnail(g, 0, 100), TRect{});
    EXPECT_EQ(FitThumbnail(g, 100, 0), TRect{});
}

TEST(PageLayout, EntryFolderAndName) {
    EXPECT_EQ(EntryFolder("/a.jpg"), "/");
    EXPECT_EQ(EntryName("/a.jpg"), "a.jpg");
    EXPECT_EQ(EntryFolder("/Trip/Day 1/b.png"), "/Trip/Day 1/");
    EXPECT_EQ(EntryName("/Trip/Day 1/b.png"), "b.png");
}

QStringList Files(std::initializer_list<std::pair<const char*, int>> folders) {
    QStringList list;
    for (const auto& [folder, count] : folders) {
        for (int i = 0; i < count; ++i) {
            list << QString("%1f%2.jpg").arg(folder).arg(i);
        }
    }
    return list;
}

struct PaginationCase {
    const char* what;
    QStringList files;
    int rows, columns;
    std::vector<std::int32_t> ends;
};

TEST(Pagination, Table) {
    const PaginationCase cases[] = {
        {"empty", {}, 10, 6, {}},
        {"59 files", Files({{"/", 59}}), 10, 6, {58}},
        {"60 files", Files({{"/", 60}}), 10, 6, {59}},
        {"61 files", Files({{"/", 61}}), 10, 6, {59, 60}},
        {"one cell per page", Files({{"/", 4}}), 1, 1, {0, 1, 2, 3}},
        {"one cell per page, folders", Files({{"/", 2}, {"/a/", 2}}), 1, 1, {0, 1, 2, 3}},
        {"6 then 10", Files({{"/", 6}, {"/b/", 10}}), 3, 2, {5, 9, 15}},
        {"5 then 2", Files({{"/", 5}, {"/b/", 2}}), 3, 2, {4, 6}},
        // Rows 1 to 3 hold 6 files; a folder continuing on page 2 gets no
        // heading in pagination, so page 2 holds 6 more.
        {"continuing folder", Files({{"/", 13}}), 3, 2, {5, 11, 12}},
        {"many folders", Files({{"/a/", 1}, {"/b/", 1}, {"/c/", 1}, {"/d/", 1}}), 3, 6, {1, 3}},
        // The second folder's heading would put its row at the last row's
        // lower half as the page is drawn: it starts page 2 instead.
        {"heading at the last row", Files({{"/", 4}, {"/b/", 2}}), 3, 2, {3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TPagination p = Paginate(c.files, c.rows, c.columns);
        EXPECT_EQ(p.PageCount, std::int32_t(c.ends.size()));
        ASSERT_GE(p.PageEnds.size(), 1u);
        if (!c.ends.empty()) {
            EXPECT_EQ(p.PageEnds, c.ends);
        }
    }
}

// Every row that the drawing of a page places lies within the page's rows,
// and no page is empty, whatever the folders look like.
TEST(Pagination, EveryDrawnRowFitsItsPage) {
    std::mt19937 random(20261213);
    for (int trial = 0; trial < 2000; ++trial) {
        const int rows = 1 + int(random() % 6);
        const int columns = 1 + int(random() % 4);
        QStringList files;
        const int folders = 1 + int(random() % 6);
        for (int f = 0; f < folders; ++f) {
            const int count = 1 + int(random() % 9);
            for (int i = 0; i < count; ++i) {
                files << QString("/d%1/f%2.jpg").arg(f).arg(i);
            }
        }
        SCOPED_TRACE(::testing::Message() << "trial " << trial << ", " << rows << " x " << columns);
        const TPagination p = Paginate(files, rows, columns);
        for (std::int32_t page = 1; page <= p.PageCount; ++page) {
            std::int32_t first = 0, last = 0;
            ASSERT_TRUE(p.PageFiles(page, first, last)) << "page " << page << " is empty";
            TRowCursor cursor(0.5, columns);
            for (std::int32_t t = first; t <= last; ++t) {
                cursor.EnterFolder(EntryFolder(files[t]));
                ASSERT_LE(cursor.RowPosition(), rows) << "page " << page << ", file " << t;
                cursor.AdvanceColumn();
            }
        }
        EXPECT_EQ(p.PageEnds[std::size_t(p.PageCount - 1)], files.size() - 1);
    }
}

struct FolderPagingCase {
    const char* what;
    QStringList files;
    int rows, columns;
    TFolderBreaks breaks;
    std::vector<std::int32_t> ends;
    // Per page, whether its top heading carries the previous page's folder.
    std::vector<bool> continued;
};

TEST(Pagination, FolderBreaksAndContinuedHeadings) {
    using enum TFolderBreaks;
    const FolderPagingCase cases[] = {
        // A folder carried over keeps the page's top heading (half a row,
        // as every page has) and still fills the page's rows below it.
        {"carried over", Files({{"/", 13}}), 3, 2, fbWhereFull, {5, 11, 12}, {false, true, true}},
        {"carried over, folder pages",
         Files({{"/", 13}}),
         3,
         2,
         fbFolderPage,
         {5, 11, 12},
         {false, true, true}},
        {"two folders share a page",
         Files({{"/a/", 2}, {"/b/", 2}}),
         3,
         2,
         fbWhereFull,
         {3},
         {false}},
        {"each folder its page",
         Files({{"/a/", 2}, {"/b/", 2}}),
         3,
         2,
         fbFolderPage,
         {1, 3},
         {false, false}},
        {"many small folders",
         Files({{"/a/", 1}, {"/b/", 1}, {"/c/", 1}, {"/d/", 1}}),
         3,
         6,
         fbFolderPage,
         {0, 1, 2, 3},
         {false, false, false, false}},
        // A folder that fills its page exactly: the next folder needs no
        // break of its own, and its first page holds all three rows.
        {"folder fills its page",
         Files({{"/a/", 6}, {"/b/", 6}}),
         3,
         2,
         fbFolderPage,
         {5, 11},
         {false, false}},
        // Without folder pages the second folder's page counts the heading
        // twice and holds two rows (the long-standing rule).
        {"folder fills its page, shared",
         Files({{"/a/", 6}, {"/b/", 6}}),
         3,
         2,
         fbWhereFull,
         {5, 9, 11},
         {false, false, true}},
        {"overflowing folder then a new one",
         Files({{"/a/", 7}, {"/b/", 1}}),
         3,
         2,
         fbFolderPage,
         {5, 6, 7},
         {false, true, false}},
        // Folders without pictures never reach the file list: no blank page.
        {"empty folder between",
         Files({{"/a/", 2}, {"/empty/", 0}, {"/c/", 2}}),
         3,
         2,
         fbFolderPage,
         {1, 3},
         {false, false}},
        {"1x1, one folder", Files({{"/", 3}}), 1, 1, fbWhereFull, {0, 1, 2}, {false, true, true}},
        {"1x1, folder pages",
         Files({{"/a/", 2}, {"/b/", 1}}),
         1,
         1,
         fbFolderPage,
         {0, 1, 2},
         {false, true, false}},
        {"1x3, folder pages",
         Files({{"/a/", 4}, {"/b/", 2}}),
         1,
         3,
         fbFolderPage,
         {2, 3, 5},
         {false, true, false}},
        {"empty archive", {}, 3, 2, fbFolderPage, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TPagination p = Paginate(c.files, c.rows, c.columns, c.breaks);
        ASSERT_EQ(p.PageCount, std::int32_t(c.ends.size()));
        if (!c.ends.empty()) {
            EXPECT_EQ(p.PageEnds, c.ends);
        }
        for (std::int32_t page = 1; page <= p.PageCount; ++page) {
            EXPECT_EQ(PageContinuesFolder(p, c.files, page), c.continued[std::size_t(page - 1)])
                << "page " << page;
        }
        EXPECT_FALSE(PageContinuesFolder(p, c.files, p.PageCount + 1));
        EXPECT_FALSE(PageContinuesFolder(p, c.files, 0));
    }
    EXPECT_EQ(ContinuedHeading(QStringLiteral("/Trip/Day 1/")),
              QStringLiteral("/Trip/Day 1/ (continued)"));
}

// With a page for each folder, every drawn row fits, no page is empty and
// no page holds two folders.
TEST(Pagination, FolderPagesFitAndNeverMixFolders) {
    std::mt19937 random(20260425);
    for (int trial = 0; trial < 2000; ++trial) {
        const int rows = 1 + int(random() % 6);
        const int columns = 1 + int(random() % 4);
        QStringList files;
        const int folders = 1 + int(random() % 6);
        for (int f = 0; f < folders; ++f) {
            const int count = 1 + int(random() % 12);
            for (int i = 0; i < count; ++i) {
                files << QString("/d%1/f%2.jpg").arg(f).arg(i);
            }
        }
        SCOPED_TRACE(::testing::Message() << "trial " << trial << ", " << rows << " x " << columns);
        const TPagination p = Paginate(files, rows, columns, TFolderBreaks::fbFolderPage);
        for (std::int32_t page = 1; page <= p.PageCount; ++page) {
            std::int32_t first = 0, last = 0;
            ASSERT_TRUE(p.PageFiles(page, first, last)) << "page " << page << " is empty";
            EXPECT_EQ(EntryFolder(files[first]), EntryFolder(files[last])) << "page " << page;
            TRowCursor cursor(0.5, columns);
            for (std::int32_t t = first; t <= last; ++t) {
                cursor.EnterFolder(EntryFolder(files[t]));
                ASSERT_LE(cursor.RowPosition(), rows) << "page " << page << ", file " << t;
                cursor.AdvanceColumn();
            }
            // A folder's page is only cut short by the folder's end.
            if (page < p.PageCount && EntryFolder(files[last]) == EntryFolder(files[last + 1])) {
                EXPECT_EQ(last - first + 1, rows * columns) << "page " << page;
            }
        }
        EXPECT_EQ(p.PageEnds[std::size_t(p.PageCount - 1)], files.size() - 1);
    }
}

TEST(Pagination, PageFileRanges) {
    const TPagination p = Paginate(Files({{"/", 6}, {"/b/", 10}}), 3, 2);
    std::int32_t first = -1, last = -1;
    ASSERT_TRUE(p.PageFiles(1, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 5);
    ASSERT_TRUE(p.PageFiles(3, first, last));
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 15);
    EXPECT_FALSE(p.PageFiles(0, first, last));
    EXPECT_FALSE(p.PageFiles(4, first, last));
    EXPECT_FALSE(TPagination{}.PageFiles(1, first, last));
}

TEST(Pagination, ArchivesPastSixteenBitPageNumbers) {
    // One file per page: more pages than a 16-bit page number can count.
    QStringList files;
    for (int i = 0; i < 70000; ++i) {
        files << QStringLiteral("/x.jpg");
    }
    const TPagination p = Paginate(files, 1, 1);
    EXPECT_EQ(p.PageCount, 70000);
    std::int32_t first = 0, last = 0;
    ASSERT_TRUE(p.PageFiles(65537, first, last));
    EXPECT_EQ(first, 65536);
    EXPECT_EQ(last, 65536);
}

struct PreviewCase {
    std::int32_t pw, ph, printerW, printerH;
    std::int32_t width, height;
    TRect pageRect;
};

TEST(PreviewGeometry, PageFitsTheControl) {
    const PreviewCase cases[] = {
        {614, 478, 4800, 6400, 358, 478, {128, 0, 486, 478}},
        {614, 478, 6400, 4800, 614, 460, {0, 9, 614, 469}},
        {400, 300, 4000, 3000, 400, 300, {0, 0, 400, 300}},
        // 64-bit products: 9921 x 300000 passes 2^31.
        {300000, 300000, 9921, 14031, 212123, 300000, {43938, 0, 256062, 300000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pw << " x " << c.ph);
        const TPreviewPlacement p = PlacePreviewPage(c.pw, c.ph, c.printerW, c.printerH);
        EXPECT_EQ(p.PreviewPageWidth, c.width);
        EXPECT_EQ(p.PreviewPageHeight, c.height);
        EXPECT_EQ(p.PageRect, c.pageRect);
        EXPECT_EQ(p.OriginX, c.pageRect.Left);
        EXPECT_EQ(p.OriginY, c.pageRect.Top);
    }
}

TEST(PreviewGeometry, NoAreaGivesAnEmptyPage) {
    for (const auto& [pw, ph, w, h] :
         {std::tuple{0, 478, 4800, 6400}, std::tuple{614, 0, 4800, 6400},
          std::tuple{614, 478, 0, 6400}, std::tuple{614, 478, 4800, 0}}) {
        const TPreviewPlacement p = PlacePreviewPage(pw, ph, w, h);
        EXPECT_EQ(p.PageRect.Width() * p.PageRect.Height(), 0);
        EXPECT_FALSE(ComputePageLayout(p.PageRect, 10, 6).Drawable());
    }
}

}  // namespace
}  // namespace corvala

namespace corvala {
namespace {

TEST(CaptionBand, LineHeights) {
    const struct {
        std::int32_t rowHeight, topGap, captionFontHeight;
        int lines;
        std::int32_t readable, expected;
    } cases[] = {
        // A4 at 600 dpi, 10 x 6: one line keeps the caption height; two
        // still fit in two fifths of the row; more share them.
        {538, 33, 89, 0, 60, 89},
        {538, 33, 89, 1, 60, 89},
        {538, 33, 89, 2, 60, 89},
        {538, 33, 89, 3, 60, 71},
        // Six lines would be 35 pixels: the readable 60 (6 points) instead.
        {538, 33, 89, 6, 60, 60},
        {538, 33, 89, 6, 0, 35},
        // Where the floor would leave the picture less than a quarter of the
        // row, the lines get lower.
        {100, 6, 16, 6, 15, 11},
        // A small screen page: the layout's own caption height is the floor.
        {40, 2, 6, 2, 8, 6},
        {40, 2, 6, 6, 8, 4},
        // Nothing to share.
        {0, 0, 0, 3, 60, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            CaptionLineHeight(c.rowHeight, c.topGap, c.captionFontHeight, c.lines, c.readable),
            c.expected)
            << c.rowHeight << " / " << c.lines << " lines";
    }
}

TEST(CaptionBand, MoreLinesShrinkTheThumbnailNotTheGrid) {
    const TPageLayout one = ComputePageLayout({0, 0, 4800, 6400}, 10, 6);
    EXPECT_EQ(one.CaptionLines, 1);
    EXPECT_EQ(one.CaptionLineHeight, one.CaptionFontHeight);
    EXPECT_EQ(one.ThumbHeight, 416);
    for (int lines = 0; lines <= kMaxCaptionLines; ++lines) {
        SCOPED_TRACE(lines);
        const TPageLayout g = ComputePageLayout({0, 0, 4800, 6400}, 10, 6, lines, 60);
        EXPECT_EQ(g.RowHeight, one.RowHeight);
        EXPECT_EQ(g.ColumnWidth, one.ColumnWidth);
        EXPECT_EQ(g.ThumbWidth, one.ThumbWidth);
        EXPECT_EQ(g.HeadingTop(1.5), one.HeadingTop(1.5));
        EXPECT_EQ(g.ThumbHeight, g.RowHeight - lines * g.CaptionLineHeight - g.TopGap);
        // The last line ends at the bottom of the row band.
        if (lines > 0) {
            EXPECT_EQ(g.CaptionTop(1.0, lines - 1) + g.CaptionLineHeight, 2 * g.RowHeight);
        }
        EXPECT_GE(g.ThumbHeight, g.RowHeight / 4);
    }
    EXPECT_EQ(ComputePageLayout({0, 0, 4800, 6400}, 10, 6, 99, 60).CaptionLines, kMaxCaptionLines);
}

}  // namespace
}  // namespace corvala
