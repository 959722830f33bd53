/*
 * Walks a folder tree depth first and appends the image files it finds to the caller's list as
 * paths relative to the root. ReadFolder lists one directory's regular files and non-dot folders,
 * each sorted in natural order. ScanFolder adds that folder's image files and then recurses into
 * each subfolder. Each directory's device and inode pair is recorded, so a folder reached again
 * through links is skipped. The progress control is pumped per entry, its Running state ends the
 * scan, and BuildFileList discards the list when the scan was cancelled.
 */
#include "app/archive/ArchiveBuilder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <algorithm>
#include <vector>

#include "app/archive/NaturalOrder.h"
#include "imaging/ReaderFactory.h"

namespace corvala {

namespace {

const QString kBuildingMessage = QStringLiteral("Building File List");

struct TFolderEntries {
    QStringList files;
    QStringList folders;
};

// Reads one folder. Links are followed; only regular files are taken (a
// pipe or device named like a picture would block its reader), and only
// folders whose name does not begin with a dot. An unreadable folder
// yields nothing.
TFolderEntries ReadFolder(const QString& path) {
    TFolderEntries entries;
    const QByteArray encoded = QFile::encodeName(path);
    DIR* dir = opendir(encoded.constData());
    if (dir == nullptr) {
        return entries;
    }
    while (const dirent* entry = readdir(dir)) {
        const QByteArray rawName(entry->d_name);
        if (rawName == "." || rawName == "..") {
            continue;
        }
        // stat, not lstat, follows links, so a link to a folder is descended into and a link to a
        // file is listed.
        struct stat info {};
        const QByteArray full = encoded + '/' + rawName;
        // Entries that vanish during the scan, or links with no target, fail stat and are skipped.
        if (stat(full.constData(), &info) != 0) {
            continue;
        }
        const QString name = QFile::decodeName(rawName);
        if (S_ISDIR(info.st_mode)) {
            if (!name.startsWith(u'.')) {
                entries.folders.append(name);
            }
        } else if (S_ISREG(info.st_mode)) {
            entries.files.append(name);
        }
    }
    closedir(dir);
    // Sorting here makes the result independent of the order readdir returns entries in.
    std::sort(entries.files.begin(), entries.files.end(), NaturalLess);
    std::sort(entries.folders.begin(), entries.folders.end(), NaturalLess);
    return entries;
}

}  // namespace

bool IsArchiveImageName(const QString& name) {
    return ReaderKindForFileName(name.toStdString()) != TReaderKind::None;
}

TArchiveBuilder::TArchiveBuilder(QString rootFolder, TProgressControl& progress,
                                 QStringList& fileList)
    : m_rootFolder(std::move(rootFolder)), m_progress(progress), m_fileList(fileList) {}

void TArchiveBuilder::ScanFolder(const QString& relativePath) {
    m_progress.SetMessage(kBuildingMessage + QStringLiteral("\n\r") + relativePath);
    const QString folder = m_rootFolder + relativePath;
    struct stat info {};
    // insert().second is false when this device and inode were already scanned, which stops cycles
    // through linked folders. The check runs before reading, so the root itself is recorded.
    if (stat(QFile::encodeName(folder).constData(), &info) != 0 ||
        !m_scanned.insert({info.st_dev, info.st_ino}).second) {
        return;
    }
    const TFolderEntries entries = ReadFolder(folder);
    for (const QString& name : entries.files) {
        if (!m_progress.Running()) {
            return;
        }
        m_progress.ProcessMessages();
        if (IsArchiveImageName(name)) {
            // relativePath begins and ends with "/", so "/Trip/" plus "a.jpg" gives "/Trip/a.jpg".
            m_fileList.append(relativePath + name);
        }
    }
    for (const QString& name : entries.folders) {
        if (!m_progress.Running()) {
            return;
        }
        m_progress.ProcessMessages();
        // Recursion depth equals the folder nesting depth.
        ScanFolder(relativePath + name + u'/');
    }
}

void BuildFileList(const QString& rootFolder, TProgressControl& progress, QStringList& fileList) {
    fileList.clear();
    // No folder chosen: an empty archive, not the file system's root.
    if (!rootFolder.isEmpty()) {
        TArchiveBuilder(rootFolder, progress, fileList).ScanFolder(QStringLiteral("/"));
    }
    // A cancel at any depth leaves Running() false, so the partly built list is cleared here.
    if (!progress.Running()) {
        fileList.clear();
    }
}

}  // namespace corvala
