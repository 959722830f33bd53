/*
 * Tests the splash window, the options dialog, and the processing dialog with its gauge. Splash
 * timing is simulated on a clock of the test's own by calling the timer slot and MainFormShown
 * directly, with no real waiting. RunModal posts an action so it runs inside a dialog's exec loop.
 * The processing dialog's Running flag is checked against Show and every way of closing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <optional>

#include "app/windows/Gauge.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/ProcessingDialog.h"
#include "app/windows/SplashWindow.h"

namespace corvala {
namespace {

// The splash on a clock of the test's own, in steps of 100 ms: the timer
// ticks every 1500 ms, and the main window shows at mainShownAt (if ever).
std::optional<int> SplashClosingTime(std::optional<int> mainShownAt) {
    T_Splash splash(false);
    splash.show();
    // Timer ticks fall at 1500, 3000, 4500 and 6000. The function returns the first time the
    // splash is found hidden.
    for (int now = 0; now <= 6000; now += 100) {
        if (mainShownAt && now == *mainShownAt) {
            splash.MainFormShown();
        }
        if (now > 0 && now % 1500 == 0) {
            splash.Timer1Timer();
        }
        if (!splash.isVisible()) {
            return now;
        }
    }
    return std::nullopt;
}

TEST(Splash, ClosesAtTheSecondOfTimerTickAndMainWindowShowing) {
    // The splash closes at the first moment both a tick has passed and the main window has shown,
    // and at the second tick regardless. Shown at 800 gives 1500; shown at 2000 closes at once;
    // never shown gives 3000; shown at 3500 is too late to matter.
    EXPECT_EQ(SplashClosingTime(800), 1500);
    EXPECT_EQ(SplashClosingTime(2000), 2000);
    EXPECT_EQ(SplashClosingTime(std::nullopt), 3000);
    EXPECT_EQ(SplashClosingTime(3500), 3000);
}

TEST(Splash, PictureFillsTheWindowAndTheKeyColourIsSeeThrough) {
    T_Splash splash(false);
    EXPECT_EQ(splash.size(), QSize(400, 300));
    EXPECT_FALSE(splash.testAttribute(Qt::WA_QuitOnClose));
    const QImage& picture = splash.Picture();
    ASSERT_EQ(picture.size(), QSize(400, 300));
    // The transparent corner is also cut out of the window mask, so the window's shape follows the
    // picture.
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);        // the corner is key colour
    EXPECT_EQ(qAlpha(picture.pixel(200, 150)), 255);  // the middle is picture
    EXPECT_FALSE(splash.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(splash.mask().contains(QPoint(200, 150)));
}

TEST(Splash, OnlyExactlyTheKeyColourBecomesTransparent) {
    QImage image(3, 1, QImage::Format_RGB32);
    // Pixel 0 is the key colour. The other two differ from it by one in a single channel and must
    // pass through unchanged.
    image.setPixel(0, 0, qRgb(255, 0, 102));
    image.setPixel(1, 0, qRgb(255, 0, 101));
    image.setPixel(2, 0, qRgb(254, 0, 102));
    const QImage keyed = KeyOutSplashColor(image);
    EXPECT_EQ(qAlpha(keyed.pixel(0, 0)), 0);
    EXPECT_EQ(keyed.pixel(1, 0), qRgb(255, 0, 101));
    EXPECT_EQ(keyed.pixel(2, 0), qRgb(254, 0, 102));
}

// Runs a modal dialog and acts on it from inside its loop, so that no test
// waits for input.
void RunModal(QDialog& dialog, const std::function<void()>& action) {
    // A zero-time timer fires only once exec runs its event loop, so action finds the dialog open
    // and can close it.
    QTimer::singleShot(0, &dialog, action);
    dialog.exec();
}

TEST(Options, StartsWithFacingOffAndPageNumbersOn) {
    T_Options options;
    EXPECT_EQ(options.windowTitle(), QStringLiteral("Corvala Options"));
    EXPECT_FALSE(options.PrintFacingPages());
    EXPECT_TRUE(options.PrintPageNumbers());
    EXPECT_TRUE(options.TurnPhotosUpright());
    EXPECT_EQ(options.TurnUpright().text(),
              QStringLiteral("Turn photographs upright (EXIF orientation)"));
    EXPECT_TRUE(options.ColourManagePictures());
    EXPECT_EQ(options.ColourManage().text(),
              QStringLiteral("Colour-manage pictures (embedded ICC profiles)"));
    EXPECT_FALSE(options.StartFoldersOnNewPages());
    EXPECT_EQ(options.FolderPages().text(), QStringLiteral("Start each folder on a new page"));
    EXPECT_TRUE(options.MarkContinuedFolders());
    EXPECT_TRUE(options.ShareThumbnails());
    EXPECT_EQ(options.ShareWithDesktop().text(),
              QStringLiteral("Share thumbnails with the desktop"));
    // Check boxes do not overlap one another or the buttons.
    const QList<QCheckBox*> boxes = options.findChildren<QCheckBox*>();
    // Compares every pair of check boxes, skipping a box against itself, and each box against the
    // Save button.
    for (const QCheckBox* box : boxes) {
        EXPECT_FALSE(box->geometry().intersects(options.SaveButton().geometry()));
        for (const QCheckBox* other : boxes) {
            EXPECT_TRUE(box == other || !box->geometry().intersects(other->geometry()))
                << box->text().toStdString();
        }
    }
    EXPECT_TRUE(options.SaveButton().isDefault());
    // Every check box shows its whole text, and the buttons lie inside.
    for (const QCheckBox* box : options.findChildren<QCheckBox*>()) {
        // A width at least as large as the size hint means the label is not clipped.
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
    }
    EXPECT_LE(options.CancelButton().geometry().right(), options.width());
    EXPECT_LE(options.CancelButton().geometry().bottom(), options.height());
}

TEST(Options, EveryWayOfClosingKeepsTheCheckBoxes) {
    struct Case {
        const char* how;
        std::function<void(T_Options&)> close;
        int result;
    };
    const Case cases[] = {
        {"Cancel", [](T_Options& o) { o.CancelButton().click(); }, QDialog::Rejected},
        {"Save", [](T_Options& o) { o.SaveButton().click(); }, QDialog::Accepted},
        {"close box", [](T_Options& o) { o.close(); }, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        T_Options options;
        // Each case edits the same three boxes and then closes in its own way. The boxes keep
        // their states in every case; only result() differs.
        RunModal(options, [&] {
            options.PrintFacing().setChecked(true);
            options.PrintPageNum().setChecked(false);
            options.TurnUpright().setChecked(false);
            c.close(options);
        });
        EXPECT_EQ(options.result(), c.result) << c.how;
        EXPECT_TRUE(options.PrintFacingPages()) << c.how;
        EXPECT_FALSE(options.PrintPageNumbers()) << c.how;
        EXPECT_FALSE(options.TurnPhotosUpright()) << c.how;
    }
}

TEST(Processing, RunningIsSetByShowingAndClearedByEveryClose) {
    struct Case {
        const char* how;
        std::function<void(T_Processing&)> close;
    };
    const Case cases[] = {
        {"Cancel button", [](T_Processing& p) { p.CancelButton().click(); }},
        {"close box", [](T_Processing& p) { p.close(); }},
        {"Escape",
         [](T_Processing& p) {
             // Escape sent to a QDialog rejects it, which is the third way of closing.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&p, &escape);
         }},
        {"program", [](T_Processing& p) { p.Close(); }},
    };
    for (const Case& c : cases) {
        T_Processing processing;
        EXPECT_FALSE(processing.Running()) << c.how;
        processing.Show();
        EXPECT_TRUE(processing.Running()) << c.how;
        EXPECT_TRUE(processing.isVisible()) << c.how;
        // Showing an already shown dialog leaves Running set. After any close, Show makes it run
        // again.
        processing.Show();  // already shown: unchanged
        EXPECT_TRUE(processing.Running()) << c.how;
        c.close(processing);
        EXPECT_FALSE(processing.Running()) << c.how;
        EXPECT_FALSE(processing.isVisible()) << c.how;
        processing.Show();  // a later operation runs again
        EXPECT_TRUE(processing.Running()) << c.how;
        // Ends each case with the dialog closed so that it is not left running.
        processing.Close();
    }
}

TEST(Processing, IsAModelessWorkingDialogWithItsStartMessage) {
    T_Processing processing;
    EXPECT_EQ(processing.windowTitle(), QStringLiteral("Working..."));
    EXPECT_FALSE(processing.isModal());
    EXPECT_EQ(processing.size(), QSize(179, 57));
    EXPECT_EQ(processing.Message(), QStringLiteral("Building File List"));
    EXPECT_TRUE(processing.CancelButton().isDefault());
    // The message is stored verbatim, including its newline and carriage return.
    processing.SetMessage(QStringLiteral("Building File List\n\r/Trip/"));
    EXPECT_EQ(processing.Message(), QStringLiteral("Building File List\n\r/Trip/"));
}

TEST(Processing, GaugeShowsWhenSetKeepsItsRangeAndHidesAtZero) {
    T_Processing processing;
    processing.Show();
    // The gauge stays hidden until the first SetProgress.
    EXPECT_FALSE(processing.Gauge().isVisible());
    struct Case {
        int set;
        int value;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "0%"}, {42, 42, "42%"}, {100, 100, "100%"}, {142, 100, "100%"}, {-5, 0, "0%"}};
    for (const Case& c : cases) {
        processing.SetProgress(c.set);
        EXPECT_TRUE(processing.Gauge().isVisible()) << c.set;
        EXPECT_EQ(processing.Gauge().Progress(), c.value) << c.set;
        EXPECT_EQ(processing.Gauge().Text(), QString::fromLatin1(c.text)) << c.set;
    }
    processing.SetProgress(70);
    // HideProgress hides the gauge and resets its value to 0.
    processing.HideProgress();
    EXPECT_FALSE(processing.Gauge().isVisible());
    EXPECT_EQ(processing.Gauge().Progress(), 0);
    processing.Close();
}

}  // namespace
}  // namespace corvala
