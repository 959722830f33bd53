/*
 * Tests the paper set-up dialog against a QPrinter. The dialog opens showing the printer's current
 * size and orientation and writes the choice back only on accept. The second test goes through the
 * main window's page set-up button and checks that a landscape choice makes the preview's page
 * wider than tall. It skips when the platform shows a real printer's own dialog instead.
 */
#include "app/windows/PaperSetupDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPrinter>
#include <QRadioButton>
#include <QTimer>

#include "app/windows/MainWindow.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/ProcessingDialog.h"

namespace corvala {
namespace {

void ChooseLetterLandscape(TPaperSetupDialog& dialog) {
    // The combo box items carry QPageSize ids as data, so findData locates Letter by its id.
    dialog.PaperSize().setCurrentIndex(dialog.PaperSize().findData(int(QPageSize::Letter)));
    dialog.Landscape().setChecked(true);
}

TEST(PaperSetup, ConfirmedChoiceGoesToThePrinterAndCancelLeavesIt) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    {
        TPaperSetupDialog dialog(printer);
        EXPECT_EQ(dialog.PaperSize().currentData().toInt(), int(QPageSize::A4));
        EXPECT_TRUE(dialog.Portrait().isChecked());
        ChooseLetterLandscape(dialog);
        // Each dialog is destroyed at the end of its block, so the printer is read after the
        // dialog is gone.
        dialog.reject();
    }
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    {
        TPaperSetupDialog dialog(printer);
        ChooseLetterLandscape(dialog);
        dialog.accept();
    }
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
}

TEST(PaperSetup, PageSetupButtonRedrawsThePreviewInTheNewProportions) {
    T_Main main;
    T_Processing processing(&main);
    T_Options options(&main);
    main.SetWindows(&processing, &options, nullptr);
    main.resize(800, 540);
    main.show();
    QApplication::processEvents();
    main.Printer().setPageOrientation(QPageLayout::Portrait);
    bool ours = false;
    // Posted before Button1Click so that it runs inside the modal dialog's loop. Letter in
    // landscape is wider than tall, which puts PageAspect above 1.
    QTimer::singleShot(0, &main, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<TPaperSetupDialog*>(modal);
        ours = dialog != nullptr;
        if (ours) {
            ChooseLetterLandscape(*dialog);
            dialog->accept();
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            other->reject();  // a real printer's dialog: not ours to drive
        }
    });
    main.Button1Click();
    if (!ours) {
        GTEST_SKIP() << "a printer is installed; its own set-up dialog was shown";
    }
    EXPECT_GT(main.PageAspect, 1.0);
    // The redraw after the set-up closes the processing dialog again.
    EXPECT_FALSE(processing.Running());
}

}  // namespace
}  // namespace corvala
