#include "app/sheet/PageRenderer.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <deque>
#include <optional>

#include "app/platform/ProgressControl.h"
#include "app/sheet/CanvasText.h"
#include "app/sheet/PageLayout.h"
#include "app/sheet/Placeholder.h"
#include "app/sheet/TextFitting.h"
#include "app/sheet/ThumbnailCache.h"
#include "app/sheet/ThumbnailLoader.h"
#include "app/sheet/ThumbnailPipeline.h"

namespace corvala {

namespace {

QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

class TPagePainter {
  public:
    TPagePainter(QPainter& canvas, const TPageContext& context, const TPageLayout& layout)
        : canvas_(canvas),
          context_(context),
          layout_(layout),
          text_(canvas, context.FontFamily),
          x0_(context.OriginX),
          y0_(context.OriginY),
          readableHeight_(ReadableLineHeight(canvas.device())) {}

    void DrawTitleBand(std::int64_t page) {
        if (layout_.TitleFontHeight < 1) {
            return;
        }
        const QString number =
            QStringLiteral("Page %1 of %2").arg(page).arg(context_.Pagination.PageCount);
        std::int32_t numberWidth = 0;
        if (context_.PrintPageNum) {
            text_.SetHeight(layout_.NumberFontHeight);
            numberWidth = text_.TextWidth(number);
        }
        // A long title gets smaller, down to twice the readable floor, then
        // shorter: it never runs under the page number or off the page.
        text_.SetHeight(layout_.TitleFontHeight);
        const QString title = text_.FitText(context_.Title, layout_.TitleMaxWidth(numberWidth),
                                            std::min(layout_.TitleFontHeight, 2 * readableHeight_));
        const std::int32_t titleWidth = text_.TextWidth(title);
        if (titleWidth > 0) {
            Text(layout_.TitleLeft(page, context_.PrintFacing, titleWidth), layout_.TitleTop(),
                 title);
        }
        if (context_.PrintPageNum) {
            text_.SetHeight(layout_.NumberFontHeight);
            Text(layout_.PageNumberLeft(page, context_.PrintFacing, numberWidth),
                 layout_.TitleTop(), number);
        }
    }

    // A folder carried over from the previous page keeps its "(continued)"
    // whole; a long path is shortened before it.
    void DrawHeading(const QString& folder, double rowPosition, bool continued) {
        if (layout_.NumberFontHeight < 1) {
            return;
        }
        text_.SetHeight(layout_.NumberFontHeight);
        const std::int32_t floor = std::min(layout_.NumberFontHeight, readableHeight_);
        QString shown;
        if (continued) {
            const QString whole = ContinuedHeading(folder);
            text_.ShrinkToFit(whole, layout_.HeadingMaxWidth(), floor);
            const std::int32_t suffixWidth = text_.TextWidth(whole) - text_.TextWidth(folder);
            shown = ContinuedHeading(
                text_.FitText(folder, layout_.HeadingMaxWidth() - suffixWidth, floor));
        } else {
            shown = text_.FitText(folder, layout_.HeadingMaxWidth(), floor);
        }
        Text(layout_.HeadingLeft(), layout_.HeadingTop(rowPosition), shown);
    }

    void DrawCaption(const QString& name, double rowPosition, int column) {
        if (layout_.CaptionFontHeight < 1) {
            return;
        }
        // Names shrink down to a readable size, then are shortened in the
        // middle; the layout's own size is the floor where it is smaller.
        text_.SetHeight(layout_.CaptionFontHeight);
        const QString shown = text_.FitFileName(
            name, layout_.CaptionMaxWidth(), std::min(layout_.CaptionFontHeight, readableHeight_));
        Text(layout_.CaptionLeft(column, text_.TextWidth(shown)), layout_.CaptionTop(rowPosition),
             shown);
    }

    // Draws a rendered image into the reused off-screen bitmap at its fit
    // and stretches that onto the cell's thumbnail area. An unreadable file
    // gets its placeholder instead.
    void DrawImage(const TRenderedThumbnail& image, double rowPosition, int column, QImage& thumb) {
        TRect area = layout_.ThumbRect(rowPosition, column);
        area.Offset(x0_, y0_);
        if (!image) {
            DrawPlaceholder(canvas_, ToQRect(area), image.Failure, context_.FontFamily,
                            std::max(layout_.CaptionFontHeight, 1));
            return;
        }
        thumb.fill(Qt::white);
        if (!image.Pixels.isNull()) {
            QPainter thumbCanvas(&thumb);
            thumbCanvas.drawImage(ToQRect(image.Fit), image.Pixels);
        }
        canvas_.drawImage(ToQRect(area), thumb);
    }

  private:
    void Text(std::int32_t x, std::int32_t y, const QString& s) {
        text_.TextOut(x0_ + x, y0_ + y, s);
    }

    QPainter& canvas_;
    const TPageContext& context_;
    const TPageLayout& layout_;
    TCanvasText text_;
    std::int32_t x0_;
    std::int32_t y0_;
    std::int32_t readableHeight_;
};

QString FullPath(const QString& root, const QString& entry) {
    return root + entry;
}

// Keeps the workers a few files ahead of the drawing, taking cached
// thumbnails from the cache instead of decoding them again.
class TThumbnailFeed {
  public:
    TThumbnailFeed(const TPageContext& context, const TPageLayout& layout, const QImage& thumb,
                   std::int32_t first, std::int32_t last)
        : context_(context), layout_(layout), bitmapSize_(thumb.size()), next_(first), last_(last) {
        options_.Upright = context.TurnUpright;
        options_.ColourManaged = context.ColourManaged;
        options_.PixelRatio = thumb.devicePixelRatio();
        Fill();
    }

    TRenderedThumbnail Take() {
        TRenderedThumbnail result = pipeline_.TakeNext();
        std::optional<TThumbnailKey> key = std::move(keys_.front());
        keys_.pop_front();
        if (key && context_.Cache != nullptr) {
            context_.Cache->Insert(*key, result);
        }
        Fill();
        return result;
    }

  private:
    void Fill() {
        while (next_ <= last_ && pipeline_.InFlight() < pipeline_.MaxInFlight()) {
            const QString path = FullPath(context_.RootFolder, context_.FileList[next_++]);
            std::optional<TThumbnailKey> key;
            if (context_.Cache != nullptr) {
                key = ThumbnailKeyFor(path, bitmapSize_.width(), bitmapSize_.height(),
                                      options_.Upright, options_.ColourManaged);
                if (key) {
                    if (std::optional<TRenderedThumbnail> cached = context_.Cache->Find(*key)) {
                        pipeline_.SubmitReady(std::move(*cached));
                        keys_.push_back(std::nullopt);
                        continue;
                    }
                }
            }
            pipeline_.Submit([path, layout = layout_, options = options_] {
                return RenderThumbnail(path, layout, options);
            });
            keys_.push_back(std::move(key));
        }
    }

    const TPageContext& context_;
    const TPageLayout& layout_;
    const QSize bitmapSize_;
    TThumbnailOptions options_;
    std::int32_t next_;
    const std::int32_t last_;
    TThumbnailPipeline pipeline_;
    std::deque<std::optional<TThumbnailKey>> keys_;
};

}  // namespace

TPagination PaginateArchive(const TPageContext& context) {
    return Paginate(context.FileList, context.Rows, context.Columns,
                    context.FolderPages ? TFolderBreaks::fbFolderPage : TFolderBreaks::fbWhereFull);
}

void DrawPage(QPainter& canvas, TPageContext& context, std::int64_t page,
              TProgressControl& progress) {
    const TPageLayout layout = ComputePageLayout(context.PageRect, context.Rows, context.Columns);
    context.OriginX += layout.Margin;
    context.OriginY += layout.Margin;
    if (!layout.Drawable()) {
        return;
    }
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    TPagePainter painter(canvas, context, layout);
    painter.DrawTitleBand(page);

    std::int32_t first = 0;
    std::int32_t last = -1;
    if (context.Pagination.PageFiles(page, first, last) && last < context.FileList.size()) {
        // Every page starts half a row down with no folder remembered, so its
        // first file brings a heading and the first row of cells is row 1.
        TRowCursor cursor(0.5, context.Columns);
        const bool continued = context.MarkContinued &&
                               PageContinuesFolder(context.Pagination, context.FileList, page);
        // On a high-density screen the off-screen bitmap has the device's
        // pixels, so thumbnails stay sharp; it is laid out in the page's units.
        const qreal ratio = canvas.device() != nullptr ? canvas.device()->devicePixelRatio() : 1.0;
        QImage thumb(QSize(layout.ThumbWidth / layout.ThumbDivisor,
                           layout.ThumbHeight / layout.ThumbDivisor) *
                         ratio,
                     QImage::Format_RGB32);
        thumb.setDevicePixelRatio(ratio);
        std::optional<TThumbnailFeed> feed;
        if (!thumb.isNull()) {
            feed.emplace(context, layout, thumb, first, last);
        }
        progress.SetProgress(0);
        for (std::int32_t t = first; t <= last; ++t) {
            progress.BringToFront();
            progress.ProcessMessages();
            if (!progress.Running()) {
                break;
            }
            const QString& entry = context.FileList[t];
            const QString folder = EntryFolder(entry);
            if (cursor.EnterFolder(folder)) {
                painter.DrawHeading(folder, cursor.RowPosition(), continued && t == first);
            }
            painter.DrawCaption(EntryName(entry), cursor.RowPosition(), cursor.ColumnIndex());
            if (feed) {
                const TRenderedThumbnail image = feed->Take();
                if (!image && context.OnUnreadable) {
                    context.OnUnreadable(FullPath(context.RootFolder, entry), image.Failure);
                }
                painter.DrawImage(image, cursor.RowPosition(), cursor.ColumnIndex(), thumb);
            }
            cursor.AdvanceColumn();
            progress.SetProgress(
                first == last ? 100 : int(std::int64_t(t - first) * 100 / (last - first)));
        }
        // Given up or done: the workers stop after the image they are on.
        feed.reset();
        progress.ProcessMessages();
        progress.HideProgress();
    }
    canvas.restore();
}

}  // namespace corvala
