#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>

namespace corvala {

// How the archive is cut into pages. PageEnds[k - 1] is the index in the
// file list of the last file of page k; page 1 starts at index 0 and page
// k > 1 at PageEnds[k - 2] + 1. At least one entry is always present; only
// the first PageCount have meaning.
struct TPagination {
    std::int32_t PageCount = 0;
    std::vector<std::int32_t> PageEnds = {0};

    // Index range of a page's files; false for a page outside 1..PageCount.
    bool PageFiles(std::int64_t page, std::int32_t& first, std::int32_t& last) const;
};

// Where folders may break pages.
enum class TFolderBreaks {
    fbWhereFull,   // a folder's files follow the previous folder's on its page
    fbFolderPage,  // every folder starts on a new page, its first row at the top
};

// Cuts the file list into pages of rows x columns cells (each clamped to
// 1..30), starting a new page where the next file or folder heading would
// no longer fit, and before every folder with fbFolderPage.
TPagination Paginate(const QStringList& fileList, int rows, int columns,
                     TFolderBreaks breaks = TFolderBreaks::fbWhereFull);

// True when the page's first file is in the same folder as the previous
// page's last file: the heading at the top of the page carries that folder
// over.
bool PageContinuesFolder(const TPagination& pagination, const QStringList& fileList,
                         std::int64_t page);

// The heading of a folder carried over from the previous page.
QString ContinuedHeading(const QString& folder);

}  // namespace corvala
