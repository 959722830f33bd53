#pragma once

#include <QRect>
#include <QTransform>
#include <functional>
#include <vector>

#include "app/print/PdfIndex.h"

class QPrinter;

namespace corvala {

struct TPageContext;

// Device pixels of the printer's pages to the user space of the PDF file
// Qt writes: the paint rectangle at the page's margins, 72 / resolution
// points a pixel, y up from the bottom of the page.
QTransform PdfUserSpace(const QPrinter& printer);

// Notes where the headings and thumbnails of a print run into a PDF file
// go, sheet by sheet, through the archive's callbacks (which it gives back
// when it goes), and makes the file's bookmarks and links of them.
class TPdfMarks {
  public:
    TPdfMarks(const QPrinter& printer, TPageContext& archive);
    ~TPdfMarks();
    TPdfMarks(const TPdfMarks&) = delete;
    TPdfMarks& operator=(const TPdfMarks&) = delete;

    // What is drawn from now on goes on this sheet of the file (from 0).
    void SetSheet(int sheet) { m_sheet = sheet; }
    // The bookmarks, links and title of the sheets drawn.
    TPdfIndex Index(const QString& title) const;

  private:
    TPageContext& m_archive;
    const QTransform m_toPdf;
    int m_sheet = 0;
    std::vector<TPdfHeading> m_headings;
    std::vector<TPdfLink> m_links;
    std::function<void(const QString&, const QRect&)> m_headingsBefore;
    std::function<void(const QString&, const QRect&)> m_thumbnailsBefore;
};

}  // namespace corvala
