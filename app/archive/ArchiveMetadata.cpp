/*
 * Reads picture metadata for archive entries on worker threads, caches it in a table keyed by
 * entry, and sorts the entries within each folder by name or date. ReadArchiveMetadata reads only
 * entries the table lacks. Its workers claim indexes from a shared atomic counter while the
 * calling thread polls the progress control and signals a stop on cancel. SortArchive sorts each
 * run of consecutive entries with the same folder prefix, so the folders keep their places.
 * ArrangeArchive reads metadata only when the order or the caller needs it, then sorts.
 */
#include "app/archive/ArchiveMetadata.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "app/archive/NaturalOrder.h"
#include "app/platform/ProgressControl.h"

namespace corvala {

namespace {

// Reading metadata waits mostly on the disk: a few more threads than cores.
unsigned ReaderThreads(std::size_t files) {
    // hardware_concurrency may return 0, hence the floor of 1. For example, 4 cores and 100 files
    // give min(100, min(8, 16)) = 8 threads, while 3 files give 3.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return unsigned(std::min<std::size_t>(files, std::min(2 * cores, 16u)));
}

// "/Trip/a.jpg" gives "/Trip/", and NameOf gives "a.jpg". Without a slash, lastIndexOf returns -1,
// so the folder is empty and the name is the whole entry.
QString FolderOf(const QString& entry) {
    return entry.left(entry.lastIndexOf(u'/') + 1);
}

QString NameOf(const QString& entry) {
    return entry.mid(entry.lastIndexOf(u'/') + 1);
}

// The moment a file is ordered by; nullopt sorts last.
std::optional<TLocalDateTime> SortDate(const TPictureMetadata* metadata, TFileOrder order) {
    if (metadata == nullptr) {
        return std::nullopt;
    }
    // DateTaken falls back to the modification time when the picture has no taken date; Modified
    // order always uses the modification time.
    if (order == TFileOrder::DateTaken && metadata->DateTaken) {
        return metadata->DateTaken;
    }
    return metadata->Modified;
}

}  // namespace

QString FileOrderWord(TFileOrder order) {
    switch (order) {
        case TFileOrder::Name:
            return QStringLiteral("name");
        case TFileOrder::DateTaken:
            return QStringLiteral("date");
        case TFileOrder::Modified:
            return QStringLiteral("mtime");
    }
    return QString();
}

std::optional<TFileOrder> ParseFileOrder(const QString& word) {
    for (const TFileOrder order : {TFileOrder::Name, TFileOrder::DateTaken, TFileOrder::Modified}) {
        // The match ignores case, so "DATE" parses as DateTaken.
        if (word.compare(FileOrderWord(order), Qt::CaseInsensitive) == 0) {
            return order;
        }
    }
    return std::nullopt;
}

bool ReadArchiveMetadata(const QString& rootFolder, const QStringList& fileList,
                         TArchiveMetadata& table, TProgressControl& progress) {
    QStringList missing;
    for (const QString& entry : fileList) {
        if (!table.contains(entry)) {
            missing.append(entry);
        }
    }
    // Returns before any thread is started when every entry is already cached.
    if (missing.isEmpty()) {
        return true;
    }
    std::vector<std::string> paths;
    paths.reserve(std::size_t(missing.size()));
    for (const QString& entry : missing) {
        // Paths are encoded on the calling thread, so the workers touch only std::string and their
        // own result slots.
        paths.push_back(QFile::encodeName(rootFolder + entry).toStdString());
    }
    // Each slot has one writer, the thread that took its index; the
    // results are read after every thread has been joined.
    std::vector<TPictureMetadata> results(paths.size());
    // Uses char rather than vector<bool>, which packs elements into shared bits; concurrent writes
    // to different indexes would then race.
    std::vector<char> done(paths.size(), 0);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (unsigned t = 0; t < ReaderThreads(paths.size()); ++t) {
        readers.emplace_back([&] {
            // The atomic post-increment hands each index to exactly one thread. stop is checked
            // before each new file, so a file already being read is finished.
            for (std::size_t i = next++; i < paths.size() && !stop; i = next++) {
                results[i] = ReadPictureMetadata(paths[i]);
                done[i] = 1;
                ++finished;
            }
        });
    }
    progress.SetMessage(QStringLiteral("Reading Dates and Camera Data"));
    while (finished < paths.size()) {
        progress.ProcessMessages();
        if (!progress.Running()) {
            // Breaking out still joins every worker below, and each ends after its current file.
            stop = true;
            break;
        }
        // Polls every 20 ms; for example, 37 of 150 files read shows 3700 / 150 = 24 percent.
        progress.SetProgress(int(finished * 100 / paths.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    bool whole = true;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (done[i] != 0) {
            // missing and paths share indexes, so slot i belongs to missing[i]; only completed
            // slots enter the table.
            table.insert(missing[qsizetype(i)], std::move(results[i]));
        } else {
            whole = false;
        }
    }
    progress.HideProgress();
    return whole;
}

void SortArchive(QStringList& fileList, TFileOrder order, const TArchiveMetadata& table) {
    const auto byName = [](const QString& a, const QString& b) {
        return NaturalLess(NameOf(a), NameOf(b));
    };
    const auto byDate = [&](const QString& a, const QString& b) {
        const auto found = [&](const QString& entry) -> const TPictureMetadata* {
            const auto at = table.constFind(entry);
            return at != table.constEnd() ? &*at : nullptr;
        };
        const std::optional<TLocalDateTime> da = SortDate(found(a), order);
        const std::optional<TLocalDateTime> db = SortDate(found(b), order);
        // An entry with a date sorts before one without, so undated files come last.
        if (da.has_value() != db.has_value()) {
            return da.has_value();
        }
        // Both dates exist here because their presence matched; equal dates, or two missing dates,
        // fall through to name order.
        if (da && *da != *db) {
            return *da < *db;
        }
        return NaturalLess(NameOf(a), NameOf(b));
    };
    // Entries are grouped by consecutive runs, not by folder value. A folder whose entries are
    // split by another folder is sorted as separate runs.
    auto runStart = fileList.begin();
    while (runStart != fileList.end()) {
        const QString folder = FolderOf(*runStart);
        const auto runEnd = std::find_if(runStart, fileList.end(), [&](const QString& entry) {
            return FolderOf(entry) != folder;
        });
        if (order == TFileOrder::Name) {
            std::sort(runStart, runEnd, byName);
        } else {
            std::sort(runStart, runEnd, byDate);
        }
        runStart = runEnd;
    }
}

bool ArrangeArchive(const QString& rootFolder, QStringList& fileList, TArchiveMetadata& table,
                    TFileOrder order, bool needMetadata, TProgressControl& progress) {
    // With Name order and no caller need, no metadata is read. A cancelled read returns false
    // before any sorting.
    if ((needMetadata || order != TFileOrder::Name) &&
        !ReadArchiveMetadata(rootFolder, fileList, table, progress)) {
        return false;
    }
    SortArchive(fileList, order, table);
    return true;
}

}  // namespace corvala
