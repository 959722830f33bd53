// A page drawn for a high-density screen: laid out in logical pixels as on
// any screen, drawn with the device's pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "TestProgress.h"
#include "app/platform/PlatformReaders.h"
#include "app/sheet/PageLayout.h"
#include "app/sheet/PageRenderer.h"
#include "app/sheet/Pagination.h"

namespace corvala {
namespace {

// A 358 x 478 preview page of 2 x 2 cells, one photo, at a device pixel
// ratio.
QImage DrawPreviewPage(const QString& root, qreal ratio) {
    QImage image(QSize(358, 478) * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    TPageContext context;
    context.PageRect = TRect{0, 0, 358, 478};
    context.FileList = {QStringLiteral("/stripes.png")};
    context.RootFolder = root;
    context.Title = QStringLiteral("Stripes");
    context.Rows = 2;
    context.Columns = 2;
    context.Pagination = Paginate(context.FileList, 2, 2);
    test::TTestProgress progress;
    progress.Show();
    QPainter canvas(&image);
    DrawPage(canvas, context, 1, progress);
    return image;
}

// The largest difference between neighbouring pixels along a row.
int Contrast(const QImage& image, int y, int left, int right) {
    int most = 0;
    for (int x = left; x < right; ++x) {
        most = std::max(most, std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x + 1, y))));
    }
    return most;
}

TEST(HiDpiPageTest, ThumbnailsHaveTheDevicesPixels) {
    RegisterPlatformReaders();
    // Black and white stripes one pixel wide, twice as wide and high as the
    // thumbnail area: at twice the density it is drawn pixel for pixel.
    const TPageLayout layout = ComputePageLayout(TRect{0, 0, 358, 478}, 2, 2);
    ASSERT_EQ(layout.ThumbDivisor, 1);
    QImage stripes(layout.ThumbWidth * 2, layout.ThumbHeight * 2, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x) {
        for (int y = 0; y < stripes.height(); ++y) {
            stripes.setPixel(x, y, x % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
    QTemporaryDir dir;
    ASSERT_TRUE(stripes.save(dir.filePath(QStringLiteral("stripes.png"))));

    const QImage normal = DrawPreviewPage(dir.path(), 1.0);
    const QImage dense = DrawPreviewPage(dir.path(), 2.0);
    ASSERT_EQ(dense.size(), normal.size() * 2);
    EXPECT_EQ(dense.devicePixelRatio(), 2.0);

    const TRect area = layout.ThumbRect(1.0, 0);
    const int midY = layout.Margin + area.Top + area.Height() / 2;
    const int left = layout.Margin + area.Left + area.Width() / 4;
    const int right = layout.Margin + area.Left + area.Width() * 3 / 4;
    // One screen pixel cannot show a stripe half its width: grey.
    EXPECT_LT(Contrast(normal, midY, left, right), 64);
    // Two device pixels to the screen pixel show every stripe.
    EXPECT_GT(Contrast(dense, midY * 2, left * 2, right * 2), 192);

    // The same layout: the dense page brought down to the normal size
    // matches it away from the thumbnail.
    const QImage reduced =
        dense.scaled(normal.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int differing = 0;
    for (int y = 0; y < layout.Margin + area.Top; ++y) {
        for (int x = 0; x < normal.width(); ++x) {
            differing += std::abs(qGray(reduced.pixel(x, y)) - qGray(normal.pixel(x, y))) > 96;
        }
    }
    EXPECT_LT(differing, normal.width() * (layout.Margin + area.Top) / 50);
}

}  // namespace
}  // namespace corvala
