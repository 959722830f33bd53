// Thumbnails of pictures with an embedded colour profile: the preview
// converts only the reduced pixels to sRGB, and must show the same colours
// as converting the whole decoded picture would.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>

#include "app/platform/BitmapImage.h"
#include "app/sheet/PageLayout.h"
#include "app/sheet/ThumbnailLoader.h"
#include "imaging/ReaderFactory.h"

namespace corvala {
namespace {

// colord's test profile whose red and green primaries trade places: a red
// sample is shown green once the profile is honoured.
const QString kSwapped = QStringLiteral("/usr/share/color/icc/colord/SwappedRedAndGreen.icc");

// A red picture whose profile is assigned, not converted to.
bool MakeFixture(const QString& path, const QString& colour) {
    return QProcess::execute(
               QStringLiteral("convert"),
               {QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("xc:") + colour,
                QStringLiteral("-profile"), kSwapped, path}) == 0 &&
           QFile::exists(path);
}

TEST(ColourManagedThumbnail, ReducedPixelsAreConvertedLikeTheWholePicture) {
    if (!QFile::exists(kSwapped)) {
        GTEST_SKIP() << "colord's test profiles are not installed";
    }
    QTemporaryDir folder;
    const struct {
        const char* name;
        const char* colour;
    } cases[] = {
        {"red.png", "#d02020"},
        {"red.tif", "#d02020"},
        {"red-alpha.png", "#d02020c0"},
    };
    TPageLayout layout;
    layout.ThumbWidth = 32;
    layout.ThumbHeight = 24;
    layout.ThumbDivisor = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(MakeFixture(path, QString::fromLatin1(c.colour)));

        TThumbnailOptions options;
        const TRenderedThumbnail managed = RenderThumbnail(path, layout, options);
        ASSERT_TRUE(managed);
        options.ColourManaged = false;
        const TRenderedThumbnail asStored = RenderThumbnail(path, layout, options);
        ASSERT_TRUE(asStored);

        const QRgb shown = managed.Pixels.pixel(16, 12);
        const QRgb stored = asStored.Pixels.pixel(16, 12);
        EXPECT_GT(qGreen(shown), qRed(shown) + 100);
        EXPECT_GT(qRed(stored), qGreen(stored) + 100);
        EXPECT_EQ(qAlpha(shown), qAlpha(stored));

        // The whole picture converted by the reader, as a print at full size
        // gets it.
        auto reader = CreateReader(ReaderKindForFile(path.toStdString()));
        ASSERT_TRUE(reader);
        reader->LoadFromFile(path.toStdString());
        const QRgb whole = BitmapToImage(reader->PixelBitmap()).pixel(32, 24);
        EXPECT_LE(std::abs(qRed(whole) - qRed(shown)), 2);
        EXPECT_LE(std::abs(qGreen(whole) - qGreen(shown)), 2);
        EXPECT_LE(std::abs(qBlue(whole) - qBlue(shown)), 2);
    }
}

}  // namespace
}  // namespace corvala
