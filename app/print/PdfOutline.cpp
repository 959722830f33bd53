/*
 * Builds the bookmark tree for a contact sheet's folders from the headings drawn on its pages.
 * FolderOutline first keeps one heading per folder, the first in the given order. It then gives
 * each folder the nearest ancestor that also has a heading and titles it by the path below that
 * ancestor. Last, it builds the nested entries recursively from the top folders down. Folders are
 * compared as plain strings ending in '/'.
 */
#include "app/print/PdfOutline.h"

#include <QHash>
#include <optional>

namespace corvala {

namespace {

constexpr QChar kSeparator = u'/';

// "/Trip/Day 1/" -> "/Trip/" -> "/" -> none.
std::optional<QString> ParentFolder(const QString& folder) {
    if (folder.size() <= 1) {
        return std::nullopt;
    }
    // Searching from size - 2 skips the folder's own trailing separator; a folder without another
    // separator has no parent.
    const qsizetype cut = folder.lastIndexOf(kSeparator, folder.size() - 2);
    if (cut < 0) {
        return std::nullopt;
    }
    return folder.left(cut + 1);
}

QString TitleBelow(const QString& folder, const QString& ancestor) {
    QString title = folder.mid(ancestor.size());
    if (title.endsWith(kSeparator)) {
        title.chop(1);
    }
    return title;
}

}  // namespace

std::vector<TOutlineEntry> FolderOutline(const std::vector<TPdfHeading>& headings,
                                         const QString& rootName) {
    // The folders in the order of their first heading.
    std::vector<const TPdfHeading*> firsts;
    QHash<QString, std::size_t> indexOf;
    for (const TPdfHeading& heading : headings) {
        if (!heading.Folder.isEmpty() && !indexOf.contains(heading.Folder)) {
            indexOf.insert(heading.Folder, firsts.size());
            // indexOf maps a folder to its place in firsts; later headings of the same folder are
            // skipped.
            firsts.push_back(&heading);
        }
    }
    // Each folder's nearest headed ancestor, and the titles below it.
    std::vector<std::vector<std::size_t>> children(firsts.size());
    std::vector<std::size_t> tops;
    std::vector<QString> titles(firsts.size());
    for (std::size_t i = 0; i < firsts.size(); ++i) {
        const QString& folder = firsts[i]->Folder;
        std::optional<QString> ancestor = ParentFolder(folder);
        // Climbs past ancestors that have no heading. With headings only for "/" and "/Trip/Day
        // 1/", the latter's ancestor is "/" and its title is "Trip/Day 1".
        while (ancestor && !indexOf.contains(*ancestor)) {
            ancestor = ParentFolder(*ancestor);
        }
        if (folder == QString(kSeparator)) {
            titles[i] = rootName.isEmpty() ? folder : rootName;
        } else {
            titles[i] = TitleBelow(folder, ancestor.value_or(QString(kSeparator)));
        }
        if (ancestor) {
            // Children are added in increasing i, so siblings keep the order in which their
            // folders first appear.
            children[indexOf.value(*ancestor)].push_back(i);
        } else {
            tops.push_back(i);
        }
    }
    // The lambda receives itself as self to recurse, since a lambda cannot name itself.
    const auto build = [&](const auto& self, std::size_t i) -> TOutlineEntry {
        TOutlineEntry entry{titles[i], firsts[i]->Page, firsts[i]->TopLeft, {}};
        for (const std::size_t child : children[i]) {
            entry.Children.push_back(self(self, child));
        }
        return entry;
    };
    std::vector<TOutlineEntry> outline;
    for (const std::size_t top : tops) {
        outline.push_back(build(build, top));
    }
    return outline;
}

}  // namespace corvala
