/*
 * Checks LoadThumbnail and DrawThumbnail against bitmap and JPEG test data and against hand-made
 * bitmaps. LoadThumbnail chooses a reader from the file's content and then its extension. It
 * returns an image that is true when it loaded, with its size, its reader and, on failure, a
 * reason. DrawThumbnail paints a graphic into a rectangle over white where it is transparent,
 * averaging pixels when it shrinks. It returns false when the data cannot be decoded.
 */
#include "app/sheet/ThumbnailLoader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "JpegFixtures.h"
#include "app/platform/PlatformReaders.h"
#include "app/platform/WindowsBitmap.h"
#include "framework/Bitmap.h"
#include "framework/JPEGImage.h"
#include "tests/support/TestData.h"

namespace corvala {
namespace {

const QString kTestData = QStringLiteral(CORVALA_TESTDATA_DIR);

class ThumbnailLoaderTest : public testing::Test {
  protected:
    // Runs once before the suite's first test, so the platform readers are in place for every
    // load.
    static void SetUpTestSuite() { RegisterPlatformReaders(); }
};

TEST_F(ThumbnailLoaderTest, GoodBitmapsLoadWithTheirSize) {
    CORVALA_REQUIRE_TESTDATA();
    const QStringList files = QDir(kTestData + "/bmp/g").entryList({"*.bmp"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const TThumbnailImage image = LoadThumbnail(kTestData + "/bmp/g/" + name);
        // Every file here must load, match Qt's own size and be read by TWindowsBitmap.
        ASSERT_TRUE(image);
        const QImage reference(kTestData + "/bmp/g/" + name);
        EXPECT_EQ(image.Width, reference.width());
        EXPECT_EQ(image.Height, reference.height());
        EXPECT_NE(dynamic_cast<TWindowsBitmap*>(image.Reader.get()), nullptr);
    }
}

TEST_F(ThumbnailLoaderTest, BadBitmapsFailCleanly) {
    CORVALA_REQUIRE_TESTDATA();
    const QStringList files = QDir(kTestData + "/bmp/b").entryList({"*.bmp"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    // Qt recovers from some of them; whatever loads has a size to draw.
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const TThumbnailImage image = LoadThumbnail(kTestData + "/bmp/b/" + name);
        if (image) {
            EXPECT_GT(image.Width, 0);
            EXPECT_GT(image.Height, 0);
        }
    }
    for (const char* name : {"reallybig.bmp", "badbitcount.bmp", "badheadersize.bmp"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(LoadThumbnail(kTestData + "/bmp/b/" + name));
    }
}

TEST_F(ThumbnailLoaderTest, ReaderFollowsTheContentThenTheExtensionInAnyCase) {
    CORVALA_REQUIRE_TESTDATA();
    QTemporaryDir dir;
    // The copies test extensions in odd case (.JPEG, .Dib), a bitmap under .rle, and a JPEG named
    // .bmp.
    ASSERT_TRUE(QFile::copy(kTestData + "/jpeg/testorig.jpg", dir.path() + "/PHOTO.JPEG"));
    ASSERT_TRUE(QFile::copy(kTestData + "/bmp/g/pal8rle.bmp", dir.path() + "/old.rle"));
    ASSERT_TRUE(QFile::copy(kTestData + "/bmp/g/rgb24.bmp", dir.path() + "/x.Dib"));
    ASSERT_TRUE(QFile::copy(kTestData + "/jpeg/testorig.jpg", dir.path() + "/jpeg.bmp"));
    const TThumbnailImage jpeg = LoadThumbnail(dir.path() + "/PHOTO.JPEG");
    ASSERT_TRUE(jpeg);
    EXPECT_NE(dynamic_cast<TJPEGImage*>(jpeg.Reader.get()), nullptr);
    // testorig.jpg is 227 by 149 pixels.
    EXPECT_EQ(jpeg.Width, 227);
    EXPECT_EQ(jpeg.Height, 149);
    EXPECT_TRUE(LoadThumbnail(dir.path() + "/old.rle"));
    EXPECT_TRUE(LoadThumbnail(dir.path() + "/x.Dib"));
    // A file in another format than its extension says is read as what it is.
    const TThumbnailImage misnamed = LoadThumbnail(dir.path() + "/jpeg.bmp");
    ASSERT_TRUE(misnamed);
    EXPECT_NE(dynamic_cast<TJPEGImage*>(misnamed.Reader.get()), nullptr);
}

TEST_F(ThumbnailLoaderTest, AnUnreadableFileSaysWhy) {
    CORVALA_REQUIRE_TESTDATA();
    QTemporaryDir dir;
    // ASSERT_TRUE in this lambda returns only from the lambda, as fatal assertions need a void
    // function; the test goes on after a failed write.
    const auto write = [&dir](const QString& name, const QByteArray& bytes) {
        QFile file(dir.path() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    QFile twelveBit(kTestData + "/jpeg/monkey12.jpg");
    ASSERT_TRUE(twelveBit.open(QIODevice::ReadOnly));
    write("monkey12.jpg", twelveBit.readAll());
    // The length is given because these bytes hold zeros, where the one-argument QByteArray
    // constructor would stop.
    write("cut.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    write("noextension", QByteArray("plain text"));
    // Each file fails for its own reason: a JPEG with 12-bit samples, a PNG cut short, a name
    // never written, and text with no extension.
    const struct {
        const char* name;
        const char* failure;
    } cases[] = {
        {"monkey12.jpg", "Unsupported: 12-bit JPEG"},
        {"cut.png", "Damaged file"},
        {"missing.jpg", "Cannot open file"},
        {"noextension", "Unsupported file"},
    };
    for (const auto& c : cases) {
        const TThumbnailImage image = LoadThumbnail(dir.path() + "/" + c.name);
        EXPECT_FALSE(image) << c.name;
        EXPECT_EQ(image.Failure, QString(c.failure)) << c.name;
    }
}

TEST_F(ThumbnailLoaderTest, RleBitmapMatchesQtsOwnReading) {
    CORVALA_REQUIRE_TESTDATA();
    const TThumbnailImage image = LoadThumbnail(kTestData + "/bmp/g/pal8rle.bmp");
    ASSERT_TRUE(image);
    const QImage reference =
        QImage(kTestData + "/bmp/g/pal8.bmp").convertToFormat(QImage::Format_RGB32);
    // The reader's bitmap rows are read as QRgb, four bytes a pixel, and compared at every 7th row
    // and 5th column with alpha masked off.
    const TBitmap& bitmap = image.Reader->PixelBitmap();
    ASSERT_EQ(bitmap.Width(), reference.width());
    ASSERT_EQ(bitmap.Height(), reference.height());
    for (int y = 0; y < bitmap.Height(); y += 7) {
        const auto* row = reinterpret_cast<const QRgb*>(bitmap.ScanLine(y));
        for (int x = 0; x < bitmap.Width(); x += 5) {
            ASSERT_EQ(row[x] & 0xFFFFFF, reference.pixel(x, y) & 0xFFFFFF) << x << "," << y;
        }
    }
}

// Draws a 4 x 4 bitmap over a white 8 x 8 canvas and returns the canvas.
QImage DrawOverWhite(TGraphic& graphic) {
    QImage canvas(8, 8, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // A failed draw is reported by EXPECT_TRUE, but the canvas still comes back for the pixel
    // checks.
    EXPECT_TRUE(DrawThumbnail(painter, QRect(0, 0, 8, 8), graphic));
    return canvas;
}

TEST_F(ThumbnailLoaderTest, AlphaIsCompositedOverWhite) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(4, 4);
    bitmap.SetHasAlpha(true);
    for (int y = 0; y < 4; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < 4; ++x) {
            // Black, fully transparent in the top half, opaque below.
            row[x * 4 + 3] = y < 2 ? 0 : 255;
        }
    }
    const QImage canvas = DrawOverWhite(bitmap);
    // The 4 × 4 bitmap fills the 8 × 8 canvas, so canvas row 0 shows a transparent row and row 7
    // an opaque one.
    EXPECT_EQ(canvas.pixel(4, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(canvas.pixel(4, 7) & 0xFFFFFF, 0x000000u);
}

TEST_F(ThumbnailLoaderTest, TransparentColourStaysWhite) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(4, 4);
    bitmap.FillRect({0, 0, 4, 2}, RGBToColor(255, 0, 102));
    bitmap.FillRect({0, 2, 4, 4}, RGBToColor(0, 0, 200));
    // The top half is painted in the transparent colour, so white shows there; the bottom's blue
    // of 200 is 0xC8.
    bitmap.SetTransparentColor(RGBToColor(255, 0, 102));
    bitmap.SetTransparent(true);
    const QImage canvas = DrawOverWhite(bitmap);
    EXPECT_EQ(canvas.pixel(4, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(canvas.pixel(4, 7) & 0xFFFFFF, 0x0000C8u);
}

TEST_F(ThumbnailLoaderTest, LargeReductionsAverageEveryPixel) {
    // A one-pixel checkerboard reduced a hundredfold is an even grey; left
    // half red, right half blue keeps its border in the middle.
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        SCOPED_TRACE(int(format));
        TBitmap bitmap;
        bitmap.SetPixelFormat(format);
        bitmap.SetSize(2001, 1000);
        // Pixels take three or four bytes each, blue first, then green and red.
        const int bytes = format == pf24bit ? 3 : 4;
        for (int y = 0; y < bitmap.Height(); ++y) {
            std::uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < bitmap.Width(); ++x) {
                const bool left = x < 1000;
                // An odd x + y gives 255 and an even one 0, so neighbours always differ and a
                // block's average is close to 127.5.
                const std::uint8_t level = (x + y) % 2 ? 255 : 0;
                row[x * bytes] = left ? 0 : level;      // blue
                row[x * bytes + 1] = left ? level : 0;  // green
                row[x * bytes + 2] = left ? 255 : 0;    // red
            }
        }
        // Drawing 2001 × 1000 into 20 × 10 is about a hundredfold each way. Pixels 3 and 16 lie
        // well inside the red and blue halves, away from the border near column 10.
        QImage canvas(20, 10, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        ASSERT_TRUE(DrawThumbnail(painter, QRect(0, 0, 20, 10), bitmap));
        const QColor leftPixel(canvas.pixel(3, 5));
        const QColor rightPixel(canvas.pixel(16, 5));
        EXPECT_NEAR(leftPixel.red(), 255, 2);
        EXPECT_NEAR(leftPixel.green(), 128, 4);
        EXPECT_NEAR(rightPixel.blue(), 128, 4);
        EXPECT_NEAR(rightPixel.red(), 0, 2);
    }
}

TEST_F(ThumbnailLoaderTest, DamagedJpegDataFailsWhenDrawn) {
    CORVALA_REQUIRE_TESTDATA();
    QFile original(kTestData + "/jpeg/testorig.jpg");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray data = test::WithoutQuantTables(original.readAll());
    QTemporaryDir dir;
    QFile bad(dir.path() + "/bad.jpg");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(data);
    bad.close();
    TThumbnailImage image = LoadThumbnail(bad.fileName());
    ASSERT_TRUE(image);  // the header is fine
    QImage canvas(8, 8, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // The load succeeded, so the failure must come from decoding during the draw.
    EXPECT_FALSE(DrawThumbnail(painter, QRect(0, 0, 8, 8), *image.Reader));
}

}  // namespace
}  // namespace corvala
