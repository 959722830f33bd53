#pragma once

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QString>

namespace corvala::testing {

// A small JPEG at path, of one colour. With a date taken ("2021:05:01
// 10:00:00"), the exiv2 tool writes it into the file's Exif as
// DateTimeOriginal; with a modification time, the file gets that one.
// False when any step fails.
inline bool WriteDatedJpeg(const QString& path, const QString& dateTaken,
                           const QDateTime& modified = QDateTime(), QColor colour = Qt::gray) {
    QDir().mkpath(QFileInfo(path).path());
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(colour);
    if (!picture.save(path, "JPG")) {
        return false;
    }
    if (!dateTaken.isEmpty()) {
        QProcess exiv2;
        exiv2.start(QStringLiteral("exiv2"),
                    {QStringLiteral("-M"),
                     QStringLiteral("set Exif.Photo.DateTimeOriginal Ascii ") + dateTaken,
                     QStringLiteral("-M"), QStringLiteral("set Exif.Image.Make Ascii Canon"),
                     QStringLiteral("-M"),
                     QStringLiteral("set Exif.Image.Model Ascii Canon EOS 5D"), path});
        if (!exiv2.waitForFinished(30000) || exiv2.exitStatus() != QProcess::NormalExit ||
            exiv2.exitCode() != 0) {
            return false;
        }
    }
    if (modified.isValid()) {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) &&
               file.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    return true;
}

}  // namespace corvala::testing
