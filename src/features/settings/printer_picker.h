#pragma once

#include <QComboBox>
#include <QList>
#include <QString>

#include <optional>

#include "core/models/printer.h"

namespace vireo {

// A drop-down of printers led by an entry for "none". It offers the active
// printers; a value that is not among them is still shown, as a disabled
// entry naming the printer, so the picker never looks blank while the draft
// holds that id. Changes made in code are not reported, only the operator's.
class PrinterPicker final : public QComboBox {
    Q_OBJECT

public:
    struct Entry {
        std::optional<qint64> printerId;
        QString text;
        bool enabled = true;

        bool operator==(const Entry&) const = default;
    };

    explicit PrinterPicker(QWidget* parent = nullptr);
    ~PrinterPicker() override;

    // The entries for `value`: `noneText`, the active printers of `printers`
    // in their order, and the entry that keeps an unoffered value visible.
    static QList<Entry> entriesFor(const QString& noneText, const QList<Printer>& printers,
                                   std::optional<qint64> value);

    // Rebuilds the list only when it changed, so an open list stays open
    // across background reloads.
    void setEntries(const QList<Entry>& entries, std::optional<qint64> value);
    const QList<Entry>& entries() const { return m_entries; }
    std::optional<qint64> value() const;

Q_SIGNALS:
    void chosen(std::optional<qint64> printerId);

protected:
    // The shown entry ends in an ellipsis when it does not fit, as in the list.
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Entry> m_entries;
};

}  // namespace vireo
