#pragma once

#include <QList>
#include <QWidget>

#include "core/models/printer.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vireo {

class VireoCardHeader;

// The centre's printers on the dashboard, in configuration order, each with
// a button that asks for a test page; the header links to the printers screen.
class DashboardPrintersCard final : public QWidget {
    Q_OBJECT

public:
    explicit DashboardPrintersCard(QWidget* parent = nullptr);
    ~DashboardPrintersCard() override;

    // Rebuilds the rows.
    void setPrinters(const QList<Printer>& printers);
    // For a change of the interface language: the texts and the rows.
    void retranslate();

    QSize sizeHint() const override;

Q_SIGNALS:
    void testRequested(qint64 printerId, const QString& printerName);
    void manageRequested();

private:
    QWidget* buildRow(const Printer& printer);

    VireoCardHeader* m_header;
    QPushButton* m_manage;
    QLabel* m_empty;
    QWidget* m_rows;
    QVBoxLayout* m_rowsLayout;
    QList<Printer> m_printers;
};

}  // namespace vireo
