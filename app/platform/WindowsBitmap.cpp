/*
 * Reads a Windows bitmap from the stream's current position to its end and checks the size
 * declared in its header before decoding. Qt then decodes it, and the pixels are copied row by row
 * into this bitmap as pf32bit, with alpha only where the file has it. Every refusal raises
 * EInvalidGraphic.
 */
#include "app/platform/WindowsBitmap.h"

#include <cstring>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "framework/Exceptions.h"
#include "framework/Stream.h"

namespace corvala {

namespace {

// Far above any real bitmap file; a larger "file" is refused before it is
// read into memory.
constexpr std::int64_t kMaxFileBytes = std::int64_t(1) << 30;

[[noreturn]] void RaiseBitmapError(const QString& why) {
    throw EInvalidGraphic("Bitmap image is not valid: " + why.toStdString());
}

}  // namespace

void TWindowsBitmap::ReadFromStream(TStream& stream) {
    // Everything left in the stream counts as the file, so an empty remainder or one over 1 GiB is
    // refused before any memory is allocated.
    const std::int64_t size = stream.Size() - stream.Position();
    if (size <= 0 || size > kMaxFileBytes) {
        RaiseBitmapError(QStringLiteral("unsupported file size"));
    }
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    stream.ReadBuffer(bytes.data(), size);

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Named explicitly: Qt knows neither .rle nor .dib by extension.
    QImageReader reader(&buffer, "bmp");
    // size() reads only the header, so a huge declared picture is refused before read() allocates
    // it. When the header gives no valid size, this check is skipped and read() decides.
    const QSize declared = reader.size();
    if (declared.isValid() &&
        (declared.width() > kMaxDimension || declared.height() > kMaxDimension ||
         RowStrideFor(pf32bit, declared.width()) * declared.height() > kMaxPixelBytes)) {
        RaiseBitmapError(QStringLiteral("unsupported image size"));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        RaiseBitmapError(reader.errorString());
    }
    const bool alpha = image.hasAlphaChannel();
    // Both formats use four bytes a pixel, the layout of pf32bit, so each row is copied with one
    // memcpy of width × 4 bytes.
    image = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);

    ReleaseImage();
    SetPixelFormat(pf32bit);
    SetSize(image.width(), image.height());
    SetHasAlpha(alpha);
    const auto rowBytes = std::size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(ScanLine(y), image.constScanLine(y), rowBytes);
    }
}

}  // namespace corvala
