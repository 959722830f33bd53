#include "app/windows/QtPrintDialogs.h"

#include <QDir>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QStandardPaths>
#include <algorithm>
#include <memory>

#include "app/print/PrintJob.h"
#include "app/windows/PaperSetupDialog.h"

namespace corvala {

TQtPrintDialogs::TQtPrintDialogs(QWidget* parent) : m_parent(parent) {}

TQtPrintDialogs::~TQtPrintDialogs() = default;

void TQtPrintDialogs::OfferPrintFile(QPrinter& printer) {
    if (!printer.outputFileName().isEmpty() && printer.outputFileName() != m_offeredFile) {
        return;  // chosen in the dialog before
    }
    m_offeredFile = PrintFilePath(
        printer.docName(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QDir::homePath());
    // The dialog shows the printer's file name. Naming one makes the printer
    // a PDF printer; the printer chosen before is chosen again, keeping the
    // name, which the dialog clears when a printer is taken.
    const bool toPrinter = printer.outputFormat() == QPrinter::NativeFormat;
    const QString printerName = printer.printerName();
    printer.setOutputFileName(m_offeredFile);
    if (toPrinter) {
        printer.setPrinterName(printerName);
    }
}

bool TQtPrintDialogs::ExecPrintDialog(QPrinter& printer, int minPage, int maxPage) {
    OfferPrintFile(printer);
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
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        // A printer writes no file, whatever the dialog was offering.
        printer.setOutputFileName(QString());
    }
    if (!accepted) {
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
