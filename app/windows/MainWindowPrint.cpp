// The main window's printing: the Print and Page Setup buttons.
#include <QPainter>

#include "app/platform/ProgressControl.h"
#include "app/print/PrintDialogs.h"
#include "app/print/PrintJob.h"
#include "app/windows/MainWindow.h"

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
    const QString jobTitle = PrintJobTitle(ArchiveTitle());
    TPrintDialogs& dialogs = PrintDialogs();
    if (FileList.isEmpty()) {
        dialogs.ShowMessage(QStringLiteral("Try again"), BuildArchiveFirstText());
        return TPrintOutcome::poNoArchive;
    }
    const TBusyScope busy(*this);
    TProgressControl& progress = Progress();
    progress.SetMessage(QStringLiteral("Calculating Pages"));
    progress.Show();
    QPrinter& printer = Printer();
    PageRect = PrinterPageRect(printer);
    progress.ProcessMessages();
    Paginate();
    if (!dialogs.ExecPrintDialog(printer, 1, PageCount)) {
        progress.Close();
        return TPrintOutcome::poDialogCancelled;
    }
    const TPageSpan pages = ChoosePrintPages(printer.printRange(), printer.fromPage(),
                                             printer.toPage(), PageCount, CurrentPage);
    // The print dialog may have chosen another printer or paper.
    PageRect = PrinterPageRect(printer);

    printer.setDocName(jobTitle);
    TPdfJobFile file(printer);
    QPainter canvas;
    if (!file.Ready() || !canvas.begin(&printer)) {
        progress.Close();
        const QString reason =
            file.Ready() ? QStringLiteral("The printer could not be started.") : file.Error();
        dialogs.ShowMessage(QStringLiteral("Print"),
                            QStringLiteral("Nothing was printed: ") + reason);
        return TPrintOutcome::poFailed;
    }
    // The copies the printer cannot make itself are printed as more sheets.
    const std::vector<int> sheets =
        PrintSequence(pages, CopiesToPrint(printer), printer.collateCopies());
    bool aborted = false;
    bool failed = false;
    for (std::size_t sheet = 0; sheet + 1 < sheets.size(); ++sheet) {
        progress.SetMessage(PrintingPageMessage(sheets[sheet], PageCount));
        if (!progress.Running()) {
            printer.abort();
            aborted = true;
            break;
        }
        OriginX = 0;
        OriginY = 0;
        DrawPage(canvas, sheets[sheet]);
        if (!printer.newPage()) {
            printer.abort();
            failed = true;
            break;
        }
    }
    if (!aborted && !failed) {
        if (progress.Running()) {
            progress.SetMessage(PrintingPageMessage(sheets.back(), PageCount));
            OriginX = 0;
            OriginY = 0;
            DrawPage(canvas, sheets.back());
        }
        // A Cancel while the last page was drawn aborts as well: a sheet the
        // user stopped is not printed half drawn.
        if (!progress.Running()) {
            printer.abort();
            aborted = true;
        }
    }
    canvas.end();
    if (!aborted && !failed && !file.Commit()) {
        failed = true;
    }
    progress.Close();
    if (failed) {
        const QString reason =
            file.Error().isEmpty() ? QStringLiteral("the printer stopped.") : file.Error();
        dialogs.ShowMessage(QStringLiteral("Print"),
                            QStringLiteral("Nothing was printed: ") + reason);
        return TPrintOutcome::poFailed;
    }
    return aborted ? TPrintOutcome::poCancelled : TPrintOutcome::poPrinted;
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
