#pragma once

#include <optional>

#include <QHash>
#include <QString>
#include <QStringList>

#include "imaging/metadata/PictureMetadata.h"

namespace corvala {

class TProgressControl;

// The metadata of an archive's files, by archive entry ("/Trip/a.jpg"),
// read once and then kept for the order and the captions.
using TArchiveMetadata = QHash<QString, TPictureMetadata>;

// The order of the files within each folder.
enum class TFileOrder {
    Name,       // natural name order, as the folder is scanned
    DateTaken,  // by the date each caption shows (see SortArchive)
    Modified,   // by the files' modification time
};

// "name", "date", "mtime" as --sort takes them.
QString FileOrderWord(TFileOrder order);
std::optional<TFileOrder> ParseFileOrder(const QString& word);

// Reads the metadata of the files of fileList that the table does not hold
// yet, on several threads, and adds it. Window events are pumped meanwhile;
// false when the progress control stopped running (the table then holds
// what was read) before every file was read.
bool ReadArchiveMetadata(const QString& rootFolder, const QStringList& fileList,
                         TArchiveMetadata& table, TProgressControl& progress);

// Orders the files of each folder (the runs of entries with the same
// folder; folders keep their places). By date taken, a file without one
// counts by its modification time, the date its caption shows marked, so
// that the dates printed run in order down the page; files with neither
// come last. Equal keys, and files the table does not hold, keep natural
// name order, so the result never depends on the previous order.
void SortArchive(QStringList& fileList, TFileOrder order, const TArchiveMetadata& table);

// What a build and a change of options do before pages are drawn: reads
// the metadata that the order or the captions need (needMetadata), then
// sorts. False when the user stopped the reading.
bool ArrangeArchive(const QString& rootFolder, QStringList& fileList, TArchiveMetadata& table,
                    TFileOrder order, bool needMetadata, TProgressControl& progress);

}  // namespace corvala
