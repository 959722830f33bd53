#include "app/sheet/ThumbnailLoader.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

#include <QFile>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include "app/platform/BitmapImage.h"
#include "app/platform/DesktopThumbnails.h"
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

// The part of the decoded bitmap that holds the picture. A JPEG decoded at
// M/8 holds it in SourceWidth * M / 8 pixels (its embedded preview's width
// when one serves); the rest of its last column and row is padding.
QSizeF PixelExtent(TGraphic& image) {
    const TBitmap& bitmap = image.PixelBitmap();
    if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(&image)) {
        return {jpeg->SourceWidth() * jpeg->DecodeScale() / 8.0,
                jpeg->SourceHeight() * jpeg->DecodeScale() / 8.0};
    }
    return {double(bitmap.Width()), double(bitmap.Height())};
}

// The image's pixels reduced to size: block averages first, then Qt's
// smooth scaling. Always a copy that owns its pixels (the bitmap goes away
// with its reader). Null when the pixels cannot be produced.
QImage ReducedPixelsAsStored(TGraphic& image, const QSize& size) {
    const TBitmap& bitmap = image.PixelBitmap();
    const QSizeF extent = PixelExtent(image);
    QImage pixels = ResampleBitmap(bitmap, extent.width(), extent.height(), size);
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

// Within about 3 %: the same picture, rounded to other sizes.
bool SameProportions(QSize a, QSize b) {
    const double ratioA = double(a.width()) / a.height();
    const double ratioB = double(b.width()) / b.height();
    return std::abs(ratioA - ratioB) <= 0.03 * std::max(ratioA, ratioB);
}

// The upright picture a shared thumbnail stands for: the size its tags give
// where they agree with its proportions (either way round, since other
// programs tag the size as stored), else the thumbnail's own.
QSize SharedPicture(QSize thumbnail, QSize original) {
    if (original.isEmpty()) {
        return thumbnail;
    }
    if (SameProportions(thumbnail, original)) {
        return original;
    }
    if (SameProportions(thumbnail, original.transposed())) {
        return original.transposed();
    }
    return thumbnail;
}

// The pixels a fit needs on the device.
QSize FitPixels(const TPageLayout& layout, QSize picture, double pixelRatio) {
    const TRect fit = FitThumbnail(layout, picture.width(), picture.height());
    return QSize(std::max(fit.Width(), 0), std::max(fit.Height(), 0)) * pixelRatio;
}

// The cell drawn from a current shared thumbnail that has pixels enough
// (one short in a direction is rounding, not blur); nothing when the cache
// holds none.
std::optional<TRenderedThumbnail> RenderFromDesktop(const TDesktopFile& file,
                                                    const TPageLayout& layout, double pixelRatio) {
    const auto willDo = [&layout, pixelRatio](QSize thumbnail, QSize original) {
        const QSize needed = FitPixels(layout, SharedPicture(thumbnail, original), pixelRatio);
        return thumbnail.width() + 1 >= needed.width() && thumbnail.height() + 1 >= needed.height();
    };
    std::optional<TDesktopThumbnail> found = FindDesktopThumbnail(file, willDo);
    if (!found) {
        return std::nullopt;
    }
    const QSize picture = SharedPicture(found->Pixels.size(), found->Original);
    TRenderedThumbnail result;
    result.Readable = true;
    result.Fit = FitThumbnail(layout, picture.width(), picture.height());
    const QSize needed = FitPixels(layout, picture, pixelRatio);
    if (needed.isEmpty()) {
        return result;
    }
    result.Pixels =
        found->Pixels.size() == needed
            ? std::move(found->Pixels)
            : found->Pixels.scaled(needed, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    result.Pixels.setDevicePixelRatio(pixelRatio);
    return result;
}

// The upright size of the shared thumbnail a picture drawn this large
// leaves: its longer side that of the size folder. None for a picture no
// larger than that: it serves as it is.
QSize SharedThumbnailSize(QSize upright, int drawnLongerSide) {
    const int side = DesktopThumbnailSizeFor(drawnLongerSide);
    const int longer = std::max(upright.width(), upright.height());
    if (longer <= side) {
        return {};
    }
    const auto scaled = [&](int length) {
        return std::max(1, int(std::lround(double(length) * side / longer)));
    };
    return {scaled(upright.width()), scaled(upright.height())};
}

// Reduces the decoded picture once more, to the shared thumbnail's size,
// and writes it. Skipped when the reader handed over fewer pixels than
// that (an embedded preview that only fills the cell).
void ShareThumbnail(TGraphic& reader, const TDesktopFile& file, QSize stored, int orientation,
                    QSize upright) {
    try {
        const QSizeF extent = PixelExtent(reader);
        if (extent.width() + 0.5 < stored.width() || extent.height() + 0.5 < stored.height()) {
            return;
        }
        const QImage pixels = ReducedPixels(reader, stored);
        if (!pixels.isNull()) {
            SaveDesktopThumbnail(file, TurnUpright(pixels, orientation), upright);
        }
    } catch (const std::exception&) {
        // No thumbnail then; the cell is drawn already.
    }
}

// Leaves a record that the file cannot be shown, unless one is there: a
// file that could not be opened at all says nothing of its picture.
void RecordFailureAfterwards(TRenderedThumbnail& result, const TDesktopFile& file) {
    if (result.Failure == QStringLiteral("Cannot open file")) {
        return;
    }
    result.Afterwards = [file] {
        if (!DesktopFailureRecorded(file)) {
            SaveDesktopFailure(file);
        }
    };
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
    std::optional<TDesktopFile> desktop;
    if (options.ShareWithDesktop) {
        desktop = DesktopFileFor(fileName);
    }
    // Shared thumbnails are upright sRGB pictures: they serve only a preview
    // drawn so.
    const bool shareable = desktop && options.Upright && options.ColourManaged;
    if (shareable) {
        if (std::optional<TRenderedThumbnail> shared =
                RenderFromDesktop(*desktop, layout, options.PixelRatio)) {
            return std::move(*shared);
        }
    }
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
        if (desktop) {
            RecordFailureAfterwards(result, *desktop);
        }
        return result;
    }
    const int orientation =
        options.Upright ? GraphicOrientation(*image.Reader) : kOrientationAsStored;
    const bool swapped = OrientationSwapsAxes(orientation);
    const QSize upright =
        swapped ? QSize(image.Height, image.Width) : QSize(image.Width, image.Height);
    const TRect fit = FitThumbnail(layout, upright.width(), upright.height());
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
    // The shared thumbnail this drawing leaves behind, and the stored
    // pixels it needs: the decode must give those too.
    const QSize shared =
        shareable ? SharedThumbnailSize(upright, std::max(stored.width(), stored.height()))
                  : QSize();
    const QSize sharedStored = swapped ? shared.transposed() : shared;
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(image.Reader.get());
        jpeg != nullptr && options.ReducedDecoding) {
        jpeg->SetMinimumDecodeSize(std::max(stored.width(), sharedStored.width()),
                                   std::max(stored.height(), sharedStored.height()));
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
    if (!result.Readable) {
        if (result.Failure.isEmpty()) {
            result.Failure = QStringLiteral("Damaged file");
        }
        if (desktop) {
            RecordFailureAfterwards(result, *desktop);
        }
        return result;
    }
    if (!shared.isEmpty()) {
        result.Afterwards = [reader = std::shared_ptr<TGraphic>(std::move(image.Reader)),
                             file = *desktop, sharedStored, orientation, upright] {
            ShareThumbnail(*reader, file, sharedStored, orientation, upright);
        };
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
        } else if (auto* jpeg = dynamic_cast<TJPEGImage*>(reader.get())) {
            jpeg->SetPreviewBox(boxWidth, boxHeight);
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
