#include "features/dashboard/dashboard_printers_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/dashboard/card_link.h"
#include "theme/theme.h"
#include "widgets/divider.h"
#include "widgets/vireo_button.h"
#include "widgets/vireo_card.h"
#include "widgets/vireo_card_header.h"

namespace vireo {

DashboardPrintersCard::DashboardPrintersCard(QWidget* parent)
    : QWidget(parent), m_manage(createCardLink(this)), m_empty(new QLabel(this)), m_rows(new QWidget(this)) {
    setObjectName(QStringLiteral("dashboardPrintersCard"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* card = new VireoCard(this);
    frame->addWidget(card);

    m_manage->setObjectName(QStringLiteral("managePrintersLink"));
    connect(m_manage, &QPushButton::clicked, this, &DashboardPrintersCard::manageRequested);
    m_header = new VireoCardHeader(QString(), m_manage, card);
    m_empty->setObjectName(QStringLiteral("noPrintersText"));
    m_empty->setWordWrap(true);
    setKitRole(m_empty, "cardNote");  // a card's only line, inset like its rows
    typography::body(13.5, 400, colors::textSecondary).applyTo(m_empty);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    card->body()->addWidget(m_header);
    card->body()->addWidget(m_empty);
    card->body()->addWidget(m_rows);
    retranslate();
}

DashboardPrintersCard::~DashboardPrintersCard() = default;

// The screen shares its row out between the cards; a card asks only for the
// room its contents cannot do without.
QSize DashboardPrintersCard::sizeHint() const { return {minimumSizeHint().width(), QWidget::sizeHint().height()}; }

void DashboardPrintersCard::retranslate() {
    m_header->setTitle(tr("Impresoras"));
    m_manage->setText(tr("Gestionar"));
    m_empty->setText(tr("Sin impresoras configuradas todavía."));
    setPrinters(m_printers);
}

void DashboardPrintersCard::setPrinters(const QList<Printer>& printers) {
    m_printers = printers;
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < printers.size(); ++i) {
        if (i > 0) m_rowsLayout->addWidget(new Divider(Divider::Tone::light, m_rows));
        m_rowsLayout->addWidget(buildRow(printers.at(i)));
    }
    m_empty->setVisible(printers.isEmpty());
    m_rows->setVisible(!printers.isEmpty());
}

QWidget* DashboardPrintersCard::buildRow(const Printer& printer) {
    auto* row = new QWidget(m_rows);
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
