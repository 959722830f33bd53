#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QRect>
#include <QString>
#include <QStringList>

#include "app/archive/ArchiveMetadata.h"
#include "app/sheet/CaptionLines.h"
#include "app/sheet/Pagination.h"
#include "framework/Types.h"

class QPaintDevice;
class QPainter;

namespace corvala {

class TProgressControl;
class TThumbnailCache;
class TThumbnailPrefetcher;

// Everything DrawPage needs to know of the archive and the settings.
struct TPageContext {
    // The page on the canvas, and the top-left corner it is drawn from;
    // DrawPage adds the margin to OriginX and OriginY.
    TRect PageRect;
    std::int32_t OriginX = 0;
    std::int32_t OriginY = 0;
    QStringList FileList;
    QString RootFolder;
    TPagination Pagination;
    QString Title;
    int Rows = 10;
    int Columns = 6;
    QString FontFamily = QStringLiteral("Tahoma");
    bool PrintFacing = false;
    bool PrintPageNum = true;
    // Every folder starts on a new page (pagination's fbFolderPage).
    bool FolderPages = false;
    // The heading at the top of a page that carries a folder over says
    // "(continued)".
    bool MarkContinued = true;
    // Photographs are drawn the way their orientation tag says.
    bool TurnUpright = true;
    // Pictures with an embedded colour profile (and CMYK) are shown in sRGB.
    bool ColourManaged = true;
    // The lines under each thumbnail, and the files' metadata they are made
    // of (read when the archive was arranged; none: name lines only).
    TCaptionOptions Captions;
    std::shared_ptr<const TArchiveMetadata> Metadata;
    // Where drawn thumbnails are kept between pages; none: every page
    // decodes its images (print runs, which see each page once).
    TThumbnailCache* Cache = nullptr;
    // Where the thumbnails of the pages next to this one are made ahead;
    // the page takes what is made there instead of making it again.
    TThumbnailPrefetcher* Prefetcher = nullptr;
    // With a Cache (the preview), thumbnails are also read from and left
    // in the desktop's shared thumbnail cache.
    bool ShareThumbnails = true;
    // Told of every file whose picture could not be read (its full path and
    // the reason its cell shows), on the drawing thread.
    std::function<void(const QString& path, const QString& reason)> OnUnreadable;
    // Pixels an inch of the thumbnails' bitmaps on a canvas whose resolution
    // is far finer than a photograph needs (a PDF file); 0: the canvas's own
    // resolution, as the layout's divisor gives it.
    int ThumbnailDpi = 0;
    // Told where each folder heading (its archive entry folder, "Trip/Day 1/")
    // and each thumbnail area (the file's full path) went, in the canvas's
    // coordinates, on the drawing thread: a PDF file's bookmarks and links are
    // laid over them.
    std::function<void(const QString& folder, const QRect& where)> OnHeadingDrawn;
    std::function<void(const QString& path, const QRect& where)> OnThumbnailDrawn;
};

// The pagination of the context's file list under its rows, columns and
// folder breaks: what the preview, the print dialog and "Page N of M" count.
TPagination PaginateArchive(const TPageContext& context);

// Draws one page of the archive on a canvas whose page area is white:
// title, page number, folder headings, captions and thumbnails. Pumps the
// window events once per file through progress, shows the gauge, and stops
// before the next file when progress is no longer Running. Pages are
// numbered from 1; a page outside 1..PageCount draws only the title band.
// The images are read and reduced on worker threads, a few files ahead;
// the canvas and progress are used on the calling thread only.
void DrawPage(QPainter& canvas, TPageContext& context, std::int64_t page,
              TProgressControl& progress);

// Has context's prefetcher make the thumbnails of these pages, in this
// order, as DrawPage would draw them on device, leaving out those in the
// cache; whatever was being made ahead for other pages is dropped. Nothing
// without a prefetcher.
void PrefetchPages(const TPageContext& context, const std::vector<std::int64_t>& pages,
                   const QPaintDevice& device);

}  // namespace corvala
