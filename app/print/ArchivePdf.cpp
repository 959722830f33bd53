/*
 * Maps the printer's device pixels into the user space of the PDF file. While a TPdfMarks exists,
 * it takes over the archive's heading and thumbnail callbacks and records each heading's corner
 * and each thumbnail's rectangle, tagged with the current sheet. Index turns these records into
 * the file's outline, links and title.
 */
#include "app/print/ArchivePdf.h"

#include <QPrinter>

#include "app/archive/ArchiveTitle.h"
#include "app/sheet/PageRenderer.h"

namespace corvala {

QTransform PdfUserSpace(const QPrinter& printer) {
    const QPageLayout layout = printer.pageLayout();
    const int resolution = printer.resolution();
    // Example: at 1200 dpi one device pixel becomes 72 / 1200 = 0.06 points.
    const qreal scale = 72.0 / resolution;
    const QRect paint = layout.paintRectPixels(resolution);
    const qreal pageHeight = layout.fullRectPoints().height();
    // Device (x, y) -> ((paint.left + x) * scale, pageHeight - (paint.top + y) * scale).
    return QTransform::fromTranslate(paint.left(), paint.top()) *
           QTransform::fromScale(scale, -scale) * QTransform::fromTranslate(0, pageHeight);
}

TPdfMarks::TPdfMarks(const QPrinter& printer, TPageContext& archive)
    : m_archive(archive),
      m_toPdf(PdfUserSpace(printer)),
      m_headingsBefore(std::move(archive.OnHeadingDrawn)),
      m_thumbnailsBefore(std::move(archive.OnThumbnailDrawn)) {
    archive.OnHeadingDrawn = [this](const QString& folder, const QRect& where) {
        // Only the heading's top-left corner is kept, with the sheet last given to SetSheet.
        const QPointF topLeft = m_toPdf.map(QPointF(where.topLeft()));
        m_headings.push_back({folder, m_sheet, topLeft});
    };
    archive.OnThumbnailDrawn = [this](const QString& path, const QRect& where) {
        const QRectF area = m_toPdf.mapRect(QRectF(where));
        m_links.push_back({m_sheet, area, path});
    };
}

TPdfMarks::~TPdfMarks() {
    m_archive.OnHeadingDrawn = std::move(m_headingsBefore);
    m_archive.OnThumbnailDrawn = std::move(m_thumbnailsBefore);
}

TPdfIndex TPdfMarks::Index(const QString& title) const {
    TPdfIndex index;
    index.Title = title;
    index.Outline = FolderOutline(m_headings, LastPathComponent(m_archive.RootFolder));
    index.Links = m_links;
    return index;
}

}  // namespace corvala
