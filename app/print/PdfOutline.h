#pragma once

#include <QPointF>
#include <QString>
#include <vector>

namespace corvala {

// A folder heading drawn on a page of a PDF file.
struct TPdfHeading {
    // The archive's entry folder: "/" for the root's own files, "/Trip/Day 1/".
    QString Folder;
    // Pages of the file from 0; the top-left corner of the heading in the
    // page's user space (points, origin bottom-left).
    int Page = 0;
    QPointF TopLeft;
};

// A bookmark and the bookmarks nested under it.
struct TOutlineEntry {
    QString Title;
    int Page = 0;
    QPointF TopLeft;
    std::vector<TOutlineEntry> Children;

    friend bool operator==(const TOutlineEntry&, const TOutlineEntry&) = default;
};

// One bookmark per folder, at its first heading (a folder carried over to
// the next page is headed again there, but bookmarked once), in the order
// the folders first appear. A folder sits under its nearest ancestor with a
// heading of its own (the root's included), else at the top, and is titled
// by its path below that ancestor ("Day 1" under "Trip", "Trip/Day 1" at the
// top). The root's own files are titled rootName ("/" when it is empty).
std::vector<TOutlineEntry> FolderOutline(const std::vector<TPdfHeading>& headings,
                                         const QString& rootName);

}  // namespace corvala
