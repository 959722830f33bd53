/*
 * Shows a paper size and orientation choice that starts from the printer's current page layout,
 * and writes it back to that printer only in accept; Cancel writes nothing. Each combo item holds
 * its size id as item data. A size outside the fixed list appears as an extra first item tagged
 * Custom, and accept then leaves the printer's size alone.
 */
#include "app/windows/PaperSetupDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPageSize>
#include <QPrinter>
#include <QRadioButton>

namespace corvala {

namespace {

// The sizes offered, in this order. Each becomes one combo item whose data is its id cast to int.
constexpr QPageSize::PageSizeId kPaperSizes[] = {
    QPageSize::A3,     QPageSize::A4,    QPageSize::A5,        QPageSize::B5,
    QPageSize::Letter, QPageSize::Legal, QPageSize::Executive, QPageSize::Tabloid,
};

}  // namespace

TPaperSetupDialog::TPaperSetupDialog(QPrinter& printer, QWidget* parent)
    : QDialog(parent),
      m_printer(printer),
      m_paperSize(new QComboBox(this)),
      m_portrait(new QRadioButton(QStringLiteral("Portrait"), this)),
      m_landscape(new QRadioButton(QStringLiteral("Landscape"), this)) {
    setWindowTitle(QStringLiteral("Page Setup"));
    const QPageLayout current = printer.pageLayout();
    for (const QPageSize::PageSizeId id : kPaperSizes) {
        m_paperSize->addItem(QPageSize::name(id), int(id));
    }
    // findData matches the printer's size id against the item data and gives -1 when that size is
    // not in kPaperSizes.
    const int index = m_paperSize->findData(int(current.pageSize().id()));
    if (index >= 0) {
        m_paperSize->setCurrentIndex(index);
    } else {
        // A size not in the list stays the printer's until another is chosen.
        m_paperSize->insertItem(0, current.pageSize().name(), int(QPageSize::Custom));
        // Index 0 is the inserted entry, because insertItem put it before the listed sizes. For
        // example, a printer on A6 shows "A6" here and keeps A6 on OK.
        m_paperSize->setCurrentIndex(0);
    }
    (current.orientation() == QPageLayout::Landscape ? m_landscape : m_portrait)->setChecked(true);

    auto* orientation = new QHBoxLayout;
    orientation->addWidget(m_portrait);
    orientation->addWidget(m_landscape);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Paper size"), m_paperSize);
    form->addRow(QStringLiteral("Orientation"), orientation);
    form->addRow(buttons);
}

void TPaperSetupDialog::accept() {
    // The int stored in the constructor is read back as an id. Custom can only come from the
    // inserted first entry.
    const auto id = QPageSize::PageSizeId(m_paperSize->currentData().toInt());
    if (id != QPageSize::Custom) {
        m_printer.setPageSize(QPageSize(id));
    }
    // Orientation is always written, even when the size was left as it was.
    m_printer.setPageOrientation(m_landscape->isChecked() ? QPageLayout::Landscape
                                                          : QPageLayout::Portrait);
    // The printer is changed before the base accept, so a caller that sees Accepted finds the new
    // layout already in place.
    QDialog::accept();
}

}  // namespace corvala
