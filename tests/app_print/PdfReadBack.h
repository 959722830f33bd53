/*
 * ReadPdfIndex opens a PDF with qpdf and fills a TReadIndex with the document information strings,
 * the catalog's page mode, the page count, the first page's media box height, every /Link
 * annotation and the outline tree. Pages are indexed before the outline is read, because outline
 * destinations point at page objects and become 0-based page numbers only through the
 * object-and-generation map built from the page list. detail::ReadBookmarks then walks the outline
 * depth first, giving each entry its own children in file order.
 */
#pragma once

// What a PDF file holds of its bookmarks, links and document information,
// read back with qpdf's library.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QFile>
#include <QRectF>
#include <QString>
#include <map>
#include <vector>

namespace corvala::testing {

struct TReadBookmark {
    QString Title;
    // From 0; -1 when the destination is no page of the file.
    int Page = -1;
    // Left and Top are the third and fourth items of a five-item destination array, as in a PDF
    // /XYZ destination; they stay 0 for any other destination shape.
    double Left = 0;
    double Top = 0;
    int Count = 0;
    std::vector<TReadBookmark> Kids;
};

struct TReadLink {
    int Page = 0;
    // In the page's user space, bottom-left origin: top() is the lower y.
    QRectF Area;
    QString Uri;
};

struct TReadIndex {
    QString Title;
    QString Creator;
    QString CreationDate;
    QString PageMode;
    int Pages = 0;
    // Upper y of the first page's media box, which is the page height when the box starts at 0;
    // stays 0 for a file with no pages.
    double PageHeight = 0;
    std::vector<TReadBookmark> Outline;
    std::vector<TReadLink> Links;
};

namespace detail {

// A missing key comes back from qpdf as a null object, which is not a string, so absent entries
// read as an empty QString rather than failing.
inline QString Text(QPDFObjectHandle object) {
    return object.isString() ? QString::fromStdString(object.getUTF8Value()) : QString();
}

inline std::vector<TReadBookmark> ReadBookmarks(std::vector<QPDFOutlineObjectHelper> items,
                                                const std::map<QPDFObjGen, int>& pageIndex) {
    std::vector<TReadBookmark> bookmarks;
    for (QPDFOutlineObjectHelper& item : items) {
        TReadBookmark bookmark;
        bookmark.Title = QString::fromStdString(item.getTitle());
        bookmark.Count = item.getCount();
        QPDFObjectHandle dest = item.getDest();
        // Only a five-item explicit destination is decoded; named destinations or other shapes
        // keep Page at -1 and Left and Top at 0.
        if (dest.isArray() && dest.getArrayNItems() == 5) {
            // Item 0 is the target page object; its object number and generation pick its index,
            // and a page not in this file's page list gives -1.
            const auto found = pageIndex.find(dest.getArrayItem(0).getObjGen());
            bookmark.Page = found == pageIndex.end() ? -1 : found->second;
            bookmark.Left = dest.getArrayItem(2).getNumericValue();
            bookmark.Top = dest.getArrayItem(3).getNumericValue();
        }
        // Children are read with the same page map, so nested bookmarks resolve pages the same way
        // at every depth.
        bookmark.Kids = ReadBookmarks(item.getKids(), pageIndex);
        bookmarks.push_back(std::move(bookmark));
    }
    return bookmarks;
}

}  // namespace detail

inline TReadIndex ReadPdfIndex(const QString& path) {
    QPDF pdf;
    // qpdf reports an unreadable or malformed file by throwing from processFile, which fails the
    // calling test rather than returning an empty index.
    pdf.processFile(QFile::encodeName(path).constData());
    TReadIndex index;
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    index.Title = detail::Text(info.getKey("/Title"));
    index.Creator = detail::Text(info.getKey("/Creator"));
    index.CreationDate = detail::Text(info.getKey("/CreationDate"));
    QPDFObjectHandle mode = pdf.getRoot().getKey("/PageMode");
    index.PageMode = mode.isName() ? QString::fromStdString(mode.getName()) : QString();
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    index.Pages = int(pages.size());
    std::map<QPDFObjGen, int> pageIndex;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Every page is entered here before ReadBookmarks runs below; reading the outline inside
        // this loop would leave later pages unresolved.
        pageIndex[pages[i].getObjectHandle().getObjGen()] = int(i);
        if (i == 0) {
            index.PageHeight = pages[i].getMediaBox().getArrayAsRectangle().ury;
        }
        // Only annotations of subtype /Link are taken, page by page, so Links is in page order
        // and, within a page, in the page's annotation order.
        for (QPDFAnnotationObjectHelper& link : pages[i].getAnnotations("/Link")) {
            const QPDFObjectHandle::Rectangle r = link.getRect();
            index.Links.push_back(
                {int(i), QRectF(QPointF(r.llx, r.lly), QPointF(r.urx, r.ury)),
                 QString::fromStdString(
                     link.getObjectHandle().getKey("/A").getKey("/URI").getStringValue())});
        }
    }
    QPDFOutlineDocumentHelper outlines(pdf);
    // Read last, once pageIndex holds every page.
    index.Outline = detail::ReadBookmarks(outlines.getTopLevelOutlines(), pageIndex);
    return index;
}

}  // namespace corvala::testing
