#include "app/sheet/ThumbnailLoader.h"

#include <algorithm>
#include <exception>
#include <vector>

#include <QFile>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include "app/platform/BitmapImage.h"
#include "app/sheet/PageLayout.h"
#include "app/sheet/ThumbnailReduce.h"
#include "framework/Bitmap.h"
#include "framework/JPEGImage.h"
#include "imaging/ColourProfiles.h"
#include "imaging/ImageGraphic.h"
#include "imaging/ImageOrientation.h"
#include "imaging/LoadFailure.h"
#include "imaging/ReaderFactory.h"
#include "imaging/formats/ExifOrientation.h"

namespace corvala {

namespace {

// Reduced pixels of a picture whose conversion to sRGB was left to us.
QImage ConvertedToSRGB(QImage pixels, const std::vector<std::uint8_t>& profile) {
    const auto stage = ColourStageFor(profile, TColourLayout::BGRA);
    if (!stage || pixels.isNull()) {
        return pixels;
    }
    // Qt's 32-bit formats lie as B, G, R, A in memory on our platforms; the
    // stage wants colours that are not multiplied by their alpha.
    const QImage::Format wanted =
        pixels.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (pixels.format() != wanted) {
        pixels = pixels.convertToFormat(wanted);
    }
    for (int y = 0; y < pixels.height(); ++y) {
        std::uint8_t* row = pixels.scanLine(y);
        stage->Convert(row, row, std::size_t(pixels.width()));
    }
    return pixels;
}

QImage ReducedPixelsAsStored(TGraphic& image, const QSize& size);

// The image's pixels reduced to size, in sRGB.
QImage ReducedPixels(TGraphic& image, const QSize& size) {
    QImage pixels = ReducedPixelsAsStored(image, size);
    const std::vector<std::uint8_t>& profile = image.PendingColourProfile();
    return profile.empty() ? pixels : ConvertedToSRGB(std::move(pixels), profile);
}

// The image's pixels reduced to size: block averages first, then Qt's
// smooth scaling. Always a copy that owns its pixels (the bitmap goes away
// with its reader). Null when the pixels cannot be produced.
QImage ReducedPixelsAsStored(TGraphic& image, const QSize& size) {
    const TBitmap& bitmap = image.PixelBitmap();
    // A JPEG decoded at M/8 holds its picture in Width * M / 8 pixels; the
    // rest of its last column and row is padding.
    double extentX = bitmap.Width();
    double extentY = bitmap.Height();
    if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(&image)) {
        extentX = jpeg->Width() * jpeg->DecodeScale() / 8.0;
        extentY = jpeg->Height() * jpeg->DecodeScale() / 8.0;
    }
    QImage pixels = ResampleBitmap(bitmap, extentX, extentY, size);
    if (!pixels.isNull()) {
        return pixels;
    }
    // Images with alpha, a transparent colour or few bits: Qt's own smooth
    // scaling keeps their transparency.
    pixels = BitmapToImage(bitmap);
    if (pixels.isNull()) {
        return {};
    }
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
    // The box the picture is fitted into, in the device's pixels: an
    // embedded preview that fills it serves as well as the whole picture.
    const QSize box =
        QSize(layout.ThumbWidth / layout.ThumbDivisor, layout.ThumbHeight / layout.ThumbDivisor) *
        options.PixelRatio;
    TThumbnailImage image =
        options.ReducedDecoding
            ? LoadThumbnail(fileName, box.width(), box.height(), options.ColourManaged)
            : LoadThumbnail(fileName, 0, 0, options.ColourManaged);
    if (!image) {
        result.Failure = image.Failure;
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
    // The size the stored pixels must have before they are turned, in the
    // device's pixels.
    const QSize stored =
        (swapped ? QSize(fit.Height(), fit.Width()) : QSize(fit.Width(), fit.Height())) *
        options.PixelRatio;
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(image.Reader.get());
        jpeg != nullptr && options.ReducedDecoding) {
        jpeg->SetMinimumDecodeSize(stored.width(), stored.height());
    }
    try {
        const QImage pixels = ReducedPixels(*image.Reader, stored);
        if (!pixels.isNull()) {
            result.Pixels = TurnUpright(pixels, orientation);
            result.Pixels.setDevicePixelRatio(options.PixelRatio);
            result.Readable = true;
        }
    } catch (const std::exception& error) {
        // Damaged JPEG data fails only here, when it is decoded.
        result.Failure = QString::fromStdString(LoadFailureReason(error));
    }
    if (!result.Readable && result.Failure.isEmpty()) {
        result.Failure = QStringLiteral("Damaged file");
    }
    return result;
}

TThumbnailImage LoadThumbnail(const QString& fileName, std::int32_t boxWidth,
                              std::int32_t boxHeight, bool colourManaged) {
    TThumbnailImage result;
    try {
        const std::string path = QFile::encodeName(fileName).toStdString();
        auto reader = CreateReader(ReaderKindForFile(path));
        if (!reader) {
            result.Failure = QStringLiteral("Unsupported file");
            return result;
        }
        reader->SetColourManaged(colourManaged);
        // Only the thumbnail's pixels need converting (see ReducedPixels).
        reader->SetColourConversionDeferred(colourManaged);
        if (auto* imageReader = dynamic_cast<TImageGraphic*>(reader.get())) {
            imageReader->SetMinimumDecodeSize(boxWidth, boxHeight);
        }
        reader->LoadFromFile(path);
        const std::int32_t height = reader->Height();
        const std::int32_t width = reader->Width();
        if (width <= 0 || height <= 0) {
            result.Failure = QStringLiteral("Damaged file");
            return result;
        }
        result.Reader = std::move(reader);
        result.Width = width;
        result.Height = height;
    } catch (const std::exception& error) {
        result.Failure = QString::fromStdString(LoadFailureReason(error));
    }
    return result;
}

bool DrawThumbnail(QPainter& canvas, const QRect& target, TGraphic& image) {
    if (target.isEmpty()) {
        return true;
    }
    // The canvas's own pixels: twice the target's on a screen at 200 %.
    const qreal ratio = canvas.device() != nullptr ? canvas.device()->devicePixelRatio() : 1.0;
    const QSize size = target.size() * ratio;
    QImage pixels;
    try {
        pixels = ReducedPixels(image, size);
    } catch (const std::exception&) {
        return false;
    }
    if (pixels.isNull()) {
        return false;
    }
    pixels.setDevicePixelRatio(ratio);
    canvas.drawImage(target.topLeft(), pixels);
    return true;
}

}  // namespace corvala
