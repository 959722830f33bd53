// Reduced JPEG decoding must look like decoding at full size and reducing:
// within 40 dB PSNR, on real and generated photographs, colour, grey and
// CMYK, at thumbnail sizes from preview to printer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

#include "app/sheet/PageLayout.h"
#include "app/sheet/ThumbnailLoader.h"
#include "tests/support/TestData.h"

namespace corvala {
namespace {

double Psnr(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double dr = qRed(p[col]) - qRed(q[col]);
            const double dg = qGreen(p[col]) - qGreen(q[col]);
            const double db = qBlue(p[col]) - qBlue(q[col]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A thumbnail bitmap of width x height pixels (divisor 1).
TPageLayout LayoutFor(int width, int height) {
    // Only the bitmap size and a divisor of 1 are set; every other field keeps its default.
    TPageLayout layout;
    layout.ThumbWidth = width;
    layout.ThumbHeight = height;
    layout.ThumbDivisor = 1;
    return layout;
}

// Makes a JPEG with ImageMagick's convert, where the fixed seed gives the same picture on every
// run. The result is true only when convert exits with 0 and the file is there, so a missing
// convert reads as failure.
bool Generate(const QString& path, const QStringList& colourArguments) {
    // A photograph-like picture: ImageMagick's plasma fractal, smoothed.
    QStringList arguments = {QStringLiteral("-seed"),   QStringLiteral("7"),
                             QStringLiteral("-size"),   QStringLiteral("1600x1067"),
                             QStringLiteral("plasma:"), QStringLiteral("-blur"),
                             QStringLiteral("0x1.5"),   QStringLiteral("-quality"),
                             QStringLiteral("92"),      QStringLiteral("-sampling-factor"),
                             QStringLiteral("2x2")};
    // The colour arguments go before the path, which convert takes as its output.
    arguments += colourArguments;
    arguments << path;
    return QProcess::execute(QStringLiteral("convert"), arguments) == 0 && QFile::exists(path);
}

TEST(ReducedDecoding, LooksLikeFullSizeDecodingThenReducing) {
    CORVALA_REQUIRE_TESTDATA();
    QStringList photos;
    // monkey12.jpg has 12-bit samples, which this libjpeg does not decode.
    for (const char* name : {"testimgari.jpg", "testimgint.jpg", "testorig.jpg"}) {
        photos << QStringLiteral(CORVALA_TESTDATA_DIR "/jpeg/") + QString::fromLatin1(name);
    }
    QTemporaryDir dir;
    const struct {
        const char* name;
        QStringList arguments;
    } generated[] = {
        {"colour.jpg", {}},
        {"grey.jpg", {QStringLiteral("-colorspace"), QStringLiteral("Gray")}},
        {"cmyk.jpg", {QStringLiteral("-colorspace"), QStringLiteral("CMYK")}},
    };
    for (const auto& g : generated) {
        const QString path = dir.filePath(QString::fromLatin1(g.name));
        // GTEST_SKIP leaves the test, so no case runs without all three generated photos.
        if (!Generate(path, g.arguments)) {
            GTEST_SKIP() << "ImageMagick's convert could not make " << g.name;
        }
        photos << path;
    }
    // Preview cells to printer cells; sizes that fall just past a scale step too.
    const QSize bitmaps[] = {{60, 45}, {101, 76}, {150, 113}, {270, 208}, {333, 250}, {650, 480}};
    // The two option sets differ only in their second field, full against reduced.
    const TThumbnailOptions full{true, false};
    const TThumbnailOptions reduced{true, true};
    int reducedCases = 0;
    // Starts at 99, the value Psnr gives identical images, so any real case lowers it.
    double lowest = 99.0;
    for (const QString& photo : photos) {
        const QImage original(photo);
        for (const QSize& bitmap : bitmaps) {
            const TPageLayout layout = LayoutFor(bitmap.width(), bitmap.height());
            const TRenderedThumbnail a = RenderThumbnail(photo, layout, full);
            const TRenderedThumbnail b = RenderThumbnail(photo, layout, reduced);
            ASSERT_TRUE(a && b) << photo.toStdString();
            // Equal fit and size let Psnr compare the two pixel by pixel.
            ASSERT_EQ(a.Fit, b.Fit);
            ASSERT_EQ(a.Pixels.size(), b.Pixels.size());
            const double psnr = Psnr(a.Pixels, b.Pixels);
            lowest = std::min(lowest, psnr);
            EXPECT_GE(psnr, 40.0) << QFileInfo(photo).fileName().toStdString() << " in "
                                  << bitmap.width() << "x" << bitmap.height();
            // A case counts as reduced when the thumbnail is at most half the photo's width: a
            // thumbnail 101 pixels wide from the 227-pixel testorig.jpg counts (202 ≤ 227), one
            // 150 wide does not (300 > 227).
            reducedCases += b.Pixels.width() * 2 <= original.width();
        }
    }
    // Stored in the test's report output, to one decimal.
    RecordProperty("lowest_psnr_db", QString::number(lowest, 'f', 1).toStdString());
    // Most cases really decoded at a reduced scale.
    EXPECT_GE(reducedCases, 20);
}

}  // namespace
}  // namespace corvala
