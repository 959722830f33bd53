// The main window on a CUPS queue: the Print button and the printer it
// remembers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <memory>

#include "PrintServer.h"
#include "PrintedPdf.h"
#include "app/windows/MainWindow.h"
#include "app/windows/OptionsDialog.h"
#include "app_print/PrintTestSupport.h"
#include "tests/support/FakeProgress.h"

namespace corvala {
namespace {

const QString kQueue = QString::fromLatin1(testing::TPrintServer::kQueue);

// Same one-server-per-suite setup. Each test uses its own temporary folder for photos or settings.
class CupsWindowsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = std::make_unique<testing::TPrintServer>();
        if (!server->Start()) {
            startError = server->Error();
            skipped = server->Skipped();
        }
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        if (skipped && qEnvironmentVariable("CI") != QStringLiteral("true")) {
            GTEST_SKIP() << startError.toStdString();
        }
        ASSERT_TRUE(startError.isEmpty()) << startError.toStdString();
        server->ClearOutput();
    }

    static inline std::unique_ptr<testing::TPrintServer> server;
    static inline QString startError;
    static inline bool skipped = false;
    QTemporaryDir dir;
};

TEST_F(CupsWindowsTest, ThePrintButtonPrintsThePageOnView) {
    const QString root = dir.filePath(QStringLiteral("Album"));
    QDir().mkpath(root);
    for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(testing::WritePhoto(root + QStringLiteral("/p%1.png").arg(k), k));
    }
    // The fake progress starts out not running. The fake dialogs answer with Selection, so
    // printing takes the page on view.
    T_Main main;
    T_Options options(&main);
    testing::TFakeProgress progress;
    progress.running = false;
    auto dialogs = std::make_shared<testing::TFakeDialogs>();
    dialogs->range = QPrinter::Selection;
    main.SetWindows(&progress, &options, nullptr);
    main.SetPrintDialogs(dialogs);
    // Points the window's printer at the test queue. Native format then confirms the job will be
    // spooled.
    main.Printer().setPrinterName(kQueue);
    ASSERT_EQ(main.Printer().outputFormat(), QPrinter::NativeFormat);
    main.resize(800, 540);
    main.show();
    QApplication::processEvents();
    // A 1x1 grid puts one photo on each page, so page 2 shows photo 2.
    main.RowInput->setValue(1);
    main.ColInput->setValue(1);
    main.OpenFolder(root);
    main.SpeedButton4Click();
    // The button must have brought page 2 into view, or the check below would prove nothing.
    ASSERT_EQ(main.CurrentPage, 2);

    main.PrintBtnClick();
    EXPECT_TRUE(dialogs->texts.isEmpty()) << dialogs->texts.join(u' ').toStdString();
    const QStringList files = server->WaitForOutput();
    ASSERT_EQ(files.size(), 1);
    // Selection prints only the page on view, so the spooled file holds photo 2 alone.
    EXPECT_EQ(testing::PhotosOf(testing::ReadPrintedPdf(files[0])), QList<int>{2});
}

TEST_F(CupsWindowsTest, TheRememberedPrinterIsTakenWhileItIsThere) {
    const QString file = dir.filePath(QStringLiteral("corvala.conf"));
    // First round: a remembered queue that exists is taken. Second round: a name no server knows
    // leaves the printer as it was. The remembered paper applies in both rounds.
    for (const auto& [name, taken] :
         {std::pair(kQueue, true), std::pair(QStringLiteral("LongGone"), false)}) {
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(QStringLiteral("Printer/Name"), name);
            settings.setValue(QStringLiteral("Printer/Paper"), QStringLiteral("Letter"));
        }
        T_Main main;
        T_Options options(&main);
        main.SetWindows(nullptr, &options, nullptr);
        // The name before settings are loaded, which a missing printer must leave unchanged.
        const QString before = main.Printer().printerName();
        QSettings settings(file, QSettings::IniFormat);
        main.SetSettings(&settings);
        EXPECT_EQ(main.Printer().printerName(), taken ? name : before);
        EXPECT_EQ(main.Printer().pageLayout().pageSize().id(), QPageSize::Letter);
    }
}

}  // namespace
}  // namespace corvala
