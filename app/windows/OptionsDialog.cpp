/*
 * Builds the options dialog with fixed pixel geometry. The width grows to fit the widest check
 * box, and every control below the explanation label moves down by whatever extra height that
 * label needs at that width. The getters read the check boxes and combo box directly, so the main
 * window always sees their current state. Save accepts the dialog and Cancel rejects it, but
 * neither copies or restores anything. The setters let a saved job put its captions and file order
 * back.
 */
#include "app/windows/OptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace corvala {

// The hint asks for a fixed-size dialog with only a title and a close button.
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
      m_shareThumbnails(new QCheckBox(QStringLiteral("Share thumbnails with the desktop"), this)),
      m_folderPages(new QCheckBox(QStringLiteral("Start each folder on a new page"), this)),
      m_markContinued(new QCheckBox(
          QStringLiteral("Mark folders carried over to the next page \"(continued)\""), this)),
      m_captionLabel(new QLabel(QStringLiteral("Lines under each picture:"), this)),
      m_dateWithTime(new QCheckBox(QStringLiteral("Dates with the time of day"), this)),
      m_orderLabel(new QLabel(QStringLiteral("Order of the files in each folder:"), this)),
      m_order(new QComboBox(this)),
      m_button1(new QPushButton(QStringLiteral("Save"), this)),
      m_button2(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(QStringLiteral("Corvala Options"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    m_label1->setText(
        QStringLiteral("Printing facing pages causes Corvala to switch the position of the album "
                       "title and page numbers every other page.  It will also switch the left "
                       "and right margins."));
    m_label1->setWordWrap(true);
    m_label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The check boxes' texts are the keys under which the settings keep them.
    for (const auto& [field, text] :
         {std::pair{TCaptionField::Name, "Caption: file name"},
          std::pair{TCaptionField::Date, "Caption: date taken (* the file's date)"},
          std::pair{TCaptionField::Size, "Caption: file size"},
          std::pair{TCaptionField::Dimensions, "Caption: size in pixels"},
          std::pair{TCaptionField::Camera, "Caption: camera"},
          std::pair{TCaptionField::Exposure, "Caption: exposure"}}) {
        // Boxes are appended in this list's order, and CaptionLine indexes the vector by a
        // TCaptionField's numeric value, so the list must follow the enum's numbering. At start
        // only the file name line is checked.
        m_captionLines.push_back(new QCheckBox(QString::fromUtf8(text), this));
        m_captionLines.back()->setChecked(field == TCaptionField::Name);
    }
    // Each item keeps its TFileOrder as int data, which FileOrder and SetFileOrder read. The first
    // item, Name, is the one shown at start.
    m_order->addItem(QStringLiteral("Name"), int(TFileOrder::Name));
    m_order->addItem(QStringLiteral("Date taken"), int(TFileOrder::DateTaken));
    m_order->addItem(QStringLiteral("Modification time"), int(TFileOrder::Modified));
    // The dialog widens where a check box's text needs more than its 285
    // pixels (the font that stands in for MS Sans Serif may be wider).
    int width = 285;
    // Every check box's preferred width is compared, so a long text in a wider substitute font
    // widens the whole dialog instead of being clipped.
    for (const QCheckBox* box : {m_printFacing, m_printPageNum, m_turnUpright, m_colourManage,
                                 m_shareThumbnails, m_folderPages, m_markContinued}) {
        width = std::max(width, box->sizeHint().width());
    }
    for (const QCheckBox* box : m_captionLines) {
        width = std::max(width, box->sizeHint().width());
    }
    // Where the text takes more lines, the check boxes move down by the
    // height it adds.
    const int labelHeight = std::max(45, m_label1->heightForWidth(width));
    // For example, if the label needs 60 pixels at the chosen width, shift is 15: the controls and
    // the dialog's height all move down 15. The label never gets less than 45 pixels, so shift is
    // never negative.
    const int shift = labelHeight - 45;
    // Caption lines, the time of day and the order below the first options
    // and the folder pages.
    constexpr int kCaptionsTop = 196;
    constexpr int kLine = 20;
    const int lines = int(m_captionLines.size());
    // The extra line leaves a row for the time-of-day box under the captions. With six caption
    // lines, orderTop is 196+18+140+8 = 362 and buttonsTop is 362+18+25+16 = 421.
    const int orderTop = kCaptionsTop + 18 + (lines + 1) * kLine + 8;
    const int buttonsTop = orderTop + 18 + 25 + 16;
    // The 16 pixels leave a margin on each side of the 4-pixel-indented controls. The height is
    // buttonsTop plus the button height and a 10-pixel bottom margin; with six lines that is
    // 456+shift.
    setFixedSize(width + 16, buttonsTop + 25 + 10 + shift);
    m_label1->setGeometry(4, 4, width, labelHeight);
    m_printFacing->setGeometry(4, 48 + shift, width, 17);
    // These states are the ones in place when the window opens.
    m_printFacing->setChecked(false);
    m_printPageNum->setGeometry(4, 68 + shift, width, 17);
    m_printPageNum->setChecked(true);
    m_turnUpright->setGeometry(4, 88 + shift, width, 17);
    m_turnUpright->setChecked(true);
    m_colourManage->setGeometry(4, 108 + shift, width, 17);
    m_colourManage->setChecked(true);
    m_shareThumbnails->setGeometry(4, 128 + shift, width, 17);
    m_shareThumbnails->setChecked(true);
    m_folderPages->setGeometry(4, 148 + shift, width, 17);
    m_folderPages->setChecked(false);
    m_markContinued->setGeometry(4, 168 + shift, width, 17);
    m_markContinued->setChecked(true);
    m_captionLabel->setGeometry(4, kCaptionsTop + shift, width, 17);
    for (int line = 0; line < lines; ++line) {
        m_captionLines[std::size_t(line)]->setGeometry(4, kCaptionsTop + 18 + line * kLine + shift,
                                                       width, 17);
    }
    // The time-of-day box sits in the row reserved right under the last caption line.
    m_dateWithTime->setGeometry(4, kCaptionsTop + 18 + lines * kLine + shift, width, 17);
    m_orderLabel->setGeometry(4, orderTop + shift, width, 17);
    m_order->setGeometry(4, orderTop + 18 + shift, 160, 25);
    const int right = width + 6;
    // The buttons are right-aligned with 5 pixels between them. At width 285, right is 291, so
    // Save spans 136–211 and Cancel spans 216–291 in a 301-pixel-wide dialog.
    m_button1->setGeometry(right - 155, buttonsTop + shift, 75, 25);
    m_button1->setDefault(true);
    m_button2->setGeometry(right - 75, buttonsTop + shift, 75, 25);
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

bool T_Options::StartFoldersOnNewPages() const {
    return m_folderPages->isChecked();
}

bool T_Options::MarkContinuedFolders() const {
    return m_markContinued->isChecked();
}

QCheckBox& T_Options::CaptionLine(TCaptionField field) const {
    // The index is the field's enum value, which matches the order in which the constructor filled
    // the vector.
    return *m_captionLines[std::size_t(field)];
}

TCaptionOptions T_Options::CaptionOptions() const {
    TCaptionOptions options;
    for (const TCaptionField field : kCaptionFields) {
        options.Set(field, CaptionLine(field).isChecked());
    }
    options.DateWithTime = m_dateWithTime->isChecked();
    return options;
}

void T_Options::SetCaptionOptions(const TCaptionOptions& options) {
    for (const TCaptionField field : kCaptionFields) {
        CaptionLine(field).setChecked(options.Has(field));
    }
    m_dateWithTime->setChecked(options.DateWithTime);
}

TFileOrder T_Options::FileOrder() const {
    return TFileOrder(m_order->currentData().toInt());
}

void T_Options::SetFileOrder(TFileOrder order) {
    // findData gives -1 for an order that has no item, and std::max turns that into the first
    // item, Name.
    m_order->setCurrentIndex(std::max(0, m_order->findData(int(order))));
}

bool T_Options::ShareThumbnails() const {
    return m_shareThumbnails->isChecked();
}

}  // namespace corvala
