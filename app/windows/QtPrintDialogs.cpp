#include "app/windows/QtPrintDialogs.h"

#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <algorithm>
#include <memory>

#include "app/windows/PaperSetupDialog.h"

namespace corvala {

TQtPrintDialogs::TQtPrintDialogs(QWidget* parent) : m_parent(parent) {}

TQtPrintDialogs::~TQtPrintDialogs() = default;

bool TQtPrintDialogs::ExecPrintDialog(QPrinter& printer, int minPage, int maxPage) {
    // A new dialog each time: a kept one would put back the paper and
    // orientation it first saw, undoing a later page set-up.
    QPrintDialog dialog(&printer, m_parent);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintSelection |
                      QAbstractPrintDialog::PrintCurrentPage | QAbstractPrintDialog::PrintToFile |
                      QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies);
    maxPage = std::max(maxPage, minPage);
    dialog.setMinMax(minPage, maxPage);
    // The last choice and the last from and to pages are offered again, kept
    // within this archive's pages; Qt itself forgets them when "All" is chosen.
    const int from = std::clamp(m_fromPage > 0 ? m_fromPage : minPage, minPage, maxPage);
    const int to = std::clamp(m_toPage > 0 ? m_toPage : maxPage, from, maxPage);
    printer.setFromTo(from, to);
    printer.setPrintRange(m_range);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    m_range = printer.printRange();
    if (m_range == QPrinter::PageRange && printer.fromPage() > 0) {
        m_fromPage = printer.fromPage();
        m_toPage = printer.toPage();
    }
    return true;
}

bool TQtPrintDialogs::ExecPageSetupDialog(QPrinter& printer) {
    // Qt's page set-up dialog serves only real printers; with none
    // installed the printer writes PDF and gets a paper dialog of our own.
    std::unique_ptr<QDialog> dialog;
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        dialog = std::make_unique<QPageSetupDialog>(&printer, m_parent);
    } else {
        dialog = std::make_unique<TPaperSetupDialog>(printer, m_parent);
    }
    return dialog->exec() == QDialog::Accepted;
}

void TQtPrintDialogs::ShowMessage(const QString& caption, const QString& text) {
    QMessageBox::warning(m_parent, caption, text, QMessageBox::Ok);
}

}  // namespace corvala
