/*
 * Runs one print job of an archive. It paginates for the printer's page, asks the dialogs for the
 * pages, opens the PDF job file or the printer queue job, and then draws each sheet of the print
 * sequence, starting a new page between sheets. Cancel is checked before each sheet and after the
 * last one. An aborted or failed job is withdrawn; a finished one is committed and released, and a
 * PDF file then gets its bookmarks and links.
 */
#include "app/print/ArchivePrint.h"

#include <QPainter>
#include <QPrinter>
#include <optional>
#include <vector>

#include "app/platform/ProgressControl.h"
#include "app/print/ArchivePdf.h"
#include "app/print/CupsJob.h"
#include "app/print/PrintDialogs.h"
#include "app/print/PrintJob.h"
#include "app/sheet/Pagination.h"

namespace corvala {

namespace {

void DrawSheet(QPainter& canvas, TPageContext& archive, qint32 page, TProgressControl& progress) {
    // The origin is set to 0,0 before each sheet, so no offset left in the archive by earlier
    // drawing shifts the sheet.
    archive.OriginX = 0;
    archive.OriginY = 0;
    DrawPage(canvas, archive, page, progress);
}

}  // namespace

TPrintOutcome PrintArchive(QPrinter& printer, TPageContext& archive, qint32 currentPage,
                           TPrintDialogs& dialogs, TProgressControl& progress, int pdfDpi) {
    const QString jobTitle = PrintJobTitle(archive.Title);
    if (archive.FileList.isEmpty()) {
        dialogs.ShowMessage(QStringLiteral("Try again"), BuildArchiveFirstText());
        return TPrintOutcome::poNoArchive;
    }
    progress.SetMessage(QStringLiteral("Calculating Pages"));
    progress.Show();
    // PaginateArchive works from archive.PageRect, so the rectangle is taken from the printer
    // first.
    archive.PageRect = PrinterPageRect(printer);
    progress.ProcessMessages();
    archive.Pagination = PaginateArchive(archive);
    const qint32 pageCount = archive.Pagination.PageCount;
    // The dialog names a PDF file after it.
    printer.setDocName(jobTitle);
    // The dialog offers pages 1 to pageCount; false means nothing has been started yet, so only
    // the progress dialog needs closing.
    if (!dialogs.ExecPrintDialog(printer, 1, pageCount)) {
        progress.Close();
        return TPrintOutcome::poDialogCancelled;
    }
    const TPageSpan pages = ChoosePrintPages(printer.printRange(), printer.fromPage(),
                                             printer.toPage(), pageCount, currentPage);
    // The print dialog may have chosen another printer or paper.
    archive.PageRect = PrinterPageRect(printer);

    printer.setDocName(jobTitle);
    printer.setCreator(QStringLiteral("Corvala"));
    TPdfJobFile file(printer);
    const bool toPdfFile = !file.Target().isEmpty();
    archive.ThumbnailDpi = toPdfFile ? pdfDpi : 0;
    std::optional<TPdfMarks> marks;
    if (toPdfFile) {
        // The marks exist only for a PDF file, so a printer job installs no callbacks. They are
        // destroyed when the function returns, which gives the archive its callbacks back.
        marks.emplace(printer, archive);
    }
    TCupsJob queueJob(printer);
    // A job file that is not ready reports its own error; otherwise the queue job's problem is
    // used. An empty result means printing may start.
    QString problem = file.Ready() ? queueJob.Problem() : file.Error();
    QPainter canvas;
    // begin() is tried only when nothing has gone wrong yet, so its message never hides an earlier
    // one.
    if (problem.isEmpty() && !canvas.begin(&printer)) {
        problem = QStringLiteral("The printer could not be started.");
    }
    if (!problem.isEmpty()) {
        progress.Close();
        dialogs.ShowMessage(QStringLiteral("Print"),
                            QStringLiteral("Nothing was printed: ") + problem);
        return TPrintOutcome::poFailed;
    }
    // The copies the printer cannot make itself are printed as more sheets.
    const std::vector<int> sheets =
        PrintSequence(pages, CopiesToPrint(printer), printer.collateCopies());
    bool aborted = false;
    bool failed = false;
    // Every sheet but the last is followed by newPage(), so no blank page is added at the end.
    // Example: with four sheets the loop draws indices 0 to 2, and index 3 is drawn below.
    for (std::size_t sheet = 0; sheet + 1 < sheets.size(); ++sheet) {
        progress.SetMessage(PrintingPageMessage(sheets[sheet], pageCount));
        // The message for the sheet is shown before Cancel is checked; abort() ends the print run.
        if (!progress.Running()) {
            printer.abort();
            aborted = true;
            break;
        }
        if (marks) {
            // The sheet index is used, not the page number, because a page printed twice lands on
            // two sheets of the file.
            marks->SetSheet(int(sheet));
        }
        DrawSheet(canvas, archive, sheets[sheet], progress);
        // A failed newPage() ends the run as failed, and the queue job is withdrawn below.
        if (!printer.newPage()) {
            printer.abort();
            failed = true;
            break;
        }
    }
    if (!aborted && !failed) {
        // If Cancel came during the previous sheet, the last sheet is not drawn, and the check
        // below aborts the job.
        if (progress.Running()) {
            progress.SetMessage(PrintingPageMessage(sheets.back(), pageCount));
            if (marks) {
                marks->SetSheet(int(sheets.size() - 1));
            }
            DrawSheet(canvas, archive, sheets.back(), progress);
        }
        // A Cancel while the last page was drawn aborts as well: a sheet the
        // user stopped is not printed half drawn.
        if (!progress.Running()) {
            printer.abort();
            aborted = true;
        }
    }
    // The painter is ended in every case before the job is withdrawn, committed or released.
    canvas.end();
    if (aborted || failed) {
        queueJob.Withdraw();
    } else if (!file.Commit() || !queueJob.Release()) {
        failed = true;
    } else if (marks) {
        progress.SetMessage(QStringLiteral("Adding Bookmarks and Links"));
        // The index is written over the same file it reads. If that fails, the outcome stays
        // poPrinted and only a message is shown.
        const QString indexProblem =
            WritePdfIndex(file.Target(), file.Target(), marks->Index(jobTitle));
        if (!indexProblem.isEmpty()) {
            progress.Close();
            dialogs.ShowMessage(
                QStringLiteral("Print"),
                QStringLiteral("The PDF file was written without its bookmarks and links: ") +
                    indexProblem);
        }
    }
    progress.Close();
    if (failed) {
        // The job file's error is preferred over the queue job's; when both are empty, a generic
        // reason is given.
        QString reason = file.Error().isEmpty() ? queueJob.Error() : file.Error();
        if (reason.isEmpty()) {
            reason = QStringLiteral("the printer stopped.");
        }
        dialogs.ShowMessage(QStringLiteral("Print"),
                            QStringLiteral("Nothing was printed: ") + reason);
        return TPrintOutcome::poFailed;
    }
    return aborted ? TPrintOutcome::poCancelled : TPrintOutcome::poPrinted;
}

}  // namespace corvala
