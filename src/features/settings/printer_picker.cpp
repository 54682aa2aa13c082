/*
 * Maps combo box rows to printer ids by position: row i shows m_entries[i], so the rows and that
 * list must change together. entriesFor() works out the rows without touching a widget,
 * setEntries() loads and selects them with signals blocked, and an operator's pick leaves through
 * chosen().
 */
#include "features/settings/printer_picker.h"

#include "widgets/wheel_guard.h"

#include <QListView>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace vireo {

namespace {

constexpr int kNarrowestChars = 14;  // longer names end in an ellipsis

}  // namespace

PrinterPicker::PrinterPicker(QWidget* parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(kNarrowestChars);
    scrollPastUnlessFocused(this);
    auto* list = new QListView(this);
    list->setTextElideMode(Qt::ElideRight);
    setView(list);
    // activated comes from the operator's action, not from setCurrentIndex(), so selecting a row
    // in code never reaches chosen().
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= m_entries.size() || !m_entries[index].enabled) return;
        Q_EMIT chosen(m_entries[index].printerId);
    });
}

PrinterPicker::~PrinterPicker() = default;

QList<PrinterPicker::Entry> PrinterPicker::entriesFor(const QString& noneText, const QList<Printer>& printers,
                                                      std::optional<qint64> value) {
    QList<Entry> entries{{std::nullopt, noneText, true}};
    bool offered = !value.has_value();
    for (const Printer& printer : printers) {
        if (!printer.active) continue;
        entries.append({printer.id, printer.name, true});
        if (value == printer.id) offered = true;
    }
    // With stored value 7 and only printer 3 active, the rows are none, 3 and a disabled last row.
    // That row gives the name with "(inactiva)" if 7 is in the list, or "Impresora #7" if it is
    // not.
    if (!offered) {
        // The draft keeps the id until the operator picks another; naming it
        // tells what is stored, and disabling it keeps it from being chosen.
        const auto known = std::find_if(printers.cbegin(), printers.cend(),
                                         [&](const Printer& printer) { return printer.id == *value; });
        const QString text = known != printers.cend()
                                 ? tr("%1 (inactiva)").arg(known->name)
                                 : tr("Impresora #%1").arg(*value);
        entries.append({value, text, false});
    }
    return entries;
}

void PrinterPicker::setEntries(const QList<Entry>& entries, std::optional<qint64> value) {
    if (entries != m_entries) {
        const QSignalBlocker quiet(this);
        clear();
        m_entries = entries;
        for (const Entry& entry : entries) addItem(entry.text);
        if (auto* items = qobject_cast<QStandardItemModel*>(model())) {
            for (int i = 0; i < entries.size(); ++i) items->item(i)->setEnabled(entries[i].enabled);
        }
    }
    // Runs even when the rows did not change, because the value may have. A null value matches the
    // leading none row.
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].printerId == value) {
            const QSignalBlocker quiet(this);
            setCurrentIndex(i);
            break;
        }
    }
}

void PrinterPicker::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The frame is drawn before this, from the full text. Only the label drawn next uses the
    // shortened one, cut to the width the style leaves for it.
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// Null means either the none row or no current row; callers cannot tell them apart.
std::optional<qint64> PrinterPicker::value() const {
    const int index = currentIndex();
    return index >= 0 && index < m_entries.size() ? m_entries[index].printerId : std::nullopt;
}

}  // namespace vireo
