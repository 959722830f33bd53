// The main window's printing: the Print and Page Setup buttons.
#include "app/print/ArchivePrint.h"
#include "app/windows/MainWindow.h"
#include "app/windows/QtPrintDialogs.h"

namespace corvala {

void T_Main::SetPrintDialogs(std::shared_ptr<TPrintDialogs> dialogs) {
    m_printDialogs = std::move(dialogs);
}

TPrintDialogs& T_Main::PrintDialogs() {
    if (!m_printDialogs) {
        m_printDialogs = std::make_shared<TQtPrintDialogs>(this);
    }
    return *m_printDialogs;
}

void T_Main::SetFontName(const QString& family) {
    m_fontDialogFont.setFamily(family);
}

// Like the other commands, refused while another operation runs.
void T_Main::PrintBtnClick() {
    if (Busy()) {
        return;
    }
    PrintArchive();
}

TPrintOutcome T_Main::PrintArchive() {
    const TBusyScope busy(*this);
    TPageContext archive = PageContext();
    // Printed thumbnails are seen once and are large: they would only push
    // the preview's out of the cache; nothing made ahead for the preview
    // serves a print.
    archive.Cache = nullptr;
    archive.Prefetcher = nullptr;
    const TPrintOutcome outcome =
        corvala::PrintArchive(Printer(), archive, CurrentPage, PrintDialogs(), Progress());
    // The printer's page and pagination stay, as after a preview refresh.
    PageRect = archive.PageRect;
    OriginX = archive.OriginX;
    OriginY = archive.OriginY;
    PageCount = archive.Pagination.PageCount;
    PageEnds = archive.Pagination.PageEnds;
    return outcome;
}

void T_Main::Button1Click() {
    if (Busy()) {
        return;
    }
    if (PrintDialogs().ExecPageSetupDialog(Printer())) {
        RefreshPreview();
    }
}

}  // namespace corvala
