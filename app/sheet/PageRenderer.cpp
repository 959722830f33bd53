#include "app/sheet/PageRenderer.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include "app/platform/ProgressControl.h"
#include "app/sheet/CanvasText.h"
#include "app/sheet/PageLayout.h"
#include "app/sheet/ThumbnailLoader.h"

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
          y0_(context.OriginY) {}

    void DrawTitleBand(std::int64_t page) {
        if (layout_.TitleFontHeight < 1) {
            return;
        }
        text_.SetHeight(layout_.TitleFontHeight);
        const QString& title = context_.Title;
        const std::int32_t titleWidth = text_.TextWidth(title);
        if (titleWidth > 0) {
            Text(layout_.TitleLeft(page, context_.PrintFacing, titleWidth), layout_.TitleTop(),
                 title);
        }
        if (context_.PrintPageNum) {
            text_.SetHeight(layout_.NumberFontHeight);
            const QString number =
                QStringLiteral("Page %1 of %2").arg(page).arg(context_.Pagination.PageCount);
            Text(layout_.PageNumberLeft(page, context_.PrintFacing, text_.TextWidth(number)),
                 layout_.TitleTop(), number);
        }
    }

    void DrawHeading(const QString& folder, double rowPosition) {
        if (layout_.NumberFontHeight < 1) {
            return;
        }
        text_.SetHeight(layout_.NumberFontHeight);
        text_.ShrinkToFit(folder, layout_.HeadingMaxWidth());
        Text(layout_.HeadingLeft(), layout_.HeadingTop(rowPosition), folder);
    }

    void DrawCaption(const QString& name, double rowPosition, int column) {
        if (layout_.CaptionFontHeight < 1) {
            return;
        }
        text_.SetHeight(layout_.CaptionFontHeight);
        text_.ShrinkToFit(name, layout_.CaptionMaxWidth());
        Text(layout_.CaptionLeft(column, text_.TextWidth(name)), layout_.CaptionTop(rowPosition),
             name);
    }

    // Fits the image into the reused off-screen bitmap and stretches that
    // onto the cell's thumbnail area. Nothing is drawn for an unreadable file.
    void DrawImage(const QString& fileName, double rowPosition, int column, QImage& thumb) {
        thumb.fill(Qt::white);
        TThumbnailImage image = LoadThumbnail(fileName);
        if (!image) {
            return;
        }
        const TRect fit = FitThumbnail(layout_, image.Width, image.Height);
        {
            QPainter thumbCanvas(&thumb);
            thumbCanvas.setRenderHint(QPainter::SmoothPixmapTransform);
            if (!DrawThumbnail(thumbCanvas, ToQRect(fit), *image.Reader)) {
                return;
            }
        }
        image.Reader.reset();
        TRect area = layout_.ThumbRect(rowPosition, column);
        area.Offset(x0_, y0_);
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
};

QString FullPath(const QString& root, const QString& entry) {
    return root + entry;
}

}  // namespace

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
        // On a high-density screen the off-screen bitmap has the device's
        // pixels, so thumbnails stay sharp; it is laid out in the page's units.
        const qreal ratio = canvas.device() != nullptr ? canvas.device()->devicePixelRatio() : 1.0;
        QImage thumb(QSize(layout.ThumbWidth / layout.ThumbDivisor,
                           layout.ThumbHeight / layout.ThumbDivisor) *
                         ratio,
                     QImage::Format_RGB32);
        thumb.setDevicePixelRatio(ratio);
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
                painter.DrawHeading(folder, cursor.RowPosition());
            }
            painter.DrawCaption(EntryName(entry), cursor.RowPosition(), cursor.ColumnIndex());
            if (!thumb.isNull()) {
                painter.DrawImage(FullPath(context.RootFolder, entry), cursor.RowPosition(),
                                  cursor.ColumnIndex(), thumb);
            }
            cursor.AdvanceColumn();
            progress.SetProgress(
                first == last ? 100 : int(std::int64_t(t - first) * 100 / (last - first)));
        }
        progress.ProcessMessages();
        progress.HideProgress();
    }
    canvas.restore();
}

}  // namespace corvala
