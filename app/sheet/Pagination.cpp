#include "app/sheet/Pagination.h"

#include "app/sheet/PageLayout.h"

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

TPagination Paginate(const QStringList& fileList, int rows, int columns, TFolderBreaks breaks) {
    TPagination pagination;
    if (fileList.isEmpty()) {
        return pagination;
    }
    const double r = ClampGridCells(rows);
    // Page 1 starts in the title band; every later page half a row below it.
    TRowCursor cursor(0.0, columns);
    const auto n = std::int32_t(fileList.size());
    std::int32_t pageStart = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        // Pagination counts rows half a row higher than the drawing of a page
        // places them (the drawing puts a heading above every page's first
        // file). So a row may start no lower than half a row above the last
        // one, after a file and after a new folder's heading alike; a heading
        // allowed down to the last row itself would push its files' row half
        // off the page. A page that has no file yet is never closed.
        const bool newFolder = cursor.EnterFolder(EntryFolder(fileList[i]));
        if (newFolder && i > pageStart &&
            (breaks == TFolderBreaks::fbFolderPage || cursor.RowPosition() > r - 0.5)) {
            ClosePage(pagination, i - 1);
            cursor.StartPage(0.5);
            pageStart = i;
        } else if (newFolder && i == pageStart && breaks == TFolderBreaks::fbFolderPage) {
            // A page that a full row closed counts the next folder's heading
            // as taken (the drawing's own heading takes that half row): with
            // a page for each folder, every folder's first page holds all its
            // rows, as the drawing lays them out.
            cursor.StartPage(0.5);
        }
        cursor.AdvanceColumn();
        if (cursor.RowPosition() > r - 0.5) {
            ClosePage(pagination, i);
            cursor.StartPage(0.5);
            pageStart = i + 1;
        }
    }
    if (pagination.PageCount == 0 || pagination.PageEnds.back() != n - 1) {
        ClosePage(pagination, n - 1);
    }
    return pagination;
}

bool PageContinuesFolder(const TPagination& pagination, const QStringList& fileList,
                         std::int64_t page) {
    std::int32_t first = 0;
    std::int32_t last = -1;
    return pagination.PageFiles(page, first, last) && first > 0 && last < fileList.size() &&
           EntryFolder(fileList[first]) == EntryFolder(fileList[first - 1]);
}

QString ContinuedHeading(const QString& folder) {
    return folder + QStringLiteral(" (continued)");
}

}  // namespace corvala
