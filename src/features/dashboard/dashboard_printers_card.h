#pragma once

#include <QList>

#include "features/dashboard/dashboard_list_card.h"

#include "core/models/printer.h"

namespace vireo {

// The centre's printers on the dashboard, in configuration order, each with
// a button that asks for a test page; the header links to the printers screen.
class DashboardPrintersCard final : public DashboardListCard {
    Q_OBJECT

public:
    explicit DashboardPrintersCard(QWidget* parent = nullptr);
    ~DashboardPrintersCard() override;

    // Rebuilds the rows.
    void setPrinters(const QList<Printer>& printers);
    // For a change of the interface language: the texts and the rows.
    void retranslate();

Q_SIGNALS:
    void testRequested(qint64 printerId, const QString& printerName);
    void manageRequested();

private:
    QWidget* buildRow(const Printer& printer);

    QList<Printer> m_printers;
};

}  // namespace vireo
