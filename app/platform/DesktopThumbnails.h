#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace corvala {

// The thumbnails that file managers share under $XDG_CACHE_HOME/thumbnails
// (freedesktop.org Thumbnail Managing Standard): upright sRGB PNGs named by
// the MD5 of the file's URI, tagged with the file's URI and modification
// time, in folders by size. Every function here may run on any thread and
// touches nothing but the files.

// The largest side of the thumbnails in the size folders.
constexpr int kDesktopThumbnailNormal = 128;
constexpr int kDesktopThumbnailLarge = 256;
constexpr int kDesktopThumbnailXLarge = 512;
constexpr int kDesktopThumbnailXXLarge = 1024;

// $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails.
QString DesktopThumbnailRoot();

// A picture file as the shared cache knows it.
struct TDesktopFile {
    QString Path;    // absolute
    QByteArray Uri;  // file:// and the percent-encoded path
    QString Name;    // hex MD5 of Uri, ".png"
    std::int64_t ModifiedSeconds = 0;
    std::int64_t Size = 0;
};

// The file as it is now on disk; nullopt for a file that cannot be looked
// at, and for files inside the thumbnail cache itself (thumbnails are never
// made of thumbnails).
std::optional<TDesktopFile> DesktopFileFor(const QString& path);

// A thumbnail found in the cache: its upright pixels and the picture's
// size as the thumbnail's tags give it (empty when untagged).
struct TDesktopThumbnail {
    QImage Pixels;
    QSize Original;
};

// Decides from a thumbnail's size and its tagged picture size (possibly
// empty) whether it has pixels enough; asked before the PNG is decoded.
using TThumbnailWillDo = std::function<bool(QSize thumbnail, QSize original)>;

// The smallest thumbnail of the file, from normal to xx-large, that is
// current (its URI and modification time match, and its size where
// tagged) and will do. Nothing when none is.
std::optional<TDesktopThumbnail> FindDesktopThumbnail(const TDesktopFile& file,
                                                      const TThumbnailWillDo& willDo);

// The size folder a picture drawn with this longer side (in device pixels)
// is kept in: large up to 256, else x-large.
int DesktopThumbnailSizeFor(int drawnLongerSide);

// Writes an upright thumbnail (its longer side 256 or 512) of a picture of
// size original into its size folder: to a temporary name in the same
// folder, then renamed over any older one; the file 0600, folders made
// 0700. False when it could not be written.
bool SaveDesktopThumbnail(const TDesktopFile& file, const QImage& pixels, QSize original);

// Failures are kept per program and version (fail/corvala-<version>/): an
// empty PNG with the file's tags, so that no thumbnail is tried again until
// the file changes.
bool DesktopFailureRecorded(const TDesktopFile& file);
bool SaveDesktopFailure(const TDesktopFile& file);

}  // namespace corvala
