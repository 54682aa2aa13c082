#pragma once

#include <QHash>
#include <QList>
#include <QPointer>

#include <optional>

#include "features/dashboard/dashboard_list_card.h"

#include "core/models/printer.h"
#include "core/models/printer_health.h"

namespace vireo {

class PrinterHealthChip;

// The centre's printers on the dashboard, in configuration order, each with
// its last answer about itself (paper, cover) and a button that asks for a
// test page; the header links to the printers screen.
class DashboardPrintersCard final : public DashboardListCard {
    Q_OBJECT

public:
    explicit DashboardPrintersCard(QWidget* parent = nullptr);
    ~DashboardPrintersCard() override;

    // Rebuilds the rows.
    void setPrinters(const QList<Printer>& printers);
    // A printer's last answer, kept across rebuilds of the rows.
    void setHealth(qint64 printerId, std::optional<PrinterHealth> health);
    // For a change of the interface language: the texts and the rows.
    void retranslate();

Q_SIGNALS:
    void testRequested(qint64 printerId, const QString& printerName);
    void manageRequested();

private:
    QWidget* buildRow(const Printer& printer);

    QList<Printer> m_printers;
    QHash<qint64, PrinterHealth> m_health;
    QHash<qint64, QPointer<PrinterHealthChip>> m_chips;
};

}  // namespace vireo
