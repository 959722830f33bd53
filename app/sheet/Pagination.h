#pragma once

#include <cstdint>
#include <vector>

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

// Cuts the file list into pages of rows x columns cells (each clamped to
// 1..30), starting a new page where the next file or folder heading would
// no longer fit.
TPagination Paginate(const QStringList& fileList, int rows, int columns);

}  // namespace corvala
