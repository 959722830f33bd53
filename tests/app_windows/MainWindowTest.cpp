/*
 * Exercises the main window through its public widgets and slots. It covers the start-up defaults,
 * where the page sits in the preview for a given printer page, how folder selection sets the
 * title, the splitter minimum, the count fields, page navigation, and building a file list under
 * the modeless processing dialog. The fixture wires the processing and options dialogs in with
 * SetWindows, shows the window and pumps events before any test acts. BuildTest adds a temporary
 * folder of files and AtPump, which schedules an action a chosen number of event-loop passes
 * ahead. Tests use it to act while a build is under way.
 */
#include "app/archive/ArchiveTitle.h"
#include "app/windows/MainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "app/windows/ImageControl.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/ProcessingDialog.h"

namespace corvala {
namespace {

// The main window with its serving windows, shown, its first showing done.
class MainWindowTest : public ::testing::Test {
  protected:
    // Events are pumped five times so that events posted while the first showing is handled are
    // also processed before a test begins.
    MainWindowTest() : processing(&main), options(&main) {
        main.SetWindows(&processing, &options, nullptr);
        main.resize(800, 540);
        main.show();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
    }
    // Closes the processing dialog through its program-side Close, leaving it not running, before
    // the members are destroyed in reverse order.
    ~MainWindowTest() override { processing.Close(); }

    // A printer page of exactly width x height pixels at 1200 dots per inch.
    void SetPrinterPage(int width, int height) {
        // Converts at 1200 dots and 72 points per inch. For example, 4800 pixels become 4800 * 72
        // / 1200 = 288 points, which is 4 inches. Setting a full page with zero margins makes the
        // page aspect exactly width to height.
        const QPageSize size(QSizeF(width * 72.0 / 1200, height * 72.0 / 1200), QPageSize::Point);
        ASSERT_TRUE(main.Printer().setPageLayout(
            QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0))));
        main.Printer().setFullPage(true);
    }

    T_Main main;
    T_Processing processing;
    T_Options options;
};

TEST_F(MainWindowTest, StartsEmptyWithTheDefaultSettings) {
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Corvala"));
    EXPECT_EQ(main.PageLabel(), QStringLiteral("Page 0 of 0"));
    EXPECT_EQ(main.Rows(), 10);
    EXPECT_EQ(main.Columns(), 6);
    EXPECT_EQ(main.RowInput->minimum(), 1);
    EXPECT_EQ(main.RowInput->maximum(), 30);
    EXPECT_EQ(main.ColInput->maximum(), 30);
    EXPECT_FALSE(main.PrintFacingPages());
    EXPECT_TRUE(main.PrintPageNumbers());
    EXPECT_TRUE(main.TurnPhotosUpright());
    EXPECT_TRUE(main.PageContext().TurnUpright);
    EXPECT_EQ(main.PageContext().Cache, &main.ThumbnailCache());
    EXPECT_EQ(main.FontName(), QStringLiteral("Tahoma"));
    EXPECT_TRUE(main.ArchiveTitle().isEmpty());
    EXPECT_TRUE(main.FileList.isEmpty());
    EXPECT_EQ(main.PageCount, 0);
    // Even an empty archive holds one entry, zero, in PageEnds.
    EXPECT_EQ(main.PageEnds, std::vector<qint32>{0});
    EXPECT_EQ(main.CurrentPage, 0);
    // The desktop node is selected and expanded; its path is a folder.
    EXPECT_TRUE(QDir(main.SelectedFolder()).exists());
    EXPECT_TRUE(main.PathSelect->isExpanded(main.PathSelect->currentIndex()));
}

TEST_F(MainWindowTest, ShowsAWhitePageOnGreyAtStart) {
    const QImage& shown = main.Preview->Shown();
    ASSERT_EQ(shown.size(), main.Preview->size());
    EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(Qt::white));
    // The page is letterboxed in the preview. A page narrower than the preview has grey bars left
    // and right, so the probe is at the left edge; otherwise the bars are above and below, so the
    // probe is at top centre. The grey check runs only when a margin exists, because a page with
    // the preview's exact aspect leaves none.
    const bool narrow = main.PageAspect < main.PreviewAspect;
    const QPoint outside = narrow ? QPoint(0, shown.height() / 2) : QPoint(shown.width() / 2, 0);
    if (main.PageRect.Left > 0 || main.PageRect.Top > 0) {
        EXPECT_EQ(QColor(shown.pixel(outside)), QColor(128, 128, 128));
    }
}

TEST_F(MainWindowTest, PlacesThePageInThePrinterPageProportions) {
    struct Case {
        int pageWidth, pageHeight;
        qint32 width, height, left, top;
    };
    // Worked numbers for a 614x478 preview. A portrait 4800x6400 page (3:4) fills the height of
    // 478, its width is 478 * 4800 / 6400 = 358.5, giving 358, and left is (614 - 358) / 2 = 128.
    // A landscape page fills the width of 614, its height is 614 * 3 / 4 = 460.5, giving 460, and
    // top is (478 - 460) / 2 = 9.
    const Case cases[] = {
        {4800, 6400, 358, 478, 128, 0},  // portrait: full height, centred across
        {6400, 4800, 614, 460, 0, 9},    // landscape: full width, centred down
    };
    for (const Case& c : cases) {
        SetPrinterPage(c.pageWidth, c.pageHeight);
        // The preview is sized explicitly in each case so the expected numbers do not depend on
        // the window layout.
        main.Preview->resize(614, 478);
        main.PreparePreviewPage();
        EXPECT_EQ(main.PreviewBitmap.size(), QSize(614, 478));
        EXPECT_EQ(main.PreviewPageWidth, c.width);
        EXPECT_EQ(main.PreviewPageHeight, c.height);
        EXPECT_EQ(main.OriginX, c.left);
        EXPECT_EQ(main.OriginY, c.top);
        EXPECT_EQ(main.PageRect.Left, c.left);
        EXPECT_EQ(main.PageRect.Top, c.top);
        EXPECT_EQ(main.PageRect.Right, 614 - c.left);
        EXPECT_EQ(main.PageRect.Bottom, 478 - c.top);
        // The page's top-left pixel is white and the pixel just outside it is grey. The grey pixel
        // is checked only on the side that has a margin.
        EXPECT_EQ(QColor(main.PreviewBitmap.pixel(c.left, c.top)), QColor(Qt::white));
        if (c.left > 0) {
            EXPECT_EQ(QColor(main.PreviewBitmap.pixel(c.left - 1, 200)), QColor(128, 128, 128));
        }
        if (c.top > 0) {
            EXPECT_EQ(QColor(main.PreviewBitmap.pixel(300, c.top - 1)), QColor(128, 128, 128));
        }
    }
}

TEST_F(MainWindowTest, SelectingAFolderSetsTheTitleToItsLastName) {
    const QModelIndex desktop = main.PathSelect->model()->index(0, 0);
    const QModelIndex home = main.PathSelect->model()->index(0, 0, desktop);
    const QModelIndex root = main.PathSelect->model()->index(1, 0, desktop);
    // Setting the current index through the view changes the title. The root "/" has no text after
    // its last separator, so the title becomes empty.
    main.PathSelect->setCurrentIndex(home);
    EXPECT_EQ(main.SelectedFolder(), QDir::cleanPath(QDir::homePath()));
    EXPECT_EQ(main.Title->text(), QDir(QDir::homePath()).dirName());
    main.PathSelect->setCurrentIndex(root);
    EXPECT_EQ(main.SelectedFolder(), QStringLiteral("/"));
    EXPECT_TRUE(main.Title->text().isEmpty());
}

TEST_F(MainWindowTest, ClickingAFolderSetsTheTitleFromThatFolder) {
    const QModelIndex desktop = main.PathSelect->model()->index(0, 0);
    const QModelIndex home = main.PathSelect->model()->index(0, 0, desktop);
    const QPoint at = main.PathSelect->visualRect(home).center();
    QWidget* viewport = main.PathSelect->viewport();
    // Sends a press and then a release at the node's centre to the viewport, the widget that takes
    // mouse input for an item view. Only the press carries LeftButton among the held buttons.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    EXPECT_EQ(main.PathSelect->currentIndex(), home);
    EXPECT_EQ(main.Title->text(), QDir(QDir::homePath()).dirName());
    // On a real display the view moves the current node before it selects
    // it; the title must follow the current node even then.
    const QModelIndex root = main.PathSelect->model()->index(1, 0, desktop);
    // NoUpdate moves the current node without selecting it. This checks that the title follows the
    // current node and not the selection.
    main.PathSelect->selectionModel()->setCurrentIndex(root, QItemSelectionModel::NoUpdate);
    EXPECT_EQ(main.SelectedFolder(), QStringLiteral("/"));
    EXPECT_TRUE(main.Title->text().isEmpty());
}

TEST_F(MainWindowTest, ResizingGreysThePreviewUntilTheNextRefresh) {
    // With no pages the blank page simply follows the new size.
    main.resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(main.Preview->Shown().size(), main.Preview->size());
    for (int i = 0; i < 30; ++i) {
        main.FileList.append(QStringLiteral("/img%1.jpg").arg(i));
    }
    // Thirty paths that need not exist are enough to make pages. Button3Click lays them out into
    // pages and draws the preview.
    main.Button3Click();
    ASSERT_GT(main.PageCount, 0);
    main.resize(700, 500);
    QApplication::processEvents();
    // With pages present, a resize leaves the preview image null until the next refresh redraws it
    // at the new size.
    EXPECT_TRUE(main.Preview->Shown().isNull());
    main.Button3Click();
    EXPECT_EQ(main.Preview->Shown().size(), main.Preview->size());
}

TEST_F(MainWindowTest, TheFontDialogsTypefaceIsTakenOnlyWhenConfirmed) {
    for (const bool confirm : {false, true}) {
        bool driven = false;
        // The zero-time timer fires inside the modal loop that Button2Click starts, so the test
        // drives the dialog without input. A dialog that is not a QFontDialog is rejected to
        // unblock the loop, and the test then skips.
        QTimer::singleShot(0, &main, [&] {
            auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            driven = dialog != nullptr;
            if (driven) {
                dialog->setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 12));
                confirm ? dialog->accept() : dialog->reject();
            } else if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                other->reject();
            }
        });
        main.Button2Click();
        if (!driven) {
            GTEST_SKIP() << "the platform shows its own font dialog";
        }
        // Rejecting keeps the default Tahoma; accepting takes the chosen family.
        EXPECT_EQ(main.FontName(),
                  confirm ? QStringLiteral("DejaVu Serif") : QStringLiteral("Tahoma"))
            << confirm;
    }
}

TEST(TitleFromPath, IsTheTextAfterTheLastSeparator) {
    EXPECT_EQ(LastPathComponent(QStringLiteral("/home/ann/Photos/Summer 2003")),
              QStringLiteral("Summer 2003"));
    // Both "/" and the empty string have no text after a separator and give an empty string.
    EXPECT_EQ(LastPathComponent(QStringLiteral("/")), QString());
    EXPECT_EQ(LastPathComponent(QString()), QString());
    EXPECT_EQ(LastPathComponent(QStringLiteral("/media/ann/CARD")), QStringLiteral("CARD"));
}

TEST(Splitter, ALeftPanelNarrowerThan173Becomes173) {
    // Clamps the left panel's width to at least 173 and returns larger widths unchanged.
    EXPECT_EQ(Splitter1CanResize(0), 173);
    EXPECT_EQ(Splitter1CanResize(172), 173);
    EXPECT_EQ(Splitter1CanResize(173), 173);
    EXPECT_EQ(Splitter1CanResize(400), 400);
}

TEST_F(MainWindowTest, DraggingTheSplitterLeavesAtLeast173) {
    main.Splitter1->setSizes({172, 600});
    // Emitting splitterMoved by hand runs the window's handler as a drag would, and the handler
    // enforces the 173 minimum.
    emit main.Splitter1->splitterMoved(172, 1);
    EXPECT_EQ(main.Splitter1->sizes().value(0), 173);
    main.Splitter1->setSizes({250, 522});
    emit main.Splitter1->splitterMoved(250, 1);
    EXPECT_EQ(main.Splitter1->sizes().value(0), 250);
}

TEST(CountFields, ReadWithinOneToThirtyAndNonNumbersAsOne) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {{"10", 10}, {"1", 1},  {"30", 30}, {"31", 30}, {"999", 30},
                          {"0", 1},   {"-4", 1}, {"", 1},    {"abc", 1}, {" 7 ", 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(ReadCountField(QString::fromLatin1(c.text)), c.value) << c.text;
    }
}

TEST_F(MainWindowTest, NavigationStaysWithinTheArchivesPages) {
    for (int i = 0; i < 40; ++i) {
        main.FileList.append(QStringLiteral("/img%1.jpg").arg(i));
    }
    // A 2x2 grid holds 4 pictures per page, so 40 paths give more than two pages, as the assertion
    // confirms.
    main.RowInput->setValue(2);
    main.ColInput->setValue(2);
    main.CurrentPage = 1;
    main.Button3Click();
    ASSERT_GT(main.PageCount, 2);
    const qint32 last = main.PageCount;
    // Navigation is clamped at both ends: "<" on page 1 and ">" on the last page leave the page
    // unchanged.
    main.SpeedButton3Click();  // "<" on page 1
    EXPECT_EQ(main.CurrentPage, 1);
    main.SpeedButton2Click();  // ">>"
    EXPECT_EQ(main.CurrentPage, last);
    main.SpeedButton4Click();  // ">" on the last page
    EXPECT_EQ(main.CurrentPage, last);
    main.SpeedButton3Click();  // "<"
    EXPECT_EQ(main.CurrentPage, last - 1);
    EXPECT_EQ(main.PageLabel(), QStringLiteral("Page %1 of %2").arg(last - 1).arg(last));
    main.SpeedButton1Click();  // "<<"
    EXPECT_EQ(main.CurrentPage, 1);
    EXPECT_FALSE(processing.Running());  // every refresh closes the dialog
    // An emptied archive shows no page.
    main.FileList.clear();
    // After the list is cleared, a refresh resets CurrentPage to 0 and the label to "Page 0 of 0".
    main.Button3Click();
    EXPECT_EQ(main.CurrentPage, 0);
    EXPECT_EQ(main.PageLabel(), QStringLiteral("Page 0 of 0"));
}

// A folder with two pictures, one in a subfolder, and a text file.
class BuildTest : public MainWindowTest {
  protected:
    // Creates empty files, with mkpath making Sub first. Selecting the folder in the tree also
    // sets the title that the first test checks.
    BuildTest() {
        for (const char* name : {"a.jpg", "notes.txt", "Sub/b.png"}) {
            const QString path = folder.path() + u'/' + QString::fromLatin1(name);
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_TRUE(main.SelectFolder(folder.path()));
    }

    // Runs action at the nth pump of the message queue from now.
    void AtPump(int n, std::function<void()> action) {
        if (n <= 1) {
            QTimer::singleShot(0, &main, std::move(action));
        } else {
            QTimer::singleShot(0, &main, [this, n, action] { AtPump(n - 1, action); });
        }
    }

    QTemporaryDir folder;
};

TEST_F(BuildTest, BuildListsTheSelectedFolderAndShowsPageOne) {
    EXPECT_EQ(main.Title->text(), QDir(folder.path()).dirName());
    main.BuildBtnClick();
    EXPECT_EQ(main.RootFolder, folder.path());
    // FileList holds picture paths relative to RootFolder, each starting with "/". Subfolders are
    // searched, and notes.txt is left out.
    EXPECT_EQ(main.FileList, (QStringList{"/a.jpg", "/Sub/b.png"}));
    EXPECT_EQ(main.CurrentPage, 1);
    EXPECT_EQ(main.PageLabel(), QStringLiteral("Page 1 of 1"));
    EXPECT_FALSE(processing.Running());
    EXPECT_FALSE(processing.isVisible());
    EXPECT_FALSE(main.Busy());
}

TEST_F(BuildTest, ClosingTheDialogAtAnyPumpLeavesAnEmptyArchive) {
    // Closing at pumps 1 to 4 cancels the build at different stages. Every stage must end with an
    // empty archive, even though FileList held an old entry beforehand.
    for (int pump = 1; pump <= 4; ++pump) {
        main.FileList = QStringList{QStringLiteral("/old.jpg")};
        AtPump(pump, [this] { processing.close(); });
        main.BuildBtnClick();
        EXPECT_TRUE(main.FileList.isEmpty()) << pump;
        EXPECT_EQ(main.CurrentPage, 0) << pump;
        EXPECT_EQ(main.PageLabel(), QStringLiteral("Page 0 of 0")) << pump;
    }
}

TEST_F(BuildTest, CommandsDuringABuildAreRefused) {
    // Were Update let through, its refresh would close the dialog and so
    // cancel the build.
    AtPump(2, [this] {
        EXPECT_TRUE(main.Busy());
        main.Button3->click();
        main.SpeedButton2->click();
        main.BuildBtn->click();
    });
    main.BuildBtnClick();
    EXPECT_EQ(main.FileList, (QStringList{"/a.jpg", "/Sub/b.png"}));
    EXPECT_EQ(main.CurrentPage, 1);
}

}  // namespace
}  // namespace corvala
