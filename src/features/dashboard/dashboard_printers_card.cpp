#include "features/dashboard/dashboard_printers_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "theme/theme.h"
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
    setPrinters(m_printers);
}

void DashboardPrintersCard::setPrinters(const QList<Printer>& printers) {
    m_printers = printers;
    QList<QWidget*> rows;
    for (const Printer& printer : printers) rows.append(buildRow(printer));
    setRows(rows);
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
    test->setAction([this, id = printer.id, printerName = printer.name] { Q_EMIT testRequested(id, printerName); });
    line->addLayout(names, 1);
    line->addWidget(test, 0, Qt::AlignVCenter);
    return row;
}

}  // namespace vireo
