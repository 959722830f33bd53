// The main window's pages: pagination, the preview page and its
// navigation, drawing and printing.
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <algorithm>

#include "app/ImageControl.h"
#include "app/MainWindow.h"
#include "app/ProgressControl.h"

namespace corvala {

namespace {

// Colour of the preview area around the paper; the page rectangle is painted white over it
// afterwards.
const QColor kPreviewGrey(128, 128, 128);

}  // namespace

// Placeholder until page layout arrives: rows x columns files per page,
// without room for folder headings.
void T_Main::Paginate() {
    // Each page holds a fixed Rows() x Columns() block of files. For example, 23 files on a 3 x 4
    // grid give PageCount = (23 + 11) / 12 = 2 and PageEnds = {11, 22}.
    const qint32 perPage = Rows() * Columns();
    const auto files = qint32(FileList.size());
    PageCount = files == 0 ? 0 : (files + perPage - 1) / perPage;
    // PageEnds is given at least one slot, so with no files it holds a single 0 while PageCount is
    // 0.
    PageEnds.assign(std::size_t(std::max(PageCount, 1)), 0);
    for (qint32 page = 1; page <= PageCount; ++page) {
        // Each entry is the index of the page's last file; the last page is cut at files - 1.
        PageEnds[std::size_t(page - 1)] = std::min(page * perPage, files) - 1;
    }
}

// Drawn by the page renderer.
void T_Main::DrawPage(QPainter& canvas, quint16 page) {
    (void)canvas;
    (void)page;
}

// Fits the printer's printable area into the preview widget, keeping the paper's aspect and
// centring it. For example, an 800 x 600 preview and 4800 x 6800 paper (aspect 0.71 < 1.33) give a
// width of 4800 * 600 / 6800 = 423 and OriginX = (800 - 423) / 2 = 188.
void T_Main::PreparePreviewPage() {
    // Sizes are raised to at least 1, so an unshown widget or an empty paint rect never yields an
    // empty image or a division by zero.
    const qint32 pw = std::max(Preview->width(), 1);
    const qint32 ph = std::max(Preview->height(), 1);
    const QRect paper = Printer().pageLayout().paintRectPixels(Printer().resolution());
    const qint32 PW = std::max(paper.width(), 1);
    const qint32 PH = std::max(paper.height(), 1);

    PreviewBitmap = QImage(pw, ph, QImage::Format_RGB32);
    PreviewPageNumber->setText(QStringLiteral("Page %1 of %2").arg(CurrentPage).arg(PageCount));
    PreviewBitmap.fill(kPreviewGrey);
    PreviewPageWidth = pw;
    PreviewPageHeight = ph;
    PageAspect = double(PW) / double(PH);
    PreviewAspect = double(pw) / double(ph);
    OriginX = 0;
    OriginY = 0;
    // Products in 64 bits: printer pages at high resolution times a large
    // preview would overflow 32.
    if (PageAspect < PreviewAspect) {
        PreviewPageWidth = qint32(qint64(PW) * ph / PH);
        OriginX = (pw - PreviewPageWidth) / 2;
    }
    // Only one branch can apply. The height branch runs only when the width branch did not, so
    // PreviewPageWidth is still the full preview width there.
    if (PageAspect > PreviewAspect) {
        PreviewPageHeight = qint32(qint64(PH) * PreviewPageWidth / PW);
        OriginY = (ph - PreviewPageHeight) / 2;
    }
    PageRect = TRect{OriginX, OriginY, pw - OriginX, ph - OriginY};
    QPainter canvas(&PreviewBitmap);
    canvas.fillRect(QRect(PageRect.Left, PageRect.Top, PageRect.Width(), PageRect.Height()),
                    Qt::white);
}

// The order matters. Pagination sets PageCount before CurrentPage is clamped, and the clamped page
// is then shown in the label by PreparePreviewPage. With no files, CurrentPage is raised to 1 and
// then lowered to 0, which gives "Page 0 of 0".
void T_Main::RefreshPreview() {
    const TBusyScope busy(*this);
    TProgressControl& progress = Progress();
    progress.Show();
    progress.SetMessage(QStringLiteral("Calculating Pages"));
    progress.BringToFront();
    Paginate();
    if (CurrentPage < 1) {
        CurrentPage = 1;
    }
    if (CurrentPage > PageCount) {
        CurrentPage = PageCount;
    }
    progress.SetMessage(QStringLiteral("Please Wait"));
    PreparePreviewPage();
    // Pumps events so a cancel made during preparation is seen by Running() before the page is
    // drawn.
    progress.ProcessMessages();
    if (!FileList.isEmpty() && progress.Running()) {
        QPainter canvas(&PreviewBitmap);
        DrawPage(canvas, quint16(CurrentPage));
    }
    // The grey-and-white bitmap is still shown when drawing was skipped, whether the list was
    // empty or the run was cancelled.
    Preview->ShowImage(PreviewBitmap);
    progress.Close();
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
    CurrentPage = std::max(CurrentPage - 1, 1);
    RefreshPreview();
}

void T_Main::SpeedButton4Click() {
    if (Busy()) {
        return;
    }
    // With PageCount 0 this gives 0, and RefreshPreview keeps it at 0.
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

// Printed by the printing work; like the other commands it is refused
// while an operation runs.
void T_Main::PrintBtnClick() {
    if (Busy()) {
        return;
    }
}

void T_Main::Button1Click() {
    if (Busy()) {
        return;
    }
    // The dialog edits the shared printer's layout directly. The preview is rebuilt only on
    // acceptance, because the paper rectangle may have changed.
    QPageSetupDialog dialog(&Printer(), this);
    if (dialog.exec() == QDialog::Accepted) {
        RefreshPreview();
    }
}

}  // namespace corvala
