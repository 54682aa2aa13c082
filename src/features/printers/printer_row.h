#pragma once

#include <QWidget>

#include "core/models/printer.h"

namespace vireo {

// One printer of the centre in the printers list: name, function, address,
// paper width, drawer, and the test, edit and delete actions. Wide: one line
// with the name in a fixed column; compact: name, details and actions on
// three lines.
class PrinterRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kNameColumn = 170;

    PrinterRow(const Printer& printer, bool compact, QWidget* parent = nullptr);
    ~PrinterRow() override;

    const Printer& printer() const { return m_printer; }

Q_SIGNALS:
    void testRequested(const vireo::Printer& printer);
    void editRequested(const vireo::Printer& printer);
    void deleteRequested(const vireo::Printer& printer);

private:
    Printer m_printer;
};

}  // namespace vireo
