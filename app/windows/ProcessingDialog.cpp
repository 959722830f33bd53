/*
 * Implements the progress control as a small modeless dialog with a fixed pixel layout: a message
 * label, a gauge that appears only once progress is reported, and a Cancel button. showEvent sets
 * the running flag, and each way of closing clears it through done or Close; Running reports it. A
 * Cancel click is handled only while events are processed, so a caller's loop that calls
 * ProcessMessages between steps is what lets it see Running turn false.
 */
#include "app/windows/ProcessingDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "app/windows/Gauge.h"

namespace corvala {

T_Processing::T_Processing(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_label1(new QLabel(this)),
      m_gauge(new TGauge(this)),
      m_button1(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(QStringLiteral("Working..."));
    setModal(false);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(179, 57);
    m_label1->setGeometry(0, 0, 177, 25);
    m_label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_gauge->setGeometry(8, 16, 161, 12);
    m_gauge->hide();
    m_button1->setGeometry(56, 32, 65, 25);
    m_button1->setDefault(true);
    // Cancel goes through reject, which ends in done and clears the running flag.
    connect(m_button1, &QPushButton::clicked, this, &QDialog::reject);
    SetMessage(QStringLiteral("Building File List"));
}

void T_Processing::Show() {
    // Calling Show again on a dialog already on screen does not show it a second time.
    if (!isVisible()) {
        show();
    }
}

void T_Processing::Close() {
    // Cleared directly, so Running is false even when close does not pass through done.
    m_running = false;
    close();
}

// Cancel, Escape, the close box and the program's close all end here.
void T_Processing::done(int result) {
    m_running = false;
    QDialog::done(result);
}

void T_Processing::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, such as restoring a minimised window.
    // Only a show the program asks for starts a run.
    if (!event->spontaneous()) {
        m_running = true;
    }
    QDialog::showEvent(event);
}

void T_Processing::SetMessage(const QString& text) {
    m_message = text;
    // The line break of the folder messages is a line feed followed by a
    // carriage return; the label shows it as one line break.
    QString shown = text;
    shown.remove(u'\r');
    m_label1->setText(shown);
}

void T_Processing::SetProgress(int percent) {
    // The gauge stays hidden until the first progress value, so phases with only a message show no
    // bar.
    if (m_gauge->isHidden()) {
        m_gauge->show();
    }
    m_gauge->SetProgress(percent);
}

void T_Processing::HideProgress() {
    // Reset to 0 so the hidden gauge keeps no leftover percentage.
    m_gauge->SetProgress(0);
    m_gauge->hide();
}

void T_Processing::BringToFront() {
    raise();
    activateWindow();
}

void T_Processing::ProcessMessages() {
    // Runs pending events, a Cancel click among them, before returning to the caller.
    QApplication::processEvents();
}

}  // namespace corvala
