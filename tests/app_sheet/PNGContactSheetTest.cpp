// PNG files of every colour type on a contact sheet page: each one loads
// through the application's thumbnail loading and shows in its cell. The
// page is kept as png_contact_sheet.png in the build folder for a look.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>

#include "app/platform/PlatformReaders.h"
#include "app/sheet/PageRenderer.h"
#include "app/sheet/ThumbnailLoader.h"
#include "app_sheet/TestProgress.h"
#include "tests/support/TestData.h"

namespace corvala {
namespace {

const QStringList kFiles = {
    "basn0g01.png", "basn0g02.png", "basn0g04.png", "basn0g08.png", "basn0g16.png",
    "basn2c08.png", "basn2c16.png", "basn3p01.png", "basn3p02.png", "basn3p04.png",
    "basn3p08.png", "basn4a08.png", "basn4a16.png", "basn6a08.png", "basn6a16.png",
    "basi2c08.png", "basi3p04.png", "tbrn2c08.png", "g03n2c08.png", "s09i3p02.png",
};

TEST(PNGContactSheet, EveryColourTypeShowsOnThePage) {
    CORVALA_REQUIRE_TESTDATA();
    RegisterPlatformReaders();
    QTemporaryDir folder;
    const QString suite = QStringLiteral(CORVALA_TESTDATA_DIR) + "/pngsuite/";
    QStringList archive;
    for (const QString& name : kFiles) {
        ASSERT_TRUE(QFile::copy(suite + name, folder.path() + "/" + name));
        archive << "/" + name;
        const TThumbnailImage thumbnail = LoadThumbnail(folder.path() + "/" + name);
        ASSERT_TRUE(thumbnail) << name.toStdString();
        // Each drawn thumbnail has more than one colour.
        QImage cell(64, 64, QImage::Format_RGB32);
        cell.fill(Qt::white);
        {
            QPainter painter(&cell);
            ASSERT_TRUE(DrawThumbnail(painter, QRect(0, 0, 64, 64), *thumbnail.Reader));
        }
        QSet<QRgb> colours;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                colours.insert(cell.pixel(x, y));
            }
        }
        EXPECT_GT(colours.size(), 1) << name.toStdString();
    }

    TPageContext context;
    context.PageRect = {0, 0, 1558, 1195};
    context.FileList = archive;
    context.RootFolder = folder.path();
    context.Rows = 4;
    context.Columns = 5;
    context.Pagination = Paginate(archive, context.Rows, context.Columns);
    context.Title = QStringLiteral("PNG colour types");
    QImage page(1558, 1195, QImage::Format_RGB32);
    page.fill(Qt::white);
    test::TTestProgress progress;
    {
        QPainter painter(&page);
        DrawPage(painter, context, 1, progress);
    }
    EXPECT_TRUE(page.save(QStringLiteral(CORVALA_BINARY_DIR) + "/png_contact_sheet.png"));
}

}  // namespace
}  // namespace corvala
