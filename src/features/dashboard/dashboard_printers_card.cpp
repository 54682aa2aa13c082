/*
 * Fills the dashboard's printers card with one row per configured printer: name, address, health
 * chip and test button. setPrinters is the one path that makes rows, and retranslate goes through
 * it too with the stored list. Health answers live in a map keyed by printer id, apart from the
 * chips, so they can arrive before a row exists and survive its replacement. Clicks leave as
 * signals; nothing here prints or navigates.
 */
#include "features/dashboard/dashboard_printers_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "theme/theme.h"
#include "widgets/printer_health_chip.h"
#include "widgets/vireo_button.h"

namespace vireo {

DashboardPrintersCard::DashboardPrintersCard(QWidget* parent)
    : DashboardListCard(QStringLiteral("dashboardPrintersCard"), QStringLiteral("managePrintersLink"),
                        QStringLiteral("noPrintersText"), parent) {
    connect(link(), &QPushButton::clicked, this, &DashboardPrintersCard::manageRequested);
    retranslate();
}

DashboardPrintersCard::~DashboardPrintersCard() = default;

void DashboardPrintersCard::retranslate() {
    setTexts(tr("Impresoras"), tr("Gestionar"), tr("Sin impresoras configuradas todavía."));
    // The button text is translated while a row is built, so a new language needs new rows.
    setPrinters(m_printers);
}

void DashboardPrintersCard::setPrinters(const QList<Printer>& printers) {
    m_printers = printers;
    // Cleared before the loop, because buildRow registers each new chip here.
    m_chips.clear();
    QList<QWidget*> rows;
    for (const Printer& printer : printers) rows.append(buildRow(printer));
    setRows(rows);
}

void DashboardPrintersCard::setHealth(qint64 printerId, std::optional<PrinterHealth> health) {
    if (health) {
        m_health.insert(printerId, *health);
    } else {
        m_health.remove(printerId);
    }
    // An id without a row gives a null pointer; the answer then waits in m_health for buildRow.
    const QPointer<PrinterHealthChip> chip = m_chips.value(printerId);
    if (chip) chip->setHealth(health);
}

QWidget* DashboardPrintersCard::buildRow(const Printer& printer) {
    auto* row = new QWidget(rowsHost());
    row->setObjectName(QStringLiteral("printerRow-%1").arg(printer.id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(20, 12, 16, 12);
    line->setSpacing(12);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    auto* name = new QLabel(printer.name, row);
    name->setObjectName(QStringLiteral("printerName"));
    name->setWordWrap(true);
    typography::body(14, 600).applyTo(name);
    auto* address = new QLabel(printer.host + QLatin1Char(':') + QString::number(printer.port), row);
    address->setObjectName(QStringLiteral("printerAddress"));
    typography::mono(12).applyTo(address);
    names->addWidget(name);
    names->addWidget(address);
    auto* test = new VireoButton(tr("Probar"), VireoButton::Variant::ghost, QChar(), row);
    test->setObjectName(QStringLiteral("testPrintButton"));
    // Id and name are copied, since the printer reference need not outlast this call while the
    // button lives on.
    test->setAction([this, id = printer.id, printerName = printer.name] { Q_EMIT testRequested(id, printerName); });
    auto* chip = new PrinterHealthChip(row);
    const auto known = m_health.constFind(printer.id);
    if (known != m_health.cend()) chip->setHealth(*known);
    m_chips.insert(printer.id, chip);
    line->addLayout(names, 1);
    line->addWidget(chip, 0, Qt::AlignVCenter);
    line->addWidget(test, 0, Qt::AlignVCenter);
    return row;
}

}  // namespace vireo
