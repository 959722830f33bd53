// Settings that persist, opening a folder (command line and drops) and the
// keyboard.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <memory>

#include "app/sheet/PreviewGeometry.h"
#include "app/windows/ImageControl.h"
#include "app/windows/MainWindow.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/SavedSettings.h"
#include "app_print/PrintTestSupport.h"
#include "tests/support/FakeProgress.h"

namespace corvala {
namespace {

// Tests the main window in everyday use: settings saved and restored through an INI file, bad
// saved values falling back to defaults, opening folders from the command line and by drag and
// drop, keyboard paging, the preview's pixel density, quitting, and button tooltips. TWindows
// builds a main window with its options dialog, a fake progress control and fake print dialogs.
// EverydayUseTest gives each test a temporary folder that holds both the photo albums and the
// settings file. Pump runs the event loop five times, so that events posted while earlier ones are
// handled are also handled before the test checks anything.
void Pump() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

// A main window with its options dialog and a progress control the test
// drives, shown.
struct TWindows {
    // options is handed &main, which works only because main is declared before options and so is
    // built first.
    TWindows() : options(&main), dialogs(std::make_shared<testing::TFakeDialogs>()) {
        progress.running = false;
        main.SetWindows(&progress, &options, nullptr);
        main.SetPrintDialogs(dialogs);
        // The printer writes PDF, so print paths run without a physical printer queue.
        main.Printer().setOutputFormat(QPrinter::PdfFormat);
    }
    // At the size the other window tests use, unless the settings placed it.
    void Show(bool resize = true) {
        // Show(false) is for a window whose saved geometry has just been applied, so that size is
        // kept and can be checked.
        if (resize) {
            main.resize(800, 540);
        }
        main.show();
        Pump();
    }

    T_Main main;
    T_Options options;
    testing::TFakeProgress progress;
    std::shared_ptr<testing::TFakeDialogs> dialogs;
};

class EverydayUseTest : public ::testing::Test {
  protected:
    // A folder of count empty photos, one a page once rows and columns are 1.
    QString MakeAlbum(const QString& name, int count) {
        // Files are named p1.jpg to p<count>.jpg, counting from 1; the name may hold subfolders,
        // as in "Trip/Summer 2003".
        const QString root = dir.filePath(name);
        for (int i = 1; i <= count; ++i) {
            testing::Touch(root + QStringLiteral("/p%1.jpg").arg(i));
        }
        return root;
    }

    QSettings Settings() const {
        // The file lives in the temporary folder, so each test starts with no settings. QSettings
        // is a QObject and cannot be copied, so this return relies on guaranteed copy elision;
        // each call opens a new object on the same file.
        return QSettings(dir.filePath(QStringLiteral("corvala.conf")), QSettings::IniFormat);
    }

    QTemporaryDir dir;
};

// Gives the first of two installed families, or an empty string when neither is installed, in
// which case the tests skip the font checks.
QString OtherFont() {
    for (const QString& family : {QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Sans")}) {
        if (QFontDatabase::hasFamily(family)) {
            return family;
        }
    }
    return QString();
}

TEST_F(EverydayUseTest, SettingsAreWrittenAndReadBack) {
    const QString album = MakeAlbum(QStringLiteral("Album"), 1);
    {
        TWindows first;
        first.Show();
        ASSERT_TRUE(first.main.SelectFolder(album));
        first.main.RowInput->setValue(4);
        first.main.ColInput->setValue(3);
        if (!OtherFont().isEmpty()) {
            first.main.SetFontName(OtherFont());
        }
        // Flipping every box makes each stored value differ from its default, whatever that
        // default is.
        for (QCheckBox* box : first.options.findChildren<QCheckBox*>()) {
            box->setChecked(!box->isChecked());
        }
        first.main.Printer().setPageSize(QPageSize(QPageSize::Letter));
        first.main.Printer().setPageOrientation(QPageLayout::Landscape);
        first.main.SetLeftPanelWidth(260);
        first.main.resize(700, 500);
        Pump();
        // settings must outlive the close below, because the window keeps only a pointer to it.
        QSettings settings = Settings();
        // Through the window's own closing, as at the end of a run.
        first.main.SetSettings(&settings);
        first.main.close();
    }

    TWindows second;
    QSettings settings = Settings();
    // Returns true here, where every value was accepted; compare the stored bad values below,
    // where it returns false.
    EXPECT_TRUE(second.main.SetSettings(&settings));
    second.Show(false);
    EXPECT_EQ(second.main.SelectedFolder(), album);
    EXPECT_EQ(second.main.Rows(), 4);
    EXPECT_EQ(second.main.Columns(), 3);
    if (!OtherFont().isEmpty()) {
        EXPECT_EQ(second.main.FontName(), OtherFont());
    }
    // Every check box of the dialog, whatever it holds, comes back turned.
    const T_Options defaults;
    const QList<QCheckBox*> boxes = second.options.findChildren<QCheckBox*>();
    const QList<QCheckBox*> defaultBoxes = defaults.findChildren<QCheckBox*>();
    // Boxes are paired by index, which relies on two dialogs built the same way listing their
    // children in the same order.
    ASSERT_EQ(boxes.size(), defaultBoxes.size());
    ASSERT_GE(boxes.size(), 2);
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        EXPECT_NE(boxes[i]->isChecked(), defaultBoxes[i]->isChecked())
            << boxes[i]->text().toStdString();
    }
    EXPECT_EQ(second.main.Printer().pageLayout().pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(second.main.Printer().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(second.main.size(), QSize(700, 500));
    // The first pane of the splitter carries the left panel width.
    EXPECT_EQ(second.main.Splitter1->sizes().value(0), 260);
}

// A value that no longer applies leaves the control at its default.
TEST_F(EverydayUseTest, SettingsThatNoLongerApplyFallBackToTheDefaults) {
    // Each value is out of range, of the wrong type, empty, or names something that does not
    // exist.
    const char* const badValues[][2] = {
        {"Archive/Folder", "/no/such/folder/anywhere"},
        {"Archive/Rows", "31"},
        {"Archive/Columns", "ten"},
        {"Archive/Font", "No Such Typeface At All"},
        {"Options/Print Facing Pages", "maybe"},
        {"Options/Print Page Numbers", ""},
        {"Printer/Name", "A printer long gone"},
        {"Printer/Paper", "Napkin"},
        {"Printer/Orientation", "sideways"},
        {"Window/Geometry", "not a geometry"},
        {"Window/LeftPanelWidth", "12"},
    };
    {
        // The QSettings is destroyed at the end of this block, which writes the values to the file
        // before the window reads it.
        QSettings settings = Settings();
        for (const auto& [key, value] : badValues) {
            settings.setValue(QString::fromLatin1(key), QString::fromLatin1(value));
        }
    }
    // fresh supplies the defaults that depend on the machine, such as the printer and the starting
    // folder.
    TWindows fresh;
    TWindows restored;
    QSettings settings = Settings();
    EXPECT_FALSE(restored.main.SetSettings(&settings));
    fresh.Show();
    restored.Show();
    EXPECT_EQ(restored.main.SelectedFolder(), fresh.main.SelectedFolder());
    // 31 rows and "ten" columns were rejected, leaving the defaults of 10 and 6.
    EXPECT_EQ(restored.main.Rows(), 10);
    EXPECT_EQ(restored.main.Columns(), 6);
    EXPECT_EQ(restored.main.FontName(), QStringLiteral("Tahoma"));
    EXPECT_FALSE(restored.main.PrintFacingPages());
    // The empty value leaves page numbers at their default of on.
    EXPECT_TRUE(restored.main.PrintPageNumbers());
    EXPECT_EQ(restored.main.Printer().printerName(), fresh.main.Printer().printerName());
    EXPECT_EQ(restored.main.Printer().pageLayout().pageSize().id(),
              fresh.main.Printer().pageLayout().pageSize().id());
    EXPECT_EQ(restored.main.Printer().pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(restored.main.Splitter1->sizes().value(0), fresh.main.Splitter1->sizes().value(0));
}

TEST_F(EverydayUseTest, WithoutSettingsNothingIsRemembered) {
    TWindows windows;
    windows.Show();
    windows.main.RowInput->setValue(3);
    windows.main.close();
    // The tests' own settings folder (XDG_CONFIG_HOME) stays empty.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty());
    EXPECT_TRUE(QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(EverydayUseTest, OpeningAFolderSelectsNamesAndBuildsIt) {
    const QString album = MakeAlbum(QStringLiteral("Trip/Summer 2003"), 3);
    TWindows windows;
    // Requested before the window is shown; the folder is opened by Show and the Pump that
    // follows.
    windows.main.OpenFolderWhenShown(album);
    // With one row and one column, three photos give three pages.
    windows.main.RowInput->setValue(1);
    windows.main.ColInput->setValue(1);
    windows.Show();
    Pump();
    EXPECT_EQ(windows.main.SelectedFolder(), album);
    // The parent in the tree is expanded, so the selected folder is visible.
    EXPECT_TRUE(
        windows.main.PathSelect->isExpanded(windows.main.PathSelect->currentIndex().parent()));
    // The title is the folder's last path component, with its space kept.
    EXPECT_EQ(windows.main.ArchiveTitle(), QStringLiteral("Summer 2003"));
    EXPECT_EQ(windows.main.RootFolder, album);
    EXPECT_EQ(windows.main.FileList.size(), 3);
    EXPECT_EQ(windows.main.PageLabel(), QStringLiteral("Page 1 of 3"));
}

// Dropping a folder opens it; dropping a file opens the folder it is in.
TEST_F(EverydayUseTest, DroppingAFolderOrAFileOpensTheFolder) {
    const QString album = MakeAlbum(QStringLiteral("Dropped"), 2);
    const QString other = MakeAlbum(QStringLiteral("Other"), 1);
    TWindows windows;
    windows.Show();
    // First the folder itself, then a file inside another folder, which must open that other
    // folder.
    for (const auto& [dropped, folder] :
         {std::pair(album, album), std::pair(other + QStringLiteral("/p1.jpg"), other)}) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dropped)});
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // The drag must be accepted on entry, or no drop would follow.
        QApplication::sendEvent(&windows.main, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&windows.main, &drop);
        Pump();
        EXPECT_EQ(windows.main.SelectedFolder(), folder);
        EXPECT_EQ(windows.main.RootFolder, folder);
        EXPECT_EQ(windows.main.ArchiveTitle(), QFileInfo(folder).fileName());
        EXPECT_FALSE(windows.main.FileList.isEmpty());
    }
    // Text that is no file is not taken.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that a passing check shows the window rejected the text rather than
    // leaving the event at an accepted default.
    enter.setAccepted(false);
    QApplication::sendEvent(&windows.main, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(EverydayUseTest, KeysMoveThroughThePagesBuildUpdateAndPrint) {
    const QString album = MakeAlbum(QStringLiteral("Keys"), 5);
    TWindows windows;
    windows.Show();
    windows.main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&windows.main));
    ASSERT_TRUE(windows.main.SelectFolder(album));
    windows.main.RowInput->setValue(1);
    windows.main.ColInput->setValue(1);
    // Focus sits in the folder tree, so the keys below must still reach the window's page
    // commands.
    windows.main.PathSelect->setFocus();

    QTest::keyClick(&windows.main, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(windows.main.FileList.size(), 5);
    EXPECT_EQ(windows.main.CurrentPage, 1);
    // Paging stops at the ends: PageDown on page 5 stays on 5, and PageUp on page 1 stays on 1.
    const std::pair<Qt::Key, int> moves[] = {
        {Qt::Key_PageDown, 2}, {Qt::Key_PageDown, 3}, {Qt::Key_End, 5},    {Qt::Key_PageDown, 5},
        {Qt::Key_PageUp, 4},   {Qt::Key_Home, 1},     {Qt::Key_PageUp, 1},
    };
    for (const auto& [key, page] : moves) {
        QTest::keyClick(&windows.main, key);
        EXPECT_EQ(windows.main.CurrentPage, page) << QKeySequence(key).toString().toStdString();
        EXPECT_EQ(windows.main.PageLabel(), QStringLiteral("Page %1 of 5").arg(page));
    }

    // F5 repaginates with the rows and columns changed since.
    windows.main.ColInput->setValue(5);
    QTest::keyClick(&windows.main, Qt::Key_F5);
    EXPECT_EQ(windows.main.PageLabel(), QStringLiteral("Page 1 of 1"));

    // The fake print dialog is declined, so only the dialog run is counted and nothing is printed.
    windows.dialogs->acceptPrint = false;
    QTest::keyClick(&windows.main, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(windows.dialogs->printDialogRuns, 1);
}

// Run once more with QT_SCALE_FACTOR=2 (ctest: HiDpi.PreviewAt200Percent).
TEST_F(EverydayUseTest, ThePreviewHasTheScreensPixels) {
    const QString album = MakeAlbum(QStringLiteral("Dense"), 2);
    TWindows windows;
    windows.Show();
    windows.main.OpenFolder(album);
    // 1.0 normally, and 2.0 when the run sets QT_SCALE_FACTOR=2.
    const qreal ratio = windows.main.Preview->devicePixelRatioF();
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QStringLiteral("2")) {
        EXPECT_EQ(ratio, 2.0);
    }
    const QImage& shown = windows.main.Preview->Shown();
    EXPECT_EQ(shown.devicePixelRatio(), ratio);
    // The shown image is backed at device pixels; for example, a 400 x 300 preview at ratio 2
    // needs an 800 x 600 image.
    EXPECT_EQ(shown.size(), windows.main.Preview->size() * ratio);
    // Laid out in the preview's logical pixels, as at any density.
    const TPreviewPlacement placement =
        PlacePreviewPage(windows.main.Preview->width(), windows.main.Preview->height(),
                         windows.main.Printer()
                             .pageLayout()
                             .paintRectPixels(windows.main.Printer().resolution())
                             .width(),
                         windows.main.Printer()
                             .pageLayout()
                             .paintRectPixels(windows.main.Printer().resolution())
                             .height());
    // The page rectangle comes from the preview's logical size and the printer's paint rectangle
    // at the printer's resolution, not from device pixels.
    EXPECT_EQ(windows.main.PageRect, placement.PageRect);
}

TEST_F(EverydayUseTest, CtrlQQuitsFromTheFileMenuAndKeepsTheSettings) {
    TWindows windows;
    QSettings settings = Settings();
    // Settings are attached before showing, so quitting writes through them.
    windows.main.SetSettings(&settings);
    windows.Show();
    windows.main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&windows.main));
    windows.main.RowInput->setValue(7);

    // File > Quit, with Ctrl+Q (the platform's key for quitting, and ours
    // where the platform names none, as here).
    const QList<QAction*> menus = windows.main.menuBar()->actions();
    // The menu bar holds only the File menu.
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&File"));
    ASSERT_NE(menus[0]->menu(), nullptr);
    EXPECT_TRUE(menus[0]->menu()->actions().contains(windows.main.QuitAction));
    EXPECT_EQ(windows.main.QuitAction->text(), QStringLiteral("&Quit"));
    EXPECT_EQ(windows.main.QuitAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    windows.main.PathSelect->setFocus();
    QTest::keyClick(&windows.main, Qt::Key_Q, Qt::ControlModifier);
    // Quitting closes the window, so it is no longer visible.
    EXPECT_FALSE(windows.main.isVisible());
    // Flushes what the window wrote through the pointer, so a fresh Settings() reads 7 back from
    // the file.
    settings.sync();
    EXPECT_EQ(Settings().value(QStringLiteral("Archive/Rows")).toInt(), 7);
}

TEST_F(EverydayUseTest, ButtonsShowTheirKeysInTheirTooltips) {
    // Tooltips are checked without showing the window.
    TWindows windows;
    const std::pair<QAbstractButton*, QKeySequence> buttons[] = {
        {windows.main.BuildBtn, QKeySequence(Qt::CTRL | Qt::Key_B)},
        {windows.main.PrintBtn, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {windows.main.Button3, QKeySequence(Qt::Key_F5)},
        {windows.main.SpeedButton1, QKeySequence(Qt::Key_Home)},
        {windows.main.SpeedButton3, QKeySequence(Qt::Key_PageUp)},
        {windows.main.SpeedButton4, QKeySequence(Qt::Key_PageDown)},
        {windows.main.SpeedButton2, QKeySequence(Qt::Key_End)},
    };
    for (const auto& [button, keys] : buttons) {
        // Keys are matched in their native text form, the way the user sees them, for example
        // "Ctrl+B".
        EXPECT_TRUE(button->toolTip().contains(keys.toString(QKeySequence::NativeText)))
            << button->toolTip().toStdString();
    }
}

}  // namespace
}  // namespace corvala
