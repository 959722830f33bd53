#pragma once

#include "app/print/PdfResolution.h"
#include "app/sheet/PageRenderer.h"

class QPrinter;

namespace corvala {

class TPrintDialogs;
class TProgressControl;

// How a print run ended.
enum class TPrintOutcome { poPrinted, poNoArchive, poDialogCancelled, poCancelled, poFailed };

// Everything the Print button does after it was pressed: asks the user to
// build first when the archive is empty, paginates for the printer's page,
// lets the print dialog choose the pages, and draws each chosen page (and
// the copies the printer cannot make) on its own sheet. Cancel aborts the
// job, so no sheet is printed half drawn. currentPage is the page on view,
// printed when the dialog chooses the selection or the current page.
// On return archive.PageRect and archive.Pagination hold the printer's
// page and its pagination.
// Into a PDF file the thumbnails go at pdfDpi pixels an inch, and the file
// gets a bookmark per folder, a link from every thumbnail to its file and
// the archive's title; should that fail, the file Qt wrote stays, and a
// message says so.
TPrintOutcome PrintArchive(QPrinter& printer, TPageContext& archive, qint32 currentPage,
                           TPrintDialogs& dialogs, TProgressControl& progress,
                           int pdfDpi = kDefaultPdfDpi);

}  // namespace corvala
