/*
 * Tests the print dialog wrapper by answering the real dialog from inside its modal loop.
 * RunAnswered queues a callback that finds the open QPrintDialog, sets its widgets as a user
 * would, and then accepts or rejects it. The same TQtPrintDialogs object is used for several runs
 * in a row, so the tests check what it carries from one run to the next: the page range or
 * selection, cut to the new page count, and the PDF file name offered for "Print to File".
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <functional>

#include "app/print/PrintJob.h"
#include "app/windows/QtPrintDialogs.h"

namespace corvala {
namespace {

// Runs the platform's print dialog, answering it from inside its event loop
// as the user would.
bool RunAnswered(TQtPrintDialogs& dialogs, QPrinter& printer, int maxPage,
                 const std::function<void(QPrintDialog&)>& answer) {
    // A zero-delay single shot fires only once ExecPrintDialog has started the dialog's own event
    // loop, so the dialog is open when the callback runs; capturing by reference holds because
    // this function waits for ExecPrintDialog to return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        // An ASSERT inside a lambda returns only from the lambda, so answer is not called when no
        // modal dialog is found.
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
    // The first page is always 1 and only the last page varies; the result is true when the dialog
    // is accepted and false when it is rejected.
    return dialogs.ExecPrintDialog(printer, 1, maxPage);
}

// Looks a dialog widget up by its Qt object name, such as "printRange", "from", "to",
// "printSelection" or "filename".
template <typename T>
T& Child(QPrintDialog& dialog, const char* name) {
    T* child = dialog.findChild<T*>(QString::fromLatin1(name));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_NE(child, nullptr) << name;
    return *child;
}

// The first run picks pages 3 to 5 of 7. The second run offers only 4 pages, so the range comes
// back as 3 to 4. Cancelling the third run keeps the selection as the last choice.
TEST(QtPrintDialogsTest, OffersTheLastChoiceAgainWithinTheNewPages) {
    QPrinter printer(QPrinter::HighResolution);
    // PDF output to a file lets the dialog run without a real printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QStringLiteral("/tmp/corvala-dialog-test.pdf"));
    TQtPrintDialogs dialogs(nullptr);

    EXPECT_TRUE(RunAnswered(dialogs, printer, 7, [](QPrintDialog& dialog) {
        EXPECT_EQ(dialog.minPage(), 1);
        EXPECT_EQ(dialog.maxPage(), 7);
        // Both the selection choice and the page range choice must be enabled for the later steps
        // to tick them.
        EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintSelection));
        EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintPageRange));
        Child<QRadioButton>(dialog, "printRange").setChecked(true);
        Child<QSpinBox>(dialog, "from").setValue(3);
        Child<QSpinBox>(dialog, "to").setValue(5);
        dialog.accept();
    }));
    // An accepted dialog writes the choice back into the QPrinter.
    EXPECT_EQ(printer.printRange(), QPrinter::PageRange);
    EXPECT_EQ(printer.fromPage(), 3);
    EXPECT_EQ(printer.toPage(), 5);

    // Fewer pages now: the range is offered again, cut to what there is.
    EXPECT_TRUE(RunAnswered(dialogs, printer, 4, [](QPrintDialog& dialog) {
        EXPECT_TRUE(Child<QRadioButton>(dialog, "printRange").isChecked());
        EXPECT_EQ(Child<QSpinBox>(dialog, "from").value(), 3);
        EXPECT_EQ(Child<QSpinBox>(dialog, "to").value(), 4);
        Child<QRadioButton>(dialog, "printSelection").setChecked(true);
        dialog.accept();
    }));
    EXPECT_EQ(printer.printRange(), QPrinter::Selection);

    // Cancelled: false, and the selection is still the last choice.
    EXPECT_FALSE(RunAnswered(dialogs, printer, 4, [](QPrintDialog& dialog) {
        EXPECT_TRUE(Child<QRadioButton>(dialog, "printSelection").isChecked());
        // The remembered "from" page survives even while the selection, not the range, is chosen.
        EXPECT_EQ(Child<QSpinBox>(dialog, "from").value(), 3);
        dialog.reject();
    }));
}

// "Print to File" offers a PDF named after the archive in the Documents
// folder; a file chosen in the dialog is offered again instead.
TEST(QtPrintDialogsTest, PrintToFileOffersTheTitleInTheDocumentsFolder) {
    // The slash in the title becomes a hyphen, the space stays, and ".pdf" is added, giving
    // "Summer-Autumn 2003.pdf" in the Documents folder.
    const QString expected = PrintFilePath(
        QStringLiteral("Summer/Autumn 2003"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath());
    EXPECT_TRUE(expected.endsWith(QStringLiteral("/Summer-Autumn 2003.pdf")));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setDocName(QStringLiteral("Summer/Autumn 2003"));
    TQtPrintDialogs dialogs(nullptr);

    EXPECT_TRUE(RunAnswered(dialogs, printer, 3, [&](QPrintDialog& dialog) {
        // The file name is already on the printer before the user does anything, so
        // ExecPrintDialog sets it before the dialog opens.
        EXPECT_EQ(printer.outputFileName(), expected);
        EXPECT_EQ(Child<QLineEdit>(dialog, "filename").text(), expected);
        dialog.accept();
    }));
    EXPECT_EQ(printer.outputFileName(), expected);

    // A new title renames the offer...
    printer.setDocName(QStringLiteral("Winter"));
    // The renamed offer stays in the same folder as the first one.
    const QString winter = QFileInfo(expected).dir().filePath(QStringLiteral("Winter.pdf"));
    EXPECT_TRUE(RunAnswered(dialogs, printer, 3, [&](QPrintDialog& dialog) {
        EXPECT_EQ(Child<QLineEdit>(dialog, "filename").text(), winter);
        Child<QLineEdit>(dialog, "filename").setText(QStringLiteral("/tmp/mine.pdf"));
        dialog.accept();
    }));
    EXPECT_EQ(printer.outputFileName(), QStringLiteral("/tmp/mine.pdf"));

    // ...but not a file the user chose.
    printer.setDocName(QStringLiteral("Spring"));
    // Cancelled, so false, yet the offer is still the user's own file and not "Spring.pdf".
    EXPECT_FALSE(RunAnswered(dialogs, printer, 3, [&](QPrintDialog& dialog) {
        EXPECT_EQ(Child<QLineEdit>(dialog, "filename").text(), QStringLiteral("/tmp/mine.pdf"));
        dialog.reject();
    }));
}

}  // namespace
}  // namespace corvala
