/*
 * Checks that the main window turns a folder of pictures into a paged preview whose count, label,
 * drawing and navigation buttons agree. The fixture wires both dialogs into the shown window and
 * sets a margin-free printer page and a preview size. It then writes five green bitmaps and asks
 * for one picture per page. Build repeats the application's build: show progress, list the files,
 * go to page 1 and redraw.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeView>

#include "app/archive/ArchiveBuilder.h"
#include "app/platform/PlatformReaders.h"
#include "app/sheet/PageLayout.h"
#include "app/windows/ImageControl.h"
#include "app/windows/MainWindow.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/ProcessingDialog.h"

namespace corvala {
namespace {

// The main window, shown, with a portrait printer page and a folder of five
// pictures, one per page.
class PreviewTest : public testing::Test {
  protected:
    // The members are declared with main first, so it exists before the dialogs take it as their
    // parent.
    PreviewTest() : processing(&main), options(&main) {
        RegisterPlatformReaders();
        main.SetWindows(&processing, &options, nullptr);
        main.resize(800, 540);
        main.show();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
        // 4800 by 6400 dots at 1200 dots an inch, given in points: 288 by 384, a 3:4 portrait
        // page.
        const QPageSize size(QSizeF(4800 * 72.0 / 1200, 6400 * 72.0 / 1200), QPageSize::Point);
        main.Printer().setPageLayout(
            QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        main.Printer().setFullPage(true);
        main.Preview->resize(614, 478);

        // A pure green that GreenPixels tells apart from white paper and from any grey, whose red
        // and blue are never below 40 while its green is above 120.
        QImage green(60, 40, QImage::Format_RGB32);
        green.fill(QColor(0, 160, 0));
        for (int i = 1; i <= 5; ++i) {
            green.save(folder.path() + QStringLiteral("/p%1.bmp").arg(i), "BMP");
        }
        // One row and one column put one picture on each page, so five files make five pages.
        main.RowInput->setValue(1);
        main.ColInput->setValue(1);
    }
    ~PreviewTest() override { processing.Close(); }

    void Build(const QString& root) {
        processing.Show();
        main.RootFolder = root;
        BuildFileList(root, processing, main.FileList);
        main.CurrentPage = 1;
        main.RefreshPreview();
    }

    // Pixels of the picture's green inside the page.
    int GreenPixels() const {
        const QImage& shown = main.Preview->Shown();
        int count = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb p = shown.pixel(x, y);
                count += (qGreen(p) > 120 && qRed(p) < 40 && qBlue(p) < 40) ? 1 : 0;
            }
        }
        return count;
    }

    T_Main main;
    T_Processing processing;
    T_Options options;
    QTemporaryDir folder;
};

TEST_F(PreviewTest, BuildShowsTheFirstPageDrawn) {
    Build(folder.path());
    ASSERT_EQ(main.FileList.size(), 5);
    EXPECT_EQ(main.PageCount, 5);
    EXPECT_EQ(main.PageLabel(), QStringLiteral("Page 1 of 5"));
    // The 3:4 page fills the 478-pixel height, so it is 358 wide (478 × 3/4 = 358.5, cut down);
    // centred in 614 it starts at (614 − 358) / 2 = 128 and ends at 486.
    EXPECT_EQ(main.PageRect, (TRect{128, 0, 486, 478}));
    EXPECT_GT(GreenPixels(), 100);
    // The renderer grew the origin by the preview page's margin.
    EXPECT_EQ(main.OriginX, 128 + 17);
    EXPECT_EQ(main.OriginY, 17);
    EXPECT_FALSE(processing.Running());
}

TEST_F(PreviewTest, NavigationOnAFivePageArchive) {
    Build(folder.path());
    struct Step {
        void (T_Main::*button)();
        qint32 page;
    };
    // Each step is a button and the page it must leave: "<" on the first page and ">" on the last
    // stay put, and "Update" keeps the page.
    const Step steps[] = {
        {&T_Main::SpeedButton3Click, 1},  // "<" on page 1
        {&T_Main::SpeedButton4Click, 2},  // ">"
        {&T_Main::SpeedButton2Click, 5},  // ">>"
        {&T_Main::SpeedButton4Click, 5},  // ">" on page 5
        {&T_Main::SpeedButton3Click, 4},  // "<"
        {&T_Main::Button3Click, 4},       // "Update"
        {&T_Main::SpeedButton1Click, 1},  // "<<"
    };
    for (const Step& step : steps) {
        (main.*step.button)();
        EXPECT_EQ(main.CurrentPage, step.page);
        EXPECT_EQ(main.PageLabel(), QStringLiteral("Page %1 of 5").arg(step.page));
        EXPECT_GT(GreenPixels(), 100);
    }
}

TEST_F(PreviewTest, FewerPagesAfterAnUpdateClampTheCurrentPage) {
    Build(folder.path());
    // On page 5, three columns fit five pictures on two pages, so the update must pull the current
    // page back to the last one.
    main.SpeedButton2Click();
    main.ColInput->setValue(3);
    main.Button3Click();
    EXPECT_EQ(main.PageCount, 2);
    EXPECT_EQ(main.CurrentPage, 2);
}

TEST_F(PreviewTest, BuildingAnEmptyFolderShowsNoPage) {
    Build(folder.path());
    QTemporaryDir empty;
    Build(empty.path());
    EXPECT_EQ(main.PageCount, 0);
    EXPECT_EQ(main.CurrentPage, 0);
    EXPECT_EQ(main.PageLabel(), QStringLiteral("Page 0 of 0"));
    EXPECT_EQ(GreenPixels(), 0);
    const QImage& shown = main.Preview->Shown();
    EXPECT_EQ(QColor(shown.pixel(300, 240)), QColor(Qt::white));
}

}  // namespace
}  // namespace corvala
