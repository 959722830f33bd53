#pragma once

#include <QPrinter>
#include <QString>

namespace corvala {

// The dialogs printing asks the user through. The main window uses the
// platform's; tests and the batch mode answer them without a window.
class TPrintDialogs {
  public:
    virtual ~TPrintDialogs() = default;

    // The print dialog for pages minPage to maxPage of printer. The choice is
    // left on the printer (printRange, fromPage, toPage), as QPrintDialog
    // leaves it. False when the user cancels.
    virtual bool ExecPrintDialog(QPrinter& printer, int minPage, int maxPage) = 0;
    // Paper and orientation of printer. False when the user cancels.
    virtual bool ExecPageSetupDialog(QPrinter& printer) = 0;
    // A warning with a single OK button.
    virtual void ShowMessage(const QString& caption, const QString& text) = 0;
};

}  // namespace corvala
