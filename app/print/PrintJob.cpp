/*
 * Holds the small rules of printing: the job title and PDF file name, the message texts, the pages
 * to print and their order. It also holds TPdfJobFile, which makes a run to a PDF file replace
 * that file in one step. When made, TPdfJobFile points the printer at a hidden temporary file
 * beside the chosen one. After the run, Commit renames that file over the chosen one. The
 * destructor points the printer back at the chosen name where there was one, so Commit must come
 * before the object goes.
 */
#include "app/print/PrintJob.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace corvala {

QString PrintJobTitle(const QString& archiveTitle) {
    return archiveTitle.isEmpty() ? QStringLiteral("Corvala Print Task") : archiveTitle;
}

QString PrintFileName(const QString& jobTitle) {
    QString name;
    // Each character a file system may refuse becomes '-', and leading dots are dropped: " ../a:b
    // " gives "-a-b.pdf". A title left empty gives "Corvala Print Task.pdf".
    for (const QChar c : jobTitle.trimmed()) {
        const bool refused =
            c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c);
        name += refused ? u'-' : c;
    }
    // Not a hidden file.
    while (name.startsWith(u'.')) {
        name.remove(0, 1);
    }
    name = name.trimmed();
    if (name.isEmpty()) {
        name = PrintJobTitle(QString());
    }
    return name + QStringLiteral(".pdf");
}

QString PrintFilePath(const QString& jobTitle, const QString& documentsFolder,
                      const QString& homeFolder) {
    // Falls back to homeFolder when documentsFolder is empty or not an existing folder.
    const QString folder = !documentsFolder.isEmpty() && QFileInfo(documentsFolder).isDir()
                               ? documentsFolder
                               : homeFolder;
    return QDir(folder).filePath(PrintFileName(jobTitle));
}

QString BuildArchiveFirstText() {
    // Each line break is a line feed followed by a carriage return.
    return QStringLiteral("You need to build the archive first!") + QStringLiteral("\n\r\n\r") +
           QStringLiteral("Select the folder to build the archive") + QStringLiteral("\n\r") +
           QStringLiteral("from, then click the Build button.");
}

QString PrintingPageMessage(int page, int pageCount) {
    return QStringLiteral("Printing Page %1 of %2").arg(page).arg(pageCount);
}

TRect PrinterPageRect(const QPrinter& printer) {
    // Only the size of the printable area is used; the rectangle starts at 0,0 in device pixels at
    // the printer's resolution.
    const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
    return TRect{0, 0, paint.width(), paint.height()};
}

TPageSpan ChoosePrintPages(QPrinter::PrintRange range, int fromPage, int toPage, int pageCount,
                           int currentPage) {
    // A document of no pages is treated as one page, so the span is never empty.
    pageCount = std::max(pageCount, 1);
    switch (range) {
        case QPrinter::Selection:
        case QPrinter::CurrentPage: {
            // A selection prints the current page, clamped to the document: page 12 of 10 prints
            // page 10.
            const int page = std::clamp(currentPage, 1, pageCount);
            return {page, page};
        }
        case QPrinter::PageRange:
            // fromPage 0 means no range was chosen and falls through to all pages. A reversed
            // range such as 3 to 2 of 10 prints page 3 alone, since last is clamped up to first.
            if (fromPage > 0) {
                const int first = std::clamp(fromPage, 1, pageCount);
                const int last = std::clamp(toPage, first, pageCount);
                return {first, last};
            }
            break;
        case QPrinter::AllPages:
            break;
    }
    return {1, pageCount};
}

std::vector<int> PrintSequence(TPageSpan pages, int copies, bool collate) {
    copies = std::max(copies, 1);
    std::vector<int> sequence;
    // Pages 1 to 2 in two copies: collated gives 1, 2, 1, 2; uncollated gives 1, 1, 2, 2.
    if (collate) {
        for (int copy = 0; copy < copies; ++copy) {
            for (int page = pages.First; page <= pages.Last; ++page) {
                sequence.push_back(page);
            }
        }
    } else {
        for (int page = pages.First; page <= pages.Last; ++page) {
            sequence.insert(sequence.end(), std::size_t(copies), page);
        }
    }
    return sequence;
}

int CopiesToPrint(const QPrinter& printer) {
    // A printer that makes copies itself is sent each page once; otherwise the run must repeat
    // pages itself, at least once.
    return printer.supportsMultipleCopies() ? 1 : std::max(printer.copyCount(), 1);
}

namespace {

// The permissions a new file gets under the process's umask.
QFile::Permissions NewFilePermissions() {
    // umask can only be read by setting it, so it is set to 0 and restored at once. With mask 022
    // the mode is 0644: read and write for the owner, read for group and others.
    const mode_t mask = umask(0);
    umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFile::Permissions permissions;
    const std::pair<mode_t, QFile::Permission> bits[] = {
        {S_IRUSR, QFile::ReadOwner},  {S_IWUSR, QFile::WriteOwner}, {S_IRGRP, QFile::ReadGroup},
        {S_IWGRP, QFile::WriteGroup}, {S_IROTH, QFile::ReadOther},  {S_IWOTH, QFile::WriteOther}};
    for (const auto& [bit, permission] : bits) {
        if ((mode & bit) != 0) {
            permissions |= permission;
        }
    }
    return permissions;
}

}  // namespace

TPdfJobFile::TPdfJobFile(QPrinter& printer) : m_printer(printer) {
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
        return;
    }
    m_target = printer.outputFileName();
    const QFileInfo target(m_target);
    // A folder cannot be replaced by the PDF file, so this fails before the printer's output is
    // changed.
    if (target.isDir()) {
        m_ready = false;
        m_error = QStringLiteral("%1 is a folder").arg(m_target);
        return;
    }
    // The same hidden name beside the target as WritePdfIndex uses, so the rename in Commit stays
    // within one folder.
    m_temp = std::make_unique<QTemporaryFile>(target.absolutePath() + u'/' + u'.' +
                                              target.fileName() + QStringLiteral(".XXXXXX.pdf"));
    if (!m_temp->open()) {
        m_ready = false;
        m_error = QStringLiteral("cannot write in %1: %2")
                      .arg(QDir::toNativeSeparators(target.absolutePath()), m_temp->errorString());
        m_temp.reset();
        return;
    }
    // Closed so that the printer opens the file by name; until Commit, the QTemporaryFile deletes
    // it when it goes.
    m_temp->close();
    printer.setOutputFileName(m_temp->fileName());
}

TPdfJobFile::~TPdfJobFile() {
    // m_target is empty for printers that do not write a PDF file, whose output name was never
    // changed.
    if (!m_target.isEmpty()) {
        m_printer.setOutputFileName(m_target);
    }
}

bool TPdfJobFile::Commit() {
    if (!m_temp) {
        // No temporary file means either the printer does not write a PDF file, or the constructor
        // failed and set m_ready false with m_error.
        return m_ready;
    }
    const QFileInfo written(m_temp->fileName());
    // An empty file means nothing was written; the earlier target is left untouched.
    if (written.size() <= 0) {
        m_error = QStringLiteral("nothing was written to %1").arg(m_target);
        return false;
    }
    // A new target gets the mode the umask gives a plain new file; an existing target keeps its
    // own.
    QFile::Permissions permissions = NewFilePermissions();
    if (QFileInfo::exists(m_target)) {
        permissions = QFile::permissions(m_target);
    }
    QFile::setPermissions(m_temp->fileName(), permissions);
    // rename() replaces an earlier file in one step.
    if (std::rename(QFile::encodeName(m_temp->fileName()).constData(),
                    QFile::encodeName(m_target).constData()) != 0) {
        m_error = QStringLiteral("cannot write %1: %2")
                      .arg(m_target, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // After the rename the temporary name is gone; auto-removal is turned off before the object is
    // released, so nothing is deleted under that name.
    m_temp->setAutoRemove(false);
    m_temp.reset();
    return true;
}

}  // namespace corvala
