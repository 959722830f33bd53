#pragma once

#include <QRectF>
#include <QString>
#include <vector>

#include "app/print/PdfOutline.h"

namespace corvala {

// A thumbnail that opens its original file when clicked.
struct TPdfLink {
    // Pages of the file from 0; the area in the page's user space (points,
    // origin bottom-left; the rectangle's top is its lower y).
    int Page = 0;
    QRectF Area;
    QString Path;
};

// What a contact sheet's PDF file gets on top of the pages Qt wrote.
struct TPdfIndex {
    QString Title;
    std::vector<TOutlineEntry> Outline;
    std::vector<TPdfLink> Links;
};

// The file:// URI of a local file, percent-encoded.
QByteArray FileUri(const QString& path);

// Reads the PDF file source, adds the bookmarks, the links and the document
// information (Title, Creator "Corvala", a creation date where there is
// none) and writes the result to target, which may be source: through a
// temporary file beside target that is renamed over it, so that target is
// either the old file or the whole new one. Returns why that failed, or an
// empty string; on failure the files are as they were.
QString WritePdfIndex(const QString& source, const QString& target, const TPdfIndex& index);

}  // namespace corvala
