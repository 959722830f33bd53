#pragma once

#include <QPrinter>
#include <QString>
#include <QTemporaryFile>
#include <memory>
#include <vector>

#include "framework/Types.h"

namespace corvala {

// The name of the print job: the archive title, or "Corvala Print Task".
QString PrintJobTitle(const QString& archiveTitle);

// The name of the PDF file "Print to File" offers: the job's title with the
// characters a file name cannot hold (or that other systems refuse) replaced,
// and ".pdf" ("Summer 2003.pdf"; "Corvala Print Task.pdf" without a title).
QString PrintFileName(const QString& jobTitle);
// Where that file goes: the Documents folder, or home where there is none.
QString PrintFilePath(const QString& jobTitle, const QString& documentsFolder,
                      const QString& homeFolder);

// The text of the message box shown when Print is pressed before a build.
QString BuildArchiveFirstText();

// "Printing Page 3 of 7".
QString PrintingPageMessage(int page, int pageCount);

// The printable area of the printer's page in device pixels, at 0, 0: what
// a painter on the printer draws on, and what the preview takes its
// proportions from.
TRect PrinterPageRect(const QPrinter& printer);

// The pages a print run prints, first to last.
struct TPageSpan {
    int First = 0;
    int Last = 0;
    friend bool operator==(const TPageSpan&, const TPageSpan&) = default;
};

// The pages for the range chosen in the print dialog: all pages, the pages
// from-to, or the page on view (selection or current page). Everything is
// kept within 1 to pageCount, so a page on view left beyond the end by a
// change of rows or columns prints the last page. pageCount must be >= 1.
TPageSpan ChoosePrintPages(QPrinter::PrintRange range, int fromPage, int toPage, int pageCount,
                           int currentPage);

// The pages of a print run, one entry a sheet, in the order they are
// printed: first to last, repeated copies times (whole sets when collated,
// each page in turn otherwise). copies below 1 count as 1.
std::vector<int> PrintSequence(TPageSpan pages, int copies, bool collate);

// How many copies the program itself must print: those the user asked for
// when the printer cannot make them (a PDF file), else 1.
int CopiesToPrint(const QPrinter& printer);

// A print job to a PDF file is written under a temporary name beside the
// file and put in its place only when the job ends normally, so an aborted
// or failed job leaves no pages behind and an earlier file of that name
// stays as it was. For other printers it does nothing.
class TPdfJobFile {
  public:
    explicit TPdfJobFile(QPrinter& printer);
    ~TPdfJobFile();
    TPdfJobFile(const TPdfJobFile&) = delete;
    TPdfJobFile& operator=(const TPdfJobFile&) = delete;

    // False when the temporary file cannot be made (the folder cannot be
    // written); Error() tells why.
    bool Ready() const { return m_ready; }
    // Puts the finished file in place; false with Error() when that fails.
    bool Commit();
    QString Error() const { return m_error; }
    // The file the job is meant for; empty for a printer.
    QString Target() const { return m_target; }

  private:
    QPrinter& m_printer;
    QString m_target;
    std::unique_ptr<QTemporaryFile> m_temp;
    bool m_ready = true;
    QString m_error;
};

}  // namespace corvala
