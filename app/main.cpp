#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QSettings>
#include <QTextStream>

#include "app/platform/PlatformReaders.h"
#include "app/print/BatchPrint.h"
#include "app/print/CommandLine.h"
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
    // ~/.config/corvala/corvala.conf
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvala"),
                       QStringLiteral("corvala"));
    const bool placed = _Main.SetSettings(&settings);
    // "corvala FOLDER", as the file manager's "Open With" starts it; the
    // toolkit has taken its own options out of the arguments by now.
    const QString folder = ParseCommandLine(QApplication::arguments().mid(1)).Folder;
    if (!folder.isEmpty()) {
        if (QFileInfo::exists(folder)) {
            _Main.OpenFolderWhenShown(folder);
        } else {
            QTextStream(stderr) << "corvala: " << folder << ": no such folder" << Qt::endl;
        }
    }

    _Splash.show();
    _Splash.repaint();
    if (placed) {
        _Main.show();
    } else {
        _Main.showMaximized();
    }
    // Above the main window also where no window manager keeps it there.
    _Splash.raise();
    return QApplication::exec();
}
