#pragma once

#include <QString>
#include <QStringList>
#include <set>
#include <utility>

#include "app/platform/ProgressControl.h"

namespace corvala {

// True when a file name ends in one of the ten image extensions Corvala
// prints (".jpg", ".JPEG", ... in any letter case).
bool IsArchiveImageName(const QString& name);

// Lists the image files below a root folder as paths relative to it
// ("/a.jpg", "/Trip/Day 1/b.png"): the files of a folder first, in natural
// name order, then each subfolder's whole tree. Folders whose name begins
// with a dot are not searched, folders that cannot be read are passed over,
// and a folder reached again through symbolic links is not scanned twice.
// Window events are pumped once per directory entry; the scan stops when
// the progress control is no longer running.
class TArchiveBuilder {
  public:
    TArchiveBuilder(QString rootFolder, TProgressControl& progress, QStringList& fileList);

    // Adds the files of RootFolder + relativePath and of its subfolders.
    // relativePath is "/" for the root, otherwise it begins and ends with "/".
    void ScanFolder(const QString& relativePath);

  private:
    QString m_rootFolder;
    TProgressControl& m_progress;
    QStringList& m_fileList;
    std::set<std::pair<unsigned long long, unsigned long long>> m_scanned;
};

// A whole build: empties fileList, scans from the root, and empties it
// again when the user cancelled, so a cancelled build never leaves a
// partial archive. An empty root (no folder chosen) gives an empty list.
void BuildFileList(const QString& rootFolder, TProgressControl& progress, QStringList& fileList);

}  // namespace corvala
