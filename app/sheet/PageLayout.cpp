/*
 * Derives a page grid from the page rectangle. ComputePageLayout gives one row height to the title
 * band and the rest to the rows, splits the width into columns, and sizes the gaps, fonts, caption
 * lines and thumbnails from the row and column sizes. TPageLayout's methods turn a row position,
 * which may be fractional, and a column into coordinates from the inner origin. TRowCursor
 * advances that row position file by file and adds half a row for each folder heading.
 * FitThumbnail centres an image in the thumbnail bitmap, and EntryFolder and EntryName split
 * archive paths.
 */
#include "app/sheet/PageLayout.h"

#include <algorithm>
#include <cmath>

namespace corvala {

int ClampGridCells(int value) {
    return std::clamp(value, kMinGridCells, kMaxGridCells);
}

std::int32_t CaptionLineHeight(std::int32_t rowHeight, std::int32_t topGap,
                               std::int32_t captionFontHeight, int lines,
                               std::int32_t readableLineHeight) {
    if (lines <= 1) {
        return captionFontHeight;
    }
    // Rows of 500, top gap 31, caption height 83, 3 lines and readable height 30: 500*2/5/3 is 66,
    // the floor min(83, 30) does not raise it, room is 500-31-125 = 344 and 344/3 is 114, so each
    // line is 66.
    std::int32_t line = std::min(captionFontHeight, rowHeight * 2 / 5 / lines);
    line = std::max(line, std::min(captionFontHeight, readableLineHeight));
    // A quarter of the row is kept for the picture even against the readable floor: room / lines
    // caps the line height last.
    const std::int32_t room = std::max(0, rowHeight - topGap - rowHeight / 4);
    return std::min(line, room / lines);
}

TPageLayout ComputePageLayout(const TRect& pageRect, int rows, int columns, int captionLines,
                              std::int32_t readableLineHeight) {
    rows = ClampGridCells(rows);
    columns = ClampGridCells(columns);
    const std::int32_t w = pageRect.Width();
    const std::int32_t h = pageRect.Height();
    TPageLayout g;
    if (w <= 0 || h <= 0) {
        return g;
    }
    // One twentieth of the shorter side.
    g.Margin = (double(w) / double(h) >= 1.0) ? h / 20 : w / 20;
    g.InnerWidth = w - 2 * g.Margin;
    g.InnerHeight = h - 2 * g.Margin;
    // rows + 1 leaves the first row height for the title band. For an 800 x 1000 page with 4 rows
    // and 3 columns, the inner area is 720 x 920, RowHeight is 184 and ColumnWidth is 240, giving
    // gaps of 11 and 30 and font heights of 92, 30 and 60.
    g.RowHeight = g.InnerHeight / (rows + 1);
    g.ColumnWidth = g.InnerWidth / columns;
    g.TopGap = g.RowHeight / 16;
    g.SideGap = g.ColumnWidth / 8;
    g.TitleFontHeight = g.RowHeight / 2;
    g.CaptionFontHeight = g.TitleFontHeight / 3;
    g.NumberFontHeight = g.CaptionFontHeight * 2;
    g.CaptionLines = std::clamp(captionLines, 0, kMaxCaptionLines);
    g.CaptionLineHeight = CaptionLineHeight(g.RowHeight, g.TopGap, g.CaptionFontHeight,
                                            g.CaptionLines, readableLineHeight);
    g.ThumbHeight = g.RowHeight - g.CaptionLines * g.CaptionLineHeight - g.TopGap;
    g.ThumbWidth = g.ColumnWidth - 2 * g.SideGap;
    // Thumbnails wider than 200 pixels go into a bitmap of half the size; FitThumbnail and the
    // bitmap size divide by this.
    g.ThumbDivisor = g.ThumbWidth > 200 ? 2 : 1;
    return g;
}

std::int32_t TPageLayout::RowTop(double rowPosition) const {
    // floor puts half-row positions on whole pixels: position 1.5 with RowHeight 184 gives 276 +
    // TopGap.
    return std::int32_t(std::floor(rowPosition * RowHeight)) + TopGap;
}

TRect TPageLayout::ThumbRect(double rowPosition, int column) const {
    const std::int32_t left = CellLeft(column) + SideGap;
    const std::int32_t top = RowTop(rowPosition);
    return {left, top, left + ThumbWidth, top + ThumbHeight};
}

std::int32_t TPageLayout::CaptionLeft(int column, std::int32_t textWidth) const {
    return CellLeft(column) + (ColumnWidth - textWidth) / 2;
}

std::int32_t TPageLayout::HeadingTop(double rowPosition) const {
    // Where it was with a caption of one line, however many there are.
    return std::int32_t(std::floor((rowPosition - 1) * RowHeight)) + RowHeight -
           2 * CaptionFontHeight;
}

namespace {

bool SidesSwapped(std::int64_t page, bool facing) {
    // Only even pages swap sides, and only with facing pages; page 1 keeps the title on the left.
    return facing && page % 2 == 0;
}

}  // namespace

std::int32_t TPageLayout::TitleLeft(std::int64_t page, bool facing, std::int32_t textWidth) const {
    return SidesSwapped(page, facing) ? InnerWidth - SideGap - textWidth : SideGap;
}

std::int32_t TPageLayout::TitleMaxWidth(std::int32_t numberWidth) const {
    // A gap of two side gaps between title and number.
    const std::int32_t room = InnerWidth - 2 * SideGap;
    // With InnerWidth 720, SideGap 30 and a number 150 wide: 660 - 150 - 60 leaves 450 for the
    // title.
    return std::max<std::int32_t>(0, numberWidth > 0 ? room - numberWidth - 2 * SideGap : room);
}

std::int32_t TPageLayout::PageNumberLeft(std::int64_t page, bool facing,
                                         std::int32_t textWidth) const {
    return SidesSwapped(page, facing) ? SideGap : InnerWidth - textWidth - SideGap;
}

TRect FitThumbnail(const TPageLayout& layout, std::int32_t width, std::int32_t height) {
    const std::int32_t divisor = layout.ThumbDivisor;
    const std::int32_t bw = layout.ThumbWidth / divisor;
    const std::int32_t bh = layout.ThumbHeight / divisor;
    if (width <= 0 || height <= 0 || bw <= 0 || bh <= 0) {
        return {};
    }
    // Products in 64 bits: a large image times a printer-sized area passes
    // 2^31; the results are the same wherever 32 bits suffice.
    std::int64_t fittedWidth;
    std::int64_t fittedHeight;
    // The side that limits the fit is found by comparing proportions. With a 400 x 300 area,
    // divisor 2 and a 3000 x 2000 image, 1.33 < 1.5, so the width limits: 200 wide,
    // 400*2000/3000/2 = 133 high, top (150-133)/2 = 8, giving {0, 8, 200, 142}.
    if (double(layout.ThumbWidth) / double(layout.ThumbHeight) >= double(width) / double(height)) {
        fittedHeight = bh;
        fittedWidth = std::int64_t(layout.ThumbHeight) * width / height / divisor;
    } else {
        fittedWidth = bw;
        fittedHeight = std::int64_t(layout.ThumbWidth) * height / width / divisor;
    }
    const auto top = std::int32_t((bh - fittedHeight) / 2);
    const auto left = std::int32_t((bw - fittedWidth) / 2);
    // The right and bottom edges mirror left and top, so the image stays centred.
    return {left, top, bw - left, bh - top};
}

QString EntryFolder(const QString& entry) {
    // Without a '/', lastIndexOf gives -1, so the folder is empty and EntryName returns the whole
    // entry.
    return entry.left(entry.lastIndexOf(QLatin1Char('/')) + 1);
}

QString EntryName(const QString& entry) {
    return entry.mid(entry.lastIndexOf(QLatin1Char('/')) + 1);
}

TRowCursor::TRowCursor(double rowPosition, int columns)
    : rowPosition_(rowPosition), columns_(ClampGridCells(columns)) {}

bool TRowCursor::EnterFolder(const QString& folder) {
    // The first call always enters a folder, even an empty one, because folder_ starts without a
    // value.
    if (folder_ && *folder_ == folder) {
        return false;
    }
    // A partly filled row is closed first: at position 1.0 with some columns filled, the next
    // folder's files start at 2.5.
    if (columnIndex_ > 0) {
        rowPosition_ += 1.0;
    }
    rowPosition_ += 0.5;
    columnIndex_ = 0;
    folder_ = folder;
    return true;
}

void TRowCursor::AdvanceColumn() {
    // Moving past the last column wraps to the first column of the next whole row.
    if (++columnIndex_ >= columns_) {
        columnIndex_ = 0;
        rowPosition_ += 1.0;
    }
}

void TRowCursor::StartPage(double rowPosition) {
    // folder_ is kept, so a folder that goes on past a StartPage does not bring a new heading
    // through EnterFolder.
    rowPosition_ = rowPosition;
    columnIndex_ = 0;
}

}  // namespace corvala
