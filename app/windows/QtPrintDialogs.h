#pragma once

#include <QPrinter>

#include "app/print/PrintDialogs.h"

class QWidget;

namespace corvala {

// The platform's dialogs. The print dialog offers the last choice of range
// and the last from and to pages of the run again, and "Print to File" a
// PDF named after the printer's document (the archive's title) in the
// Documents folder, until another file is chosen.
class TQtPrintDialogs : public TPrintDialogs {
  public:
    explicit TQtPrintDialogs(QWidget* parent);
    ~TQtPrintDialogs() override;

    bool ExecPrintDialog(QPrinter& printer, int minPage, int maxPage) override;
    bool ExecPageSetupDialog(QPrinter& printer) override;
    void ShowMessage(const QString& caption, const QString& text) override;

  private:
    void OfferPrintFile(QPrinter& printer);

    QWidget* m_parent;
    QString m_offeredFile;
    QPrinter::PrintRange m_range = QPrinter::AllPages;
    int m_fromPage = 0;
    int m_toPage = 0;
};

}  // namespace corvala
