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
#include "app/sheet/ThumbnailPrefetcher.h"
#include "imaging/WarningHook.h"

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
        // The page number fits the band's width, however few the rows, and
        // is never larger than the title beside it: a large number on a page
        // of few rows would leave the title no room.
        std::int32_t numberHeight = 0;
        if (context_.PrintPageNum) {
            text_.SetHeight(layout_.NumberFontHeight);
            text_.ShrinkToFit(number, layout_.TitleMaxWidth(0));
            numberHeight = text_.Height();
        }
        const auto numberWidth = [&](std::int32_t titleHeight) {
            if (!context_.PrintPageNum) {
                return std::int32_t(0);
            }
            text_.SetHeight(std::min(numberHeight, titleHeight));
            return text_.TextWidth(number);
        };
        // A long title gets smaller, down to twice the readable floor, then
        // shorter: it never runs under the page number or off the page.
        const std::int32_t floor = std::min(layout_.TitleFontHeight, 2 * readableHeight_);
        const std::int32_t titleHeight =
            LargestFittingHeight(floor, layout_.TitleFontHeight, [&](std::int32_t h) {
                const std::int32_t room = layout_.TitleMaxWidth(numberWidth(h));
                text_.SetHeight(h);
                return text_.TextWidth(context_.Title) <= room;
            });
        const std::int32_t shownNumberWidth = numberWidth(titleHeight);
        text_.SetHeight(titleHeight);
        const QString title =
            text_.FitText(context_.Title, layout_.TitleMaxWidth(shownNumberWidth), titleHeight);
        const std::int32_t titleWidth = text_.TextWidth(title);
        if (titleWidth > 0) {
            Text(layout_.TitleLeft(page, context_.PrintFacing, titleWidth), layout_.TitleTop(),
                 title);
        }
        if (context_.PrintPageNum) {
            text_.SetHeight(std::min(numberHeight, titleHeight));
            Text(layout_.PageNumberLeft(page, context_.PrintFacing, shownNumberWidth),
                 layout_.TitleTop(), number);
        }
    }

    // Returns where the heading went on the canvas (empty: nowhere). A
    // folder carried over from the previous page keeps its "(continued)"
    // whole; a long path is shortened before it.
    QRect DrawHeading(const QString& folder, double rowPosition, bool continued) {
        if (layout_.NumberFontHeight < 1) {
            return {};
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
        return QRect(x0_ + layout_.HeadingLeft(), y0_ + layout_.HeadingTop(rowPosition),
                     text_.TextWidth(shown), text_.Height());
    }

    QRect ThumbnailArea(double rowPosition, int column) const {
        TRect area = layout_.ThumbRect(rowPosition, column);
        area.Offset(x0_, y0_);
        return ToQRect(area);
    }

    void DrawCaption(const QString& entry, double rowPosition, int column) {
        if (layout_.CaptionLineHeight < 1) {
            return;
        }
        const std::vector<TCaptionLine> lines = CaptionLines(
            EntryName(entry), Metadata(entry), context_.Captions, context_.TurnUpright);
        const int count = std::min(int(lines.size()), layout_.CaptionLines);
        for (int line = 0; line < count; ++line) {
            // Lines shrink down to a readable size, then are shortened: names
            // in the middle, the rest at the end. The layout's own size is
            // the floor where it is smaller.
            text_.SetHeight(layout_.CaptionLineHeight);
            const std::int32_t floor = std::min(layout_.CaptionLineHeight, readableHeight_);
            const QString& text = lines[std::size_t(line)].Text;
            const QString shown = lines[std::size_t(line)].Field == TCaptionField::Name
                                      ? text_.FitFileName(text, layout_.CaptionMaxWidth(), floor)
                                      : text_.FitText(text, layout_.CaptionMaxWidth(), floor);
            if (!shown.isEmpty()) {
                Text(layout_.CaptionLeft(column, text_.TextWidth(shown)),
                     layout_.CaptionTop(rowPosition, line), shown);
            }
        }
    }

    // Draws a rendered image into the reused off-screen bitmap at its fit
    // and stretches that onto the cell's thumbnail area. An unreadable file
    // gets its placeholder instead.
    void DrawImage(const TRenderedThumbnail& image, double rowPosition, int column, QImage& thumb) {
        const QRect area = ThumbnailArea(rowPosition, column);
        if (!image) {
            DrawPlaceholder(canvas_, area, image.Failure, context_.FontFamily,
                            std::max(layout_.CaptionFontHeight, 1));
            return;
        }
        thumb.fill(Qt::white);
        if (!image.Pixels.isNull()) {
            QPainter thumbCanvas(&thumb);
            // A painter scales by a bitmap's pixel ratio from 1 up only; a
            // bitmap with fewer pixels than the layout's is scaled here.
            if (const qreal ratio = thumb.devicePixelRatio(); ratio < 1.0) {
                thumbCanvas.scale(ratio, ratio);
            }
            thumbCanvas.drawImage(ToQRect(image.Fit), image.Pixels);
        }
        canvas_.drawImage(area, thumb);
    }

  private:
    const TPictureMetadata* Metadata(const QString& entry) const {
        if (!context_.Metadata) {
            return nullptr;
        }
        const auto found = context_.Metadata->constFind(entry);
        return found != context_.Metadata->constEnd() ? &*found : nullptr;
    }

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

// Device pixels of the thumbnail bitmap to the layout's pixel: the screen's
// ratio, or what gives the asked pixels an inch (never more than the
// device's own).
qreal ThumbnailPixelRatio(const QPaintDevice* device, const TPageLayout& layout, int dpi) {
    if (device == nullptr) {
        return 1.0;
    }
    const int deviceDpi = device->logicalDpiX();
    if (dpi <= 0 || deviceDpi <= 0) {
        return device->devicePixelRatio();
    }
    const qreal divisor = layout.ThumbDivisor;
    return std::min(divisor, qreal(dpi) * divisor / qreal(deviceDpi));
}

// How the thumbnails of a page are made: the same for the page being drawn
// and for the pages made ahead, so that both find each other's work.
struct TThumbnailWork {
    TPageLayout Layout;
    QSize BitmapSize;
    TThumbnailOptions Options;

    TThumbnailWork(const TPageContext& context, const TPageLayout& layout, qreal pixelRatio)
        : Layout(layout),
          BitmapSize(QSize(layout.ThumbWidth / layout.ThumbDivisor,
                           layout.ThumbHeight / layout.ThumbDivisor) *
                     pixelRatio) {
        Options.Upright = context.TurnUpright;
        Options.ColourManaged = context.ColourManaged;
        Options.PixelRatio = pixelRatio;
        Options.ShareWithDesktop = context.ShareThumbnails && context.Cache != nullptr;
    }

    std::optional<TThumbnailKey> KeyFor(const QString& path) const {
        return ThumbnailKeyFor(path, BitmapSize.width(), BitmapSize.height(), Options.Upright,
                               Options.ColourManaged);
    }

    std::function<TRenderedThumbnail()> JobFor(const QString& path) const {
        return [path, layout = Layout, options = Options] {
            return RenderThumbnail(path, layout, options);
        };
    }
};

// Keeps the workers a few files ahead of the drawing, taking thumbnails
// from the cache, or made ahead by the prefetcher, instead of decoding them
// again.
class TThumbnailFeed {
  public:
    TThumbnailFeed(const TPageContext& context, const TThumbnailWork& work, std::int32_t first,
                   std::int32_t last)
        : context_(context), work_(work), next_(first), last_(last) {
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
                key = work_.KeyFor(path);
                if (key) {
                    if (std::optional<TRenderedThumbnail> cached = context_.Cache->Find(*key)) {
                        pipeline_.SubmitReady(std::move(*cached));
                        keys_.push_back(std::nullopt);
                        continue;
                    }
                }
            }
            if (key && context_.Prefetcher != nullptr) {
                if (std::optional<TPrefetchedThumbnail> made = context_.Prefetcher->Claim(*key)) {
                    for (const TDeferredWarning& warning : made->Warnings) {
                        ShowWarning(warning.Caption, warning.Text);
                    }
                    pipeline_.SubmitReady(std::move(made->Thumbnail));
                    keys_.push_back(std::move(key));
                    continue;
                }
            }
            pipeline_.Submit(work_.JobFor(path));
            keys_.push_back(std::move(key));
        }
    }

    const TPageContext& context_;
    const TThumbnailWork& work_;
    std::int32_t next_;
    const std::int32_t last_;
    TThumbnailPipeline pipeline_;
    std::deque<std::optional<TThumbnailKey>> keys_;
};

// The layout of the context's pages on a device.
TPageLayout LayoutOn(const TPageContext& context, const QPaintDevice* device) {
    return ComputePageLayout(context.PageRect, context.Rows, context.Columns,
                             context.Captions.LineCount(), ReadableLineHeight(device));
}

}  // namespace

TPagination PaginateArchive(const TPageContext& context) {
    return Paginate(context.FileList, context.Rows, context.Columns,
                    context.FolderPages ? TFolderBreaks::fbFolderPage : TFolderBreaks::fbWhereFull);
}

void DrawPage(QPainter& canvas, TPageContext& context, std::int64_t page,
              TProgressControl& progress) {
    const TPageLayout layout = LayoutOn(context, canvas.device());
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
        const qreal ratio = ThumbnailPixelRatio(canvas.device(), layout, context.ThumbnailDpi);
        QImage thumb(QSize(layout.ThumbWidth / layout.ThumbDivisor,
                           layout.ThumbHeight / layout.ThumbDivisor) *
                         ratio,
                     QImage::Format_RGB32);
        thumb.setDevicePixelRatio(ratio);
        const TThumbnailWork work(context, layout, ratio);
        std::optional<TThumbnailFeed> feed;
        if (!thumb.isNull()) {
            feed.emplace(context, work, first, last);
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
                const QRect heading =
                    painter.DrawHeading(folder, cursor.RowPosition(), continued && t == first);
                if (!folder.isEmpty() && !heading.isEmpty() && context.OnHeadingDrawn) {
                    context.OnHeadingDrawn(folder, heading);
                }
            }
            painter.DrawCaption(entry, cursor.RowPosition(), cursor.ColumnIndex());
            if (feed) {
                const TRenderedThumbnail image = feed->Take();
                if (!image && context.OnUnreadable) {
                    context.OnUnreadable(FullPath(context.RootFolder, entry), image.Failure);
                }
                painter.DrawImage(image, cursor.RowPosition(), cursor.ColumnIndex(), thumb);
            }
            if (context.OnThumbnailDrawn) {
                context.OnThumbnailDrawn(
                    FullPath(context.RootFolder, entry),
                    painter.ThumbnailArea(cursor.RowPosition(), cursor.ColumnIndex()));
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

void PrefetchPages(const TPageContext& context, const std::vector<std::int64_t>& pages,
                   const QPaintDevice& device) {
    if (context.Prefetcher == nullptr) {
        return;
    }
    const TPageLayout layout = LayoutOn(context, &device);
    const qreal pixelRatio = ThumbnailPixelRatio(&device, layout, context.ThumbnailDpi);
    std::vector<TThumbnailPrefetcher::TRequest> requests;
    if (layout.Drawable()) {
        const TThumbnailWork work(context, layout, pixelRatio);
        for (const std::int64_t page : pages) {
            std::int32_t first = 0;
            std::int32_t last = -1;
            if (!context.Pagination.PageFiles(page, first, last) ||
                last >= context.FileList.size()) {
                continue;
            }
            for (std::int32_t t = first; t <= last; ++t) {
                const QString path = FullPath(context.RootFolder, context.FileList[t]);
                std::optional<TThumbnailKey> key = work.KeyFor(path);
                if (!key || (context.Cache != nullptr && context.Cache->Contains(*key))) {
                    continue;
                }
                requests.push_back({std::move(*key), work.JobFor(path)});
            }
        }
    }
    context.Prefetcher->Prefetch(std::move(requests));
}

}  // namespace corvala
