#pragma once

#include <QWidget>

#include <optional>

#include "core/models/printer.h"
#include "core/models/printer_health.h"

namespace vireo {

class PrinterHealthChip;

// One printer of the centre in the printers list: name, its last answer
// about itself (paper, cover), function, address, paper width, drawer, and the test, edit and delete actions. Wide: one line
// with the name in a fixed column; compact: name, details and actions on
// three lines.
class PrinterRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kNameColumn = 170;

    PrinterRow(const Printer& printer, bool compact, QWidget* parent = nullptr);
    ~PrinterRow() override;

    const Printer& printer() const { return m_printer; }
    void setHealth(std::optional<PrinterHealth> health);

Q_SIGNALS:
    void testRequested(const vireo::Printer& printer);
    void editRequested(const vireo::Printer& printer);
    void deleteRequested(const vireo::Printer& printer);

private:
    Printer m_printer;
    PrinterHealthChip* m_health;
};

}  // namespace vireo
