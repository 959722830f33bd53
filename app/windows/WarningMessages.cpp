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

void WriteWarningsTo(QTextStream& err) {
    SetWarningHook([&err](const std::string& caption, const std::string& text) {
        err << "corvala: " << QString::fromStdString(caption) << ": "
            << QString::fromStdString(text) << Qt::endl;
    });
}

}  // namespace corvala
