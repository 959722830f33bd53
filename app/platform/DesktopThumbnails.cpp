#include "app/platform/DesktopThumbnails.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

namespace corvala {

namespace {

struct TSizeFolder {
    const char* Name;
    int Limit;
};

constexpr TSizeFolder kSizeFolders[] = {
    {"normal", kDesktopThumbnailNormal},
    {"large", kDesktopThumbnailLarge},
    {"x-large", kDesktopThumbnailXLarge},
    {"xx-large", kDesktopThumbnailXXLarge},
};

const QString kUriKey = QStringLiteral("Thumb::URI");
const QString kMTimeKey = QStringLiteral("Thumb::MTime");
const QString kSizeKey = QStringLiteral("Thumb::Size");
const QString kWidthKey = QStringLiteral("Thumb::Image::Width");
const QString kHeightKey = QStringLiteral("Thumb::Image::Height");

QString FailureFolder() {
    return DesktopThumbnailRoot() + QStringLiteral("/fail/corvala-") +
           QStringLiteral(CORVALA_VERSION);
}

// Whether a thumbnail's tags describe the file as it is now: the
// modification time must be there and match; URI and size only where they
// are given. (The tags are read from the decoded image: QImageReader's
// text() splits keys at their first colon, and every key here has two.)
bool TagsAreCurrent(const QImage& reader, const TDesktopFile& file) {
    const QString uri = reader.text(kUriKey);
    if (!uri.isEmpty() && uri.toUtf8() != file.Uri) {
        return false;
    }
    bool ok = false;
    const std::int64_t mtime = reader.text(kMTimeKey).trimmed().toLongLong(&ok);
    if (!ok || mtime != file.ModifiedSeconds) {
        return false;
    }
    const QString size = reader.text(kSizeKey);
    return size.isEmpty() || size.trimmed().toLongLong() == file.Size;
}

QSize TaggedOriginal(const QImage& reader) {
    const QSize original(reader.text(kWidthKey).toInt(), reader.text(kHeightKey).toInt());
    return original.width() > 0 && original.height() > 0 ? original : QSize();
}

// Makes one folder 0700 where it is missing; an existing one is left as it
// is (it may be shared with other programs on purpose).
bool EnsurePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), S_IRWXU) == 0) {
        return ::chmod(native.constData(), S_IRWXU) == 0;
    }
    return errno == EEXIST && QFileInfo(path).isDir();
}

// The cache's folders from the root down to folder (a path below the
// root), each made 0700 where it is missing; the folders above the root
// are made as any other.
bool EnsureCacheFolder(const QString& folder) {
    const QString root = DesktopThumbnailRoot();
    if (!QDir().mkpath(QFileInfo(root).path()) || !EnsurePrivateFolder(root)) {
        return false;
    }
    QString path = root;
    for (const QString& part :
         QStringView(folder).mid(root.size()).toString().split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + part;
        if (!EnsurePrivateFolder(path)) {
            return false;
        }
    }
    return true;
}

// Writes the image with the file's tags to folder/name through a temporary
// file in the same folder, so that a reader never sees half a thumbnail.
bool WriteTagged(const QString& folder, const TDesktopFile& file, QImage image, QSize original) {
    if (!EnsureCacheFolder(folder)) {
        return false;
    }
    image.setText(kUriKey, QString::fromLatin1(file.Uri));
    image.setText(kMTimeKey, QString::number(file.ModifiedSeconds));
    image.setText(kSizeKey, QString::number(file.Size));
    if (original.isValid() && !original.isEmpty()) {
        image.setText(kWidthKey, QString::number(original.width()));
        image.setText(kHeightKey, QString::number(original.height()));
    }
    image.setText(QStringLiteral("Software"), QStringLiteral("Corvala " CORVALA_VERSION));
    QTemporaryFile temporary(folder + u'/' + file.Name + QStringLiteral(".XXXXXX"));
    if (!temporary.open() ||
        !temporary.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        return false;
    }
    QImageWriter writer(&temporary, "png");
    // Little compression: thumbnails are small, and writing them is on the
    // workers' time.
    writer.setQuality(80);
    if (!writer.write(image) || !temporary.flush()) {
        return false;
    }
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temporary.fileName()).toStdString(),
                            QFile::encodeName(folder + u'/' + file.Name).toStdString(), error);
    if (error) {
        return false;
    }
    temporary.setAutoRemove(false);
    return true;
}

}  // namespace

QString DesktopThumbnailRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/thumbnails");
}

std::optional<TDesktopFile> DesktopFileFor(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        return std::nullopt;
    }
    const QString root = QFileInfo(DesktopThumbnailRoot()).canonicalFilePath();
    if (!root.isEmpty() && info.canonicalFilePath().startsWith(root + u'/')) {
        return std::nullopt;
    }
    TDesktopFile file;
    file.Path = info.absoluteFilePath();
    file.Uri = QUrl::fromLocalFile(file.Path).toEncoded();
    file.Name =
        QString::fromLatin1(QCryptographicHash::hash(file.Uri, QCryptographicHash::Md5).toHex()) +
        QStringLiteral(".png");
    file.ModifiedSeconds = info.lastModified().toSecsSinceEpoch();
    file.Size = info.size();
    return file;
}

std::optional<TDesktopThumbnail> FindDesktopThumbnail(const TDesktopFile& file,
                                                      const TThumbnailWillDo& willDo) {
    const QString root = DesktopThumbnailRoot();
    for (const TSizeFolder& folder : kSizeFolders) {
        QImageReader reader(root + u'/' + QLatin1String(folder.Name) + u'/' + file.Name, "png");
        const QSize size = reader.size();
        // Larger than its folder allows: not a thumbnail of the standard.
        // The size alone must promise enough before the pixels are read.
        if (!size.isValid() || size.isEmpty() || size.width() > folder.Limit ||
            size.height() > folder.Limit || !willDo(size, QSize())) {
            continue;
        }
        QImage pixels = reader.read();
        if (pixels.isNull() || pixels.size() != size || !TagsAreCurrent(pixels, file)) {
            continue;
        }
        const QSize original = TaggedOriginal(pixels);
        if (willDo(size, original)) {
            return TDesktopThumbnail{std::move(pixels), original};
        }
    }
    return std::nullopt;
}

int DesktopThumbnailSizeFor(int drawnLongerSide) {
    return drawnLongerSide <= kDesktopThumbnailLarge ? kDesktopThumbnailLarge
                                                     : kDesktopThumbnailXLarge;
}

bool SaveDesktopThumbnail(const TDesktopFile& file, const QImage& pixels, QSize original) {
    const int longer = std::max(pixels.width(), pixels.height());
    if (pixels.isNull() || longer > kDesktopThumbnailXLarge) {
        return false;
    }
    const char* folder = longer <= kDesktopThumbnailLarge ? "large" : "x-large";
    return WriteTagged(DesktopThumbnailRoot() + u'/' + QLatin1String(folder), file, pixels,
                       original);
}

bool DesktopFailureRecorded(const TDesktopFile& file) {
    QImageReader reader(FailureFolder() + u'/' + file.Name, "png");
    // An empty picture: one pixel, or a few from another version of ours.
    if (!reader.size().isValid() || reader.size().width() > 16 || reader.size().height() > 16) {
        return false;
    }
    const QImage empty = reader.read();
    return !empty.isNull() && TagsAreCurrent(empty, file);
}

bool SaveDesktopFailure(const TDesktopFile& file) {
    QImage empty(1, 1, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    return WriteTagged(FailureFolder(), file, empty, QSize());
}

}  // namespace corvala
