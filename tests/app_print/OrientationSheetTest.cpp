// Photographs stored sideways or mirrored, with the Exif orientation that
// says how to stand them up, printed as a contact sheet and read back from
// the PDF with pdfimages.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>

#include "PrintTestSupport.h"
#include "app/print/BatchPrint.h"
#include "tests/support/ExifWriter.h"

namespace corvala {
namespace {

// The upright picture: four quadrants of distinct colours.
const QRgb kQuadrants[2][2] = {{qRgb(220, 30, 30), qRgb(30, 200, 30)},
                               {qRgb(30, 30, 220), qRgb(230, 220, 30)}};

// Where display pixel (x, y) comes from in the stored pixels (w x h) for
// each orientation, as the Exif standard defines them.
QPoint StoredPoint(int orientation, int x, int y, int w, int h) {
    switch (orientation) {
        case 2:
            return {w - 1 - x, y};
        case 3:
            return {w - 1 - x, h - 1 - y};
        case 4:
            return {x, h - 1 - y};
        case 5:
            return {y, x};
        case 6:
            return {y, h - 1 - x};
        case 7:
            return {w - 1 - y, h - 1 - x};
        case 8:
            return {w - 1 - y, x};
        default:
            return {x, y};
    }
}

// A JPEG whose pixels are the upright picture (width x height) stored as
// the orientation says, tagged with that orientation.
QByteArray TaggedPhoto(int width, int height, int orientation, bool motorola) {
    const bool swap = orientation >= 5;
    const int w = swap ? height : width;
    const int h = swap ? width : height;
    QImage stored(w, h, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QPoint p = StoredPoint(orientation, x, y, w, h);
            stored.setPixel(p, kQuadrants[y * 2 / height][x * 2 / width]);
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "JPG", 95);
    const std::string tagged = test::WithExifOrientation(jpeg.toStdString(), orientation, motorola);
    return QByteArray(tagged.data(), qsizetype(tagged.size()));
}

struct TInk {
    QRect box;
    QRgb quadrant[2][2];
};

// The picture inside an extracted thumbnail bitmap: the bounding box of
// its non-white pixels and the colour at the middle of each quarter.
TInk PictureIn(const QImage& image) {
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) < 235 || qGreen(c) < 235 || qBlue(c) < 235) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    TInk ink{QRect(QPoint(left, top), QPoint(right, bottom)), {}};
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            ink.quadrant[qy][qx] = image.pixel(left + (right - left) * (1 + 2 * qx) / 4,
                                               top + (bottom - top) * (1 + 2 * qy) / 4);
        }
    }
    return ink;
}

bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 &&
           std::abs(qBlue(a) - qBlue(b)) < 40;
}

class OrientationSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = dir.filePath(QStringLiteral("Camera"));
        QDir().mkpath(root);
        // a<o>: landscape shots (3:2), b<o>: portrait shots (2:3); both
        // byte orders of the Exif block.
        for (int orientation = 1; orientation <= 8; ++orientation) {
            for (const bool portrait : {false, true}) {
                QFile file(root + QStringLiteral("/%1%2.jpg")
                                      .arg(portrait ? QStringLiteral("b") : QStringLiteral("a"))
                                      .arg(orientation));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(
                    TaggedPhoto(portrait ? 120 : 180, portrait ? 180 : 120, orientation, portrait));
            }
        }
        options.Folder = root;
        options.OutputFile = dir.filePath(QStringLiteral("sheet.pdf"));
        options.Rows = 5;
        options.Columns = 4;
    }

    // The thumbnails of the printed PDF, in drawing order.
    std::vector<QImage> PrintedThumbnails() {
        QString log;
        QTextStream err(&log);
        EXPECT_EQ(RunBatchPrint(options, err), 0) << log.toStdString();
        const QString prefix = dir.filePath(QStringLiteral("thumb"));
        testing::RunTool(QStringLiteral("pdfimages"),
                         {QStringLiteral("-png"), options.OutputFile, prefix});
        std::vector<QImage> images;
        for (const QString& name :
             QDir(dir.path()).entryList({QStringLiteral("thumb-*.png")}, QDir::Files, QDir::Name)) {
            images.emplace_back(dir.filePath(name));
            QFile::remove(dir.filePath(name));
        }
        return images;
    }

    QTemporaryDir dir;
    QString root;
    TBatchOptions options;
};

TEST_F(OrientationSheetTest, EveryPhotographIsPrintedUpright) {
    const std::vector<QImage> thumbs = PrintedThumbnails();
    ASSERT_EQ(thumbs.size(), 16u);
    for (std::size_t i = 0; i < thumbs.size(); ++i) {
        // Natural order: a1..a8, then b1..b8.
        const bool portrait = i >= 8;
        const int orientation = int(i % 8) + 1;
        const TInk ink = PictureIn(thumbs[i]);
        const double aspect = double(ink.box.width()) / ink.box.height();
        EXPECT_NEAR(aspect, portrait ? 2.0 / 3.0 : 1.5, 0.08)
            << (portrait ? "portrait" : "landscape") << " orientation " << orientation;
        for (int qy = 0; qy < 2; ++qy) {
            for (int qx = 0; qx < 2; ++qx) {
                EXPECT_TRUE(Near(ink.quadrant[qy][qx], kQuadrants[qy][qx]))
                    << (portrait ? "portrait" : "landscape") << " orientation " << orientation
                    << " quarter " << qx << "," << qy << ": " << std::hex << ink.quadrant[qy][qx];
            }
        }
    }
}

TEST_F(OrientationSheetTest, KeepOrientationPrintsThePixelsAsStored) {
    options.TurnUpright = false;
    const std::vector<QImage> thumbs = PrintedThumbnails();
    ASSERT_EQ(thumbs.size(), 16u);
    // a6: a landscape shot stored as a portrait, turned a quarter.
    const TInk ink = PictureIn(thumbs[5]);
    EXPECT_NEAR(double(ink.box.width()) / ink.box.height(), 2.0 / 3.0, 0.08);
    // Its stored top row is the right-hand column of the upright picture.
    EXPECT_TRUE(Near(ink.quadrant[0][0], kQuadrants[0][1]));
    EXPECT_TRUE(Near(ink.quadrant[0][1], kQuadrants[1][1]));
}

}  // namespace
}  // namespace corvala
