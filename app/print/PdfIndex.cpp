/*
 * Adds an index to a PDF file that Qt has already written: bookmarks from a nested outline, a link
 * annotation over each thumbnail, and document information. WritePdfIndex opens the source with
 * qpdf and checks the link pages. AddOutline, AddLinks and SetInformation then change the same
 * in-memory document. QPDFWriter writes it to a hidden temporary file beside the target, which is
 * renamed over the target. qpdf reports failures by throwing, so all qpdf work sits in one try
 * block and the exception's text becomes the returned error.
 */
#include "app/print/PdfIndex.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

namespace corvala {

namespace {

using Handle = QPDFObjectHandle;

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// Handle::Rectangle takes the lower-left, then the upper-right corner. In TPdfLink's y-up areas
// the rectangle's top is its lower y, so the order is left, top, right, bottom.
Handle Rectangle(const QRectF& area) {
    return Handle::newArray(
        Handle::Rectangle(area.left(), area.top(), area.right(), area.bottom()));
}

// [page /XYZ left top null]: the page scrolled to the heading, the zoom
// left as the reader has it.
Handle Destination(const std::vector<QPDFPageObjectHelper>& pages, const TOutlineEntry& entry) {
    // pages.at throws for a page beyond the file, and the catch in WritePdfIndex turns that into
    // the returned error.
    return Handle::newArray({pages.at(std::size_t(entry.Page)).getObjectHandle(),
                             Handle::newName("/XYZ"), Handle::newReal(entry.TopLeft.x(), 2),
                             Handle::newReal(entry.TopLeft.y(), 2), Handle::newNull()});
}

// Links the items below parent as its children, /First to /Last; returns
// how many items there are below it, all of them open.
int AddOutlineItems(QPDF& pdf, const std::vector<QPDFPageObjectHelper>& pages, Handle parent,
                    const std::vector<TOutlineEntry>& entries) {
    // Each item is made indirect so that /Parent, /Prev and /Next can refer to it. /Count is set
    // only on items with children, and a positive count keeps them open. For two items where the
    // first has two children, the first gets /Count 2 and the call returns (1 + 2) + (1 + 0) = 4.
    int count = 0;
    Handle previous;
    for (const TOutlineEntry& entry : entries) {
        Handle item = pdf.makeIndirectObject(
            Handle::newDictionary({{"/Title", Handle::newUnicodeString(Utf8(entry.Title))},
                                   {"/Parent", parent},
                                   {"/Dest", Destination(pages, entry)}}));
        // The first item becomes /First, and each later one is chained to the one before. /Last is
        // moved on every pass, so it ends on the last item.
        if (previous.isInitialized()) {
            previous.replaceKey("/Next", item);
            item.replaceKey("/Prev", previous);
        } else {
            parent.replaceKey("/First", item);
        }
        parent.replaceKey("/Last", item);
        const int below = AddOutlineItems(pdf, pages, item, entry.Children);
        if (below > 0) {
            item.replaceKey("/Count", Handle::newInteger(below));
        }
        count += 1 + below;
        previous = item;
    }
    return count;
}

void AddOutline(QPDF& pdf, const std::vector<QPDFPageObjectHelper>& pages,
                const std::vector<TOutlineEntry>& outline) {
    if (outline.empty()) {
        return;
    }
    Handle root =
        pdf.makeIndirectObject(Handle::newDictionary({{"/Type", Handle::newName("/Outlines")}}));
    // The root's /Count is every item in the tree: 4 for the outline of the example above.
    root.replaceKey("/Count", Handle::newInteger(AddOutlineItems(pdf, pages, root, outline)));
    Handle catalog = pdf.getRoot();
    catalog.replaceKey("/Outlines", root);
    // The reader opens with the bookmarks shown.
    catalog.replaceKey("/PageMode", Handle::newName("/UseOutlines"));
}

void AddLinks(QPDF& pdf, const std::vector<QPDFPageObjectHelper>& pages,
              const std::vector<TPdfLink>& links) {
    for (const TPdfLink& link : links) {
        // Throws for a page beyond the file; WritePdfIndex checks link pages first, so its error
        // can name the page.
        Handle page = pages.at(std::size_t(link.Page)).getObjectHandle();
        Handle action =
            Handle::newDictionary({{"/S", Handle::newName("/URI")},
                                   {"/URI", Handle::newString(FileUri(link.Path).toStdString())}});
        // No border: the thumbnail is the link.
        Handle annotation = pdf.makeIndirectObject(Handle::newDictionary(
            {{"/Type", Handle::newName("/Annot")},
             {"/Subtype", Handle::newName("/Link")},
             {"/Rect", Rectangle(link.Area)},
             {"/Border", Handle::newArray({Handle::newInteger(0), Handle::newInteger(0),
                                           Handle::newInteger(0)})},
             {"/A", action}}));
        // Annotations the page already has are kept; a page without an /Annots array gets a new
        // one.
        Handle annotations = page.getKey("/Annots");
        if (!annotations.isArray()) {
            annotations = Handle::newArray();
            page.replaceKey("/Annots", annotations);
        }
        annotations.appendItem(annotation);
    }
}

void SetInformation(QPDF& pdf, const QString& title) {
    Handle trailer = pdf.getTrailer();
    // An existing information dictionary is reused, keeping its other entries; a new one is made
    // only where the trailer has none.
    Handle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(Handle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    if (!title.isEmpty()) {
        info.replaceKey("/Title", Handle::newUnicodeString(Utf8(title)));
    }
    info.replaceKey("/Creator", Handle::newUnicodeString("Corvala"));
    // A creation date already in the file is kept; only a missing one is set to the current time,
    // in PDF date form.
    if (!info.getKey("/CreationDate").isString()) {
        info.replaceKey(
            "/CreationDate",
            Handle::newString(QUtil::qpdf_time_to_pdf_time(QUtil::get_current_qpdf_time())));
    }
}

QString SystemError() {
    // Reads errno, so it must be called right after the failing call, before anything else can
    // change it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

QByteArray FileUri(const QString& path) {
    return QUrl::fromLocalFile(path).toEncoded();
}

QString WritePdfIndex(const QString& source, const QString& target, const TPdfIndex& index) {
    const QFileInfo targetInfo(target);
    // The leading dot hides the file. It lies in target's folder, so the final rename stays within
    // one file system. QTemporaryFile replaces XXXXXX with a unique part.
    QTemporaryFile output(targetInfo.absolutePath() + u'/' + u'.' + targetInfo.fileName() +
                          QStringLiteral(".XXXXXX.pdf"));
    if (!output.open()) {
        return QStringLiteral("cannot write in %1: %2")
            .arg(targetInfo.absolutePath(), output.errorString());
    }
    // Closed so that qpdf can write it by name; the QTemporaryFile keeps the name and deletes the
    // file on any early return.
    output.close();
    try {
        const QByteArray sourceName = QFile::encodeName(source);
        QPDF pdf;
        // qpdf's warnings about the input are not printed; errors still throw.
        pdf.setSuppressWarnings(true);
        pdf.processFile(sourceName.constData());
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        for (const TPdfLink& link : index.Links) {
            // Every link page is checked before anything changes, and the error counts pages from
            // 1: index 5 in a three-page file gives "the file has no page 6".
            if (link.Page < 0 || std::size_t(link.Page) >= pages.size()) {
                return QStringLiteral("the file has no page %1").arg(link.Page + 1);
            }
        }
        AddOutline(pdf, pages, index.Outline);
        AddLinks(pdf, pages, index.Links);
        SetInformation(pdf, index.Title);
        // The writer keeps the name it is given until it is done: the
        // bytes must outlive it.
        const QByteArray outputName = QFile::encodeName(output.fileName());
        QPDFWriter writer(pdf, outputName.constData());
        // The pages' streams are copied as Qt compressed them.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.write();
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
    // The file keeps the permissions the plain one was given.
    if (QFileInfo::exists(target)) {
        QFile::setPermissions(output.fileName(), QFile::permissions(target));
    } else if (QFileInfo::exists(source)) {
        QFile::setPermissions(output.fileName(), QFile::permissions(source));
    }
    // On POSIX, rename replaces target in one step, so readers see either the old file or the
    // whole new one.
    if (std::rename(QFile::encodeName(output.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        return QStringLiteral("cannot replace %1: %2").arg(target, SystemError());
    }
    // The temporary name is gone after the rename; auto-removal is turned off so destroying the
    // object deletes nothing under that name.
    output.setAutoRemove(false);
    return {};
}

}  // namespace corvala
