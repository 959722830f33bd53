/*
 * Shows Qt's print, page-setup and warning dialogs over one parent widget. The print dialog is
 * kept and reused while it serves the same printer. The page range the user last chose is stored
 * and offered again the next time.
 */
#include "app/PrintDialogs.h"

#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <algorithm>

namespace corvala {

TQtPrintDialogs::TQtPrintDialogs(QWidget* parent) : m_parent(parent) {}

TQtPrintDialogs::~TQtPrintDialogs() = default;

bool TQtPrintDialogs::ExecPrintDialog(QPrinter& printer, int minPage, int maxPage) {
    // A QPrintDialog is bound to the printer it was created with, so a new one is made when none
    // exists or the printer differs.
    if (!m_printDialog || m_printDialog->printer() != &printer) {
        m_printDialog = std::make_unique<QPrintDialog>(&printer, m_parent);
        m_printDialog->setOptions(
            QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintSelection |
            QAbstractPrintDialog::PrintCurrentPage | QAbstractPrintDialog::PrintToFile |
            QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies);
    }
    // An inverted range is collapsed to the single page minPage, so setMinMax always gets min <=
    // max.
    maxPage = std::max(maxPage, minPage);
    m_printDialog->setMinMax(minPage, maxPage);
    // Qt forgets the from and to pages when "All" is chosen; offer the last
    // ones again, kept within this archive's pages.
    const int from = std::clamp(m_fromPage > 0 ? m_fromPage : minPage, minPage, maxPage);
    // For example, with pages 1..5 and a stored range of 3..9, the dialog offers 3..5; to is never
    // below from.
    const int to = std::clamp(m_toPage > 0 ? m_toPage : maxPage, from, maxPage);
    printer.setFromTo(from, to);
    printer.setPrintRange(m_range);
    if (m_printDialog->exec() != QDialog::Accepted) {
        return false;
    }
    m_range = printer.printRange();
    // The remembered range is updated only when a page range was chosen, so choosing "All" keeps
    // the previous from and to.
    if (m_range == QPrinter::PageRange && printer.fromPage() > 0) {
        m_fromPage = printer.fromPage();
        m_toPage = printer.toPage();
    }
    return true;
}

bool TQtPrintDialogs::ExecPageSetupDialog(QPrinter& printer) {
    QPageSetupDialog dialog(&printer, m_parent);
    return dialog.exec() == QDialog::Accepted;
}

void TQtPrintDialogs::ShowMessage(const QString& caption, const QString& text) {
    QMessageBox::warning(m_parent, caption, text, QMessageBox::Ok);
}

}  // namespace corvala
