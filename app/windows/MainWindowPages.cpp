// The main window's pages: pagination, the preview page and its
// navigation, drawing and printing.
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "app/platform/ProgressControl.h"
#include "app/sheet/PageRenderer.h"
#include "app/sheet/Pagination.h"
#include "app/sheet/PreviewGeometry.h"
#include "app/windows/ImageControl.h"
#include "app/windows/MainWindow.h"

namespace corvala {

void T_Main::Paginate() {
    // PageContext passes the current pagination in, but its result replaces PageCount and
    // PageEnds.
    const TPagination pagination = PaginateArchive(PageContext());
    PageCount = pagination.PageCount;
    PageEnds = pagination.PageEnds;
}

TPageContext T_Main::PageContext() {
    TPageContext context;
    context.PageRect = PageRect;
    context.OriginX = OriginX;
    context.OriginY = OriginY;
    context.FileList = FileList;
    context.RootFolder = RootFolder;
    context.Pagination.PageCount = PageCount;
    context.Pagination.PageEnds = PageEnds;
    context.Title = ArchiveTitle();
    context.Rows = Rows();
    context.Columns = Columns();
    context.FontFamily = FontName();
    context.PrintFacing = PrintFacingPages();
    context.PrintPageNum = PrintPageNumbers();
    context.FolderPages = StartFoldersOnNewPages();
    context.MarkContinued = MarkContinuedFolders();
    context.TurnUpright = TurnPhotosUpright();
    context.ColourManaged = ColourManagePictures();
    context.Captions = CaptionOptions();
    context.Metadata = m_metadata;
    context.ShareThumbnails = ShareThumbnails();
    context.Cache = &m_thumbnailCache;
    context.Prefetcher = &m_prefetcher;
    return context;
}

void T_Main::DrawPage(QPainter& canvas, qint32 page) {
    TPageContext context = PageContext();
    // The renderer works on a copy of the context. The origin it leaves there is copied back so
    // the window holds the last position drawn.
    corvala::DrawPage(canvas, context, page, Progress());
    OriginX = context.OriginX;
    OriginY = context.OriginY;
}

void T_Main::PreparePreviewPage() {
    // Clamping to 1 keeps a hidden or collapsed preview from producing a zero-sized image. The
    // paper rectangle is the printer's paintable area in its own pixels, so the preview keeps the
    // printed page's proportions.
    const qint32 pw = std::max(Preview->width(), 1);
    const qint32 ph = std::max(Preview->height(), 1);
    const QRect paper = Printer().pageLayout().paintRectPixels(Printer().resolution());

    // Drawn at the screen's pixel density, laid out in its logical pixels.
    const qreal ratio = Preview->devicePixelRatioF();
    // A 400×300 preview at ratio 2 gets an 800×600 image that is painted in 400×300 coordinates.
    PreviewBitmap = QImage(QSize(pw, ph) * ratio, QImage::Format_RGB32);
    PreviewBitmap.setDevicePixelRatio(ratio);
    PreviewPageNumber->setText(QStringLiteral("Page %1 of %2").arg(CurrentPage).arg(PageCount));
    PreviewBitmap.fill(kPreviewGrey);
    const TPreviewPlacement placement = PlacePreviewPage(pw, ph, paper.width(), paper.height());
    PreviewPageWidth = placement.PreviewPageWidth;
    PreviewPageHeight = placement.PreviewPageHeight;
    PageAspect = placement.PageAspect;
    PreviewAspect = placement.PreviewAspect;
    OriginX = placement.OriginX;
    OriginY = placement.OriginY;
    PageRect = placement.PageRect;
    QPainter canvas(&PreviewBitmap);
    // The white page is painted over the grey even when the archive is empty.
    canvas.fillRect(QRect(PageRect.Left, PageRect.Top, PageRect.Width(), PageRect.Height()),
                    Qt::white);
}

void T_Main::RefreshPreview() {
    // Pagination comes first so the page can be clamped before the label and placement use it.
    const TBusyScope busy(*this);
    TProgressControl& progress = Progress();
    progress.Show();
    progress.SetMessage(QStringLiteral("Calculating Pages"));
    progress.BringToFront();
    Paginate();
    // With PageCount 0, CurrentPage first becomes 1 and then 0, so an empty archive shows "Page 0
    // of 0".
    if (CurrentPage < 1) {
        CurrentPage = 1;
    }
    if (CurrentPage > PageCount) {
        CurrentPage = PageCount;
    }
    progress.SetMessage(QStringLiteral("Please Wait"));
    PreparePreviewPage();
    progress.ProcessMessages();
    // After the queue is pumped, the page is drawn only if files exist and the progress control
    // still reports that it is running.
    const bool drawn = !FileList.isEmpty() && progress.Running();
    if (drawn) {
        QPainter canvas(&PreviewBitmap);
        DrawPage(canvas, CurrentPage);
    }
    Preview->ShowImage(PreviewBitmap);
    progress.Close();
    // The next page first: paging on is what users do most.
    if (drawn) {
        // The page after is queued before the page before; when nothing was drawn, the
        // prefetcher's work is dropped instead.
        PrefetchPages(PageContext(), {CurrentPage + 1, CurrentPage - 1}, PreviewBitmap);
    } else {
        m_prefetcher.Drop();
    }
}

void T_Main::Button3Click() {
    if (Busy()) {
        return;
    }
    RefreshPreview();
}

void T_Main::SpeedButton1Click() {
    if (Busy()) {
        return;
    }
    CurrentPage = 1;
    RefreshPreview();
}

void T_Main::SpeedButton3Click() {
    if (Busy()) {
        return;
    }
    // Paging back stops at 1 and paging on stops at PageCount. For an empty archive,
    // RefreshPreview clamps either one back to 0.
    CurrentPage = std::max(CurrentPage - 1, 1);
    RefreshPreview();
}

void T_Main::SpeedButton4Click() {
    if (Busy()) {
        return;
    }
    CurrentPage = std::min(CurrentPage + 1, PageCount);
    RefreshPreview();
}

void T_Main::SpeedButton2Click() {
    if (Busy()) {
        return;
    }
    CurrentPage = PageCount;
    RefreshPreview();
}

}  // namespace corvala
