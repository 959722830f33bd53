#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "framework/Types.h"

namespace corvala {

// Rows and columns per page are kept within these limits wherever they are
// used, so that no value typed into a field can reach the arithmetic.
constexpr int kMinGridCells = 1;
constexpr int kMaxGridCells = 30;
int ClampGridCells(int value);

// A caption has at most one line of each kind.
constexpr int kMaxCaptionLines = 6;

// Where everything lies on one page, in pixels of the surface being drawn.
// All positions are relative to the inner origin (page origin + Margin).
struct TPageLayout {
    std::int32_t Margin = 0;
    std::int32_t InnerWidth = 0;
    std::int32_t InnerHeight = 0;
    std::int32_t RowHeight = 0;
    std::int32_t ColumnWidth = 0;
    std::int32_t TopGap = 0;
    std::int32_t SideGap = 0;
    std::int32_t TitleFontHeight = 0;
    std::int32_t CaptionFontHeight = 0;
    std::int32_t NumberFontHeight = 0;
    std::int32_t ThumbHeight = 0;
    std::int32_t ThumbWidth = 0;
    std::int32_t ThumbDivisor = 1;
    // The lines under each thumbnail and the height of each (see
    // CaptionLineHeight).
    int CaptionLines = 1;
    std::int32_t CaptionLineHeight = 0;

    // A page without width or height has an all-zero layout and nothing is
    // drawn on it.
    bool Drawable() const { return InnerWidth > 0 && InnerHeight > 0; }

    // Top of the row of cells at a row position (a multiple of 0.5).
    std::int32_t RowTop(double rowPosition) const;
    std::int32_t CellLeft(int column) const { return column * ColumnWidth; }
    TRect ThumbRect(double rowPosition, int column) const;
    std::int32_t CaptionTop(double rowPosition, int line = 0) const {
        return RowTop(rowPosition) + ThumbHeight + line * CaptionLineHeight;
    }
    std::int32_t CaptionLeft(int column, std::int32_t textWidth) const;
    // The heading above the row at rowPosition (the position after the
    // heading's half row).
    std::int32_t HeadingTop(double rowPosition) const;
    std::int32_t HeadingLeft() const { return SideGap; }
    // Widest a heading or a caption may be before its font is shrunk.
    std::int32_t HeadingMaxWidth() const { return InnerWidth - 2 * SideGap; }
    std::int32_t CaptionMaxWidth() const { return ColumnWidth - SideGap; }
    // Widest the title may be beside a page number this wide (0: none), so
    // that the two never overlap.
    std::int32_t TitleMaxWidth(std::int32_t numberWidth) const;

    // Title band. On even pages with facing pages the title and the page
    // number change sides.
    std::int32_t TitleTop() const { return TopGap; }
    std::int32_t TitleLeft(std::int64_t page, bool facing, std::int32_t textWidth) const;
    std::int32_t PageNumberLeft(std::int64_t page, bool facing, std::int32_t textWidth) const;
};

// The height of each caption line when a cell shows `lines` of them. One
// line keeps the caption height of the layout. More lines share at most
// two fifths of the row, so that the picture keeps most of its cell, but
// none is lower than the readable line height (or the caption height,
// where that is lower still); whatever the count, the picture keeps a
// quarter of the row.
std::int32_t CaptionLineHeight(std::int32_t rowHeight, std::int32_t topGap,
                               std::int32_t captionFontHeight, int lines,
                               std::int32_t readableLineHeight);

// The layout of a page rectangle for rows x columns (each clamped to 1..30)
// with captionLines lines under each thumbnail (0 to 6), none of them
// lower than readableLineHeight where the row has room for that. The
// thumbnail gets what the caption leaves of the cell; the grid stays.
TPageLayout ComputePageLayout(const TRect& pageRect, int rows, int columns, int captionLines = 1,
                              std::int32_t readableLineHeight = 0);

// Where an image of width x height pixels goes inside the off-screen
// thumbnail bitmap (ThumbWidth / ThumbDivisor x ThumbHeight / ThumbDivisor):
// centred, as large as fits without changing its proportions. Empty for an
// image or a thumbnail area without width or height.
TRect FitThumbnail(const TPageLayout& layout, std::int32_t width, std::int32_t height);

// The folder part of an archive entry: up to and including its last '/'.
QString EntryFolder(const QString& entry);
// The name part of an archive entry: after its last '/'.
QString EntryName(const QString& entry);

// The row advance that pagination and drawing share: where the next file
// goes, and the half row a new folder's heading takes.
class TRowCursor {
  public:
    TRowCursor(double rowPosition, int columns);

    double RowPosition() const { return rowPosition_; }
    int ColumnIndex() const { return columnIndex_; }

    // When the folder differs from the previous file's, finishes a partly
    // filled row, adds the heading's half row and returns true.
    bool EnterFolder(const QString& folder);
    // The file in hand has taken cell ColumnIndex(); move to the next cell.
    void AdvanceColumn();
    // A new page: the row position starts again, below the title band.
    void StartPage(double rowPosition);

  private:
    double rowPosition_;
    int columnIndex_ = 0;
    int columns_;
    std::optional<QString> folder_;
};

}  // namespace corvala
