/*
 * Reads and writes the program's remembered state through QSettings under fixed keys in the
 * Archive, Printer, Window and Options groups. Restore checks each value before applying it and
 * leaves the control as it is when a key is missing or unusable; Save writes the current values
 * without checks. The options dialog's check boxes are found at run time and keyed by their text,
 * so save and restore must see the same texts. Restore applies the printer before the geometry and
 * the splitter width, and selects the folder last.
 */
#include "app/windows/SavedSettings.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>

#include "app/windows/MainWindow.h"
#include "app/windows/OptionsDialog.h"

namespace corvala {

namespace {

const QString kFolder = QStringLiteral("Archive/Folder");
const QString kRows = QStringLiteral("Archive/Rows");
const QString kColumns = QStringLiteral("Archive/Columns");
const QString kFont = QStringLiteral("Archive/Font");
const QString kPrinter = QStringLiteral("Printer/Name");
const QString kPaper = QStringLiteral("Printer/Paper");
const QString kOrientation = QStringLiteral("Printer/Orientation");
const QString kGeometry = QStringLiteral("Window/Geometry");
const QString kLeftPanel = QStringLiteral("Window/LeftPanelWidth");
const QString kOrder = QStringLiteral("Options/Order");

// Check boxes are remembered under their text, so that every option the
// dialog has is kept without a list to maintain here.
QString OptionKey(const QCheckBox& box) {
    // For example, a box titled "&Include sub/folders" becomes "Options/Include sub folders". The
    // ampersand is a mnemonic mark, and a slash would open a nested group in QSettings.
    QString name = box.text();
    name.remove(u'&');
    name.replace(u'/', u' ');
    return QStringLiteral("Options/") + name;
}

std::optional<int> ReadInt(const QSettings& settings, const QString& key, int low, int high) {
    bool ok = false;
    const int value = settings.value(key).toInt(&ok);
    // A value that is missing or is not a number fails toInt, and one outside the range also gives
    // nullopt. With a range of 1 to 30, "45" gives nullopt and "6" gives 6.
    return ok && value >= low && value <= high ? std::optional<int>(value) : std::nullopt;
}

std::optional<bool> ReadBool(const QSettings& settings, const QString& key) {
    // Only the exact texts true and false count, which is how a stored bool reads back. Anything
    // else leaves the box unchanged.
    const QString text = settings.value(key).toString();
    if (text == QStringLiteral("true")) {
        return true;
    }
    if (text == QStringLiteral("false")) {
        return false;
    }
    return std::nullopt;
}

std::optional<QPageSize> PaperNamed(const QString& key) {
    // Compares the stored key with that of each predefined size id. An empty or unknown key gives
    // nullopt, and Custom is never matched, so a custom paper is not restored.
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto size = QPageSize::PageSizeId(id);
        if (size != QPageSize::Custom && QPageSize::key(size) == key) {
            return QPageSize(size);
        }
    }
    return std::nullopt;
}

void RestorePrinter(const QSettings& settings, QPrinter& printer) {
    const QString name = settings.value(kPrinter).toString();
    // A printer that is no longer installed is skipped, and the printer's default stays.
    if (!name.isEmpty() && QPrinterInfo::availablePrinterNames().contains(name)) {
        printer.setPrinterName(name);
    }
    if (const std::optional<QPageSize> paper = PaperNamed(settings.value(kPaper).toString())) {
        printer.setPageSize(*paper);
    }
    // Any text other than the two that SaveSettings writes leaves the orientation unchanged.
    const QString orientation = settings.value(kOrientation).toString();
    if (orientation == QStringLiteral("landscape")) {
        printer.setPageOrientation(QPageLayout::Landscape);
    } else if (orientation == QStringLiteral("portrait")) {
        printer.setPageOrientation(QPageLayout::Portrait);
    }
}

}  // namespace

bool RestoreSettings(QSettings& settings, T_Main& main, T_Options& options) {
    if (const auto rows = ReadInt(settings, kRows, 1, 30)) {
        main.RowInput->setValue(*rows);
    }
    if (const auto columns = ReadInt(settings, kColumns, 1, 30)) {
        main.ColInput->setValue(*columns);
    }
    const QString font = settings.value(kFont).toString();
    if (!font.isEmpty() && QFontDatabase::hasFamily(font)) {
        main.SetFontName(font);
    }
    // Each QCheckBox under the options dialog, at any depth, is read through the key made from its
    // text.
    for (QCheckBox* box : options.findChildren<QCheckBox*>()) {
        if (const std::optional<bool> checked = ReadBool(settings, OptionKey(*box))) {
            box->setChecked(*checked);
        }
    }
    if (const auto order = ParseFileOrder(settings.value(kOrder).toString())) {
        options.SetFileOrder(*order);
    }
    RestorePrinter(settings, main.Printer());
    // Its result is the function's result. An empty or invalid geometry gives false.
    const bool placed = main.restoreGeometry(settings.value(kGeometry).toByteArray());
    // Widths below kMinLeftPanelWidth are ignored.
    if (const auto width = ReadInt(settings, kLeftPanel, kMinLeftPanelWidth, 100000)) {
        main.SetLeftPanelWidth(*width);
    }
    const QString folder = settings.value(kFolder).toString();
    // A folder that no longer exists, or is not a directory, is skipped.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        main.SelectFolder(folder);
    }
    return placed;
}

void SaveSettings(QSettings& settings, const T_Main& main, const T_Options& options) {
    settings.setValue(kFolder, main.SelectedFolder());
    settings.setValue(kRows, main.Rows());
    settings.setValue(kColumns, main.Columns());
    settings.setValue(kFont, main.FontName());
    for (const QCheckBox* box : options.findChildren<QCheckBox*>()) {
        settings.setValue(OptionKey(*box), box->isChecked());
    }
    settings.setValue(kOrder, FileOrderWord(options.FileOrder()));
    const QPrinter& printer = main.PrinterSettings();
    // Only a real printer's name is stored. For PDF output an empty name is written, which
    // RestorePrinter skips.
    settings.setValue(kPrinter, printer.outputFormat() == QPrinter::NativeFormat
                                    ? printer.printerName()
                                    : QString());
    settings.setValue(kPaper, printer.pageLayout().pageSize().key());
    settings.setValue(kOrientation, printer.pageLayout().orientation() == QPageLayout::Landscape
                                        ? QStringLiteral("landscape")
                                        : QStringLiteral("portrait"));
    settings.setValue(kGeometry, main.saveGeometry());
    // The first splitter pane's width. value(0) gives 0 when the splitter reports no sizes.
    settings.setValue(kLeftPanel, main.Splitter1->sizes().value(0));
    // sync writes to storage now rather than when the settings object is destroyed.
    settings.sync();
}

}  // namespace corvala
