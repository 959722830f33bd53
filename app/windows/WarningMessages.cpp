/*
 * Routes the imaging library's warnings into a modal warning box with no parent, converting
 * caption and text from std::string.
 */
#include "app/windows/WarningMessages.h"

#include <QMessageBox>
#include <QString>

#include "imaging/WarningHook.h"

namespace corvala {

void ShowWarningsInMessageBoxes() {
    SetWarningHook([](const std::string& caption, const std::string& text) {
        QMessageBox::warning(nullptr, QString::fromStdString(caption),
                             QString::fromStdString(text));
    });
}

}  // namespace corvala
