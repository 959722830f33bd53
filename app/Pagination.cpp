#include "app/Pagination.h"

#include "app/PageLayout.h"

namespace corvala {

bool TPagination::PageFiles(std::int64_t page, std::int32_t& first, std::int32_t& last) const {
    if (page < 1 || page > PageCount || std::size_t(page) > PageEnds.size()) {
        return false;
    }
    first = page == 1 ? 0 : PageEnds[std::size_t(page - 2)] + 1;
    last = PageEnds[std::size_t(page - 1)];
    return first <= last;
}

namespace {

void ClosePage(TPagination& pagination, std::int32_t lastFile) {
    if (pagination.PageCount == 0) {
        pagination.PageEnds.clear();
    }
    pagination.PageEnds.push_back(lastFile);
    ++pagination.PageCount;
}

}  // namespace

TPagination Paginate(const QStringList& fileList, int rows, int columns) {
    TPagination pagination;
    if (fileList.isEmpty()) {
        return pagination;
    }
    const double r = ClampGridCells(rows);
    // Page 1 starts in the title band; every later page half a row below it.
    TRowCursor cursor(0.0, columns);
    const auto n = std::int32_t(fileList.size());
    for (std::int32_t i = 0; i < n; ++i) {
        // A new folder's heading closes the page only when it overflows the
        // rows; a file already when its row would reach into the last half.
        if (cursor.EnterFolder(EntryFolder(fileList[i])) && cursor.RowPosition() > r) {
            ClosePage(pagination, i - 1);
            cursor.StartPage(0.5);
        }
        cursor.AdvanceColumn();
        if (cursor.RowPosition() > r - 0.5) {
            ClosePage(pagination, i);
            cursor.StartPage(0.5);
        }
    }
    if (pagination.PageCount == 0 || pagination.PageEnds.back() != n - 1) {
        ClosePage(pagination, n - 1);
    }
    return pagination;
}

}  // namespace corvala
