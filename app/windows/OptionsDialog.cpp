#include "app/windows/OptionsDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace corvala {

T_Options::T_Options(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_label1(new QLabel(this)),
      m_printFacing(new QCheckBox(QStringLiteral("Print Facing Pages"), this)),
      m_printPageNum(new QCheckBox(QStringLiteral("Print Page Numbers"), this)),
      m_turnUpright(
          new QCheckBox(QStringLiteral("Turn photographs upright (EXIF orientation)"), this)),
      m_colourManage(
          new QCheckBox(QStringLiteral("Colour-manage pictures (embedded ICC profiles)"), this)),
      m_button1(new QPushButton(QStringLiteral("Save"), this)),
      m_button2(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(QStringLiteral("Corvala Options"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(301, 255);
    m_label1->setText(
        QStringLiteral("Printing facing pages causes Corvala to switch the position of the album "
                       "title and page numbers every other page.  It will also switch the left "
                       "and right margins."));
    m_label1->setWordWrap(true);
    m_label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Where the font that stands in for MS Sans Serif is wider, the text
    // takes more lines; the check boxes move down by the height it adds.
    const int labelHeight = std::max(45, m_label1->heightForWidth(285));
    const int shift = labelHeight - 45;
    m_label1->setGeometry(4, 4, 285, labelHeight);
    m_printFacing->setGeometry(4, 48 + shift, 285, 17);
    m_printFacing->setChecked(false);
    m_printPageNum->setGeometry(4, 68 + shift, 285, 17);
    m_printPageNum->setChecked(true);
    m_turnUpright->setGeometry(4, 88 + shift, 285, 17);
    m_turnUpright->setChecked(true);
    m_colourManage->setGeometry(4, 108 + shift, 285, 17);
    m_colourManage->setChecked(true);
    m_button1->setGeometry(136, 200, 75, 25);
    m_button1->setDefault(true);
    m_button2->setGeometry(216, 200, 75, 25);
    connect(m_button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_button2, &QPushButton::clicked, this, &QDialog::reject);
}

bool T_Options::PrintFacingPages() const {
    return m_printFacing->isChecked();
}

bool T_Options::PrintPageNumbers() const {
    return m_printPageNum->isChecked();
}

bool T_Options::TurnPhotosUpright() const {
    return m_turnUpright->isChecked();
}

bool T_Options::ColourManagePictures() const {
    return m_colourManage->isChecked();
}

}  // namespace corvala
