#include <QApplication>
#include <QIcon>

#include "app/platform/PlatformReaders.h"
#include "app/print/BatchPrint.h"
#include "app/windows/MainWindow.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/ProcessingDialog.h"
#include "app/windows/Resources.h"
#include "app/windows/SplashWindow.h"
#include "app/windows/WarningMessages.h"

using namespace corvala;

int main(int argc, char** argv) {
    if (const std::optional<int> status = RunCommandLine(argc, argv)) {
        return *status;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvala"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvala"));
    QApplication::setDesktopFileName(QStringLiteral("corvala"));
    LoadResources();
    RegisterPlatformReaders();
    ShowWarningsInMessageBoxes();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/corvala/corvala.png")));

    // The four windows, in this order; they live until the program ends.
    T_Main _Main;
    T_Splash _Splash;
    T_Processing _Processing(&_Main);
    T_Options _Options(&_Main);
    _Main.SetWindows(&_Processing, &_Options, &_Splash);

    _Splash.show();
    _Splash.repaint();
    _Main.showMaximized();
    // Above the main window also where no window manager keeps it there.
    _Splash.raise();
    return QApplication::exec();
}
