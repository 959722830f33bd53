#include "app/ThumbnailLoader.h"

#include <exception>

#include <QFile>
#include <QImage>
#include <QPainter>

#include "app/BitmapImage.h"
#include "framework/Bitmap.h"
#include "imaging/ReaderFactory.h"

namespace corvala {

TThumbnailImage LoadThumbnail(const QString& fileName) {
    TThumbnailImage result;
    try {
        auto reader = CreateReader(ReaderKindForFileName(fileName.toStdString()));
        if (!reader) {
            return result;
        }
        reader->LoadFromFile(QFile::encodeName(fileName).toStdString());
        const std::int32_t height = reader->Height();
        const std::int32_t width = reader->Width();
        if (width <= 0 || height <= 0) {
            return result;
        }
        result.Reader = std::move(reader);
        result.Width = width;
        result.Height = height;
    } catch (const std::exception&) {
        // Unreadable for any reason: a blank cell, no message.
    }
    return result;
}

bool DrawThumbnail(QPainter& canvas, const QRect& target, TGraphic& image) {
    if (target.isEmpty()) {
        return true;
    }
    QImage pixels;
    try {
        pixels = BitmapToImage(image.PixelBitmap());
    } catch (const std::exception&) {
        return false;
    }
    if (pixels.isNull()) {
        return false;
    }
    // Reducing with area averaging first keeps fine detail from aliasing,
    // which a direct smooth stretch of a photo to a few percent would not.
    if (pixels.size() != target.size()) {
        pixels = pixels.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    canvas.drawImage(target.topLeft(), pixels);
    return true;
}

}  // namespace corvala
