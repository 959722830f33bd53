#include "app/sheet/ThumbnailLoader.h"

#include <algorithm>
#include <exception>
#include <vector>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include "app/platform/BitmapImage.h"
#include "app/sheet/PageLayout.h"
#include "framework/Bitmap.h"
#include "framework/JPEGImage.h"
#include "imaging/ImageOrientation.h"
#include "imaging/ReaderFactory.h"
#include "imaging/formats/ExifOrientation.h"

namespace corvala {

namespace {

// Averages blocks of source pixels down to about twice the target size, so
// that Qt's smooth scaling (which first copies the whole image into its own
// format) works on a small image. Photographs reduced to a thumbnail spend
// most of their drawing time there otherwise. Opaque 24- and 32-bit images
// only; an empty result means "not worth it or not possible".
QImage AverageDown(const TBitmap& bitmap, const QSize& target) {
    const bool direct = bitmap.PixelFormat() == pf24bit ||
                        ((bitmap.PixelFormat() == pf32bit || bitmap.PixelFormat() == pfDevice) &&
                         !bitmap.HasAlpha());
    if (!direct || bitmap.Transparent()) {
        return {};
    }
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    const int outWidth = std::min(width, std::max(1, target.width() * 2));
    const int outHeight = std::min(height, std::max(1, target.height() * 2));
    if (std::int64_t(outWidth) * 2 > width && std::int64_t(outHeight) * 2 > height) {
        return {};
    }
    const int bytes = bitmap.PixelFormat() == pf24bit ? 3 : 4;
    // Output column x covers source columns starts[x] .. starts[x + 1] - 1.
    std::vector<int> starts(std::size_t(outWidth) + 1);
    for (int x = 0; x <= outWidth; ++x) {
        starts[std::size_t(x)] = int(std::int64_t(x) * width / outWidth);
    }
    QImage out(outWidth, outHeight, QImage::Format_RGB32);
    std::vector<std::uint64_t> sums(std::size_t(outWidth) * 3);
    for (int oy = 0; oy < outHeight; ++oy) {
        const int top = int(std::int64_t(oy) * height / outHeight);
        const int bottom = int(std::int64_t(oy + 1) * height / outHeight);
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = top; y < bottom; ++y) {
            const std::uint8_t* row = bitmap.ScanLine(y);
            for (int ox = 0; ox < outWidth; ++ox) {
                std::uint64_t b = 0, g = 0, r = 0;
                const std::uint8_t* p = row + std::size_t(starts[std::size_t(ox)]) * bytes;
                const std::uint8_t* end = row + std::size_t(starts[std::size_t(ox) + 1]) * bytes;
                for (; p < end; p += bytes) {
                    b += p[0];
                    g += p[1];
                    r += p[2];
                }
                std::uint64_t* sum = &sums[std::size_t(ox) * 3];
                sum[0] += b;
                sum[1] += g;
                sum[2] += r;
            }
        }
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(oy));
        for (int ox = 0; ox < outWidth; ++ox) {
            const std::uint64_t count =
                std::uint64_t(starts[std::size_t(ox) + 1] - starts[std::size_t(ox)]) *
                std::uint64_t(bottom - top);
            const std::uint64_t* sum = &sums[std::size_t(ox) * 3];
            line[ox] = qRgb(int(sum[2] / count), int(sum[1] / count), int(sum[0] / count));
        }
    }
    return out;
}

// The image's pixels reduced to size: block averages first, then Qt's
// smooth scaling. Always a copy that owns its pixels (the bitmap goes away
// with its reader). Null when the pixels cannot be produced.
QImage ReducedPixels(TGraphic& image, const QSize& size) {
    const TBitmap& bitmap = image.PixelBitmap();
    QImage pixels = AverageDown(bitmap, size);
    if (pixels.isNull()) {
        pixels = BitmapToImage(bitmap);
    }
    if (pixels.isNull()) {
        return {};
    }
    // Reducing with area averaging first keeps fine detail from aliasing,
    // which a direct smooth stretch of a photo to a few percent would not.
    if (pixels.size() != size) {
        return pixels.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return pixels.copy();
}

}  // namespace

QImage TurnUpright(const QImage& stored, int orientation) {
    const auto turned = [&stored](int degrees) {
        return stored.transformed(QTransform().rotate(degrees));
    };
    switch (orientation) {
        case 2:
            return stored.mirrored(true, false);
        case 3:
            return stored.mirrored(true, true);
        case 4:
            return stored.mirrored(false, true);
        case 5:
            return turned(90).mirrored(true, false);
        case 6:
            return turned(90);
        case 7:
            return turned(90).mirrored(false, true);
        case 8:
            return turned(270);
        default:
            return stored;
    }
}

TRenderedThumbnail RenderThumbnail(const QString& fileName, const TPageLayout& layout,
                                   const TThumbnailOptions& options) {
    TRenderedThumbnail result;
    TThumbnailImage image = LoadThumbnail(fileName);
    if (!image) {
        return result;
    }
    const int orientation =
        options.Upright ? GraphicOrientation(*image.Reader) : kOrientationAsStored;
    const bool swapped = OrientationSwapsAxes(orientation);
    const TRect fit = swapped ? FitThumbnail(layout, image.Height, image.Width)
                              : FitThumbnail(layout, image.Width, image.Height);
    result.Fit = fit;
    if (fit.Width() <= 0 || fit.Height() <= 0) {
        // Nothing to draw, but the file was read: not a failure.
        result.Readable = true;
        return result;
    }
    // The size the stored pixels must have before they are turned.
    const QSize stored =
        swapped ? QSize(fit.Height(), fit.Width()) : QSize(fit.Width(), fit.Height());
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(image.Reader.get());
        jpeg != nullptr && options.ReducedDecoding) {
        jpeg->SetMinimumDecodeSize(stored.width(), stored.height());
    }
    try {
        const QImage pixels = ReducedPixels(*image.Reader, stored);
        if (!pixels.isNull()) {
            result.Pixels = TurnUpright(pixels, orientation);
            result.Readable = true;
        }
    } catch (const std::exception&) {
        // Damaged JPEG data fails only here, when it is decoded.
    }
    return result;
}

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
        const TBitmap& bitmap = image.PixelBitmap();
        pixels = AverageDown(bitmap, target.size());
        if (pixels.isNull()) {
            pixels = BitmapToImage(bitmap);
        }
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
