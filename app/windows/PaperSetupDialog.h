#pragma once

#include <QDialog>

class QComboBox;
class QPrinter;
class QRadioButton;

namespace corvala {

// Paper size and orientation for a printer the platform's page set-up
// dialog cannot serve: the PDF printer Qt uses when no printer is
// installed. The choice goes to the printer only when confirmed.
class TPaperSetupDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TPaperSetupDialog(QPrinter& printer, QWidget* parent = nullptr);

    void accept() override;

    QComboBox& PaperSize() const { return *m_paperSize; }
    QRadioButton& Portrait() const { return *m_portrait; }
    QRadioButton& Landscape() const { return *m_landscape; }

  private:
    QPrinter& m_printer;
    QComboBox* m_paperSize;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
};

}  // namespace corvala
