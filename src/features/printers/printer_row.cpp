#include "features/printers/printer_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "theme/status_meta.h"
#include "theme/theme.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_button.h"
#include "widgets/printer_health_chip.h"
#include "widgets/vireo_badge.h"
#include "widgets/vireo_button.h"

namespace vireo {

namespace {

constexpr QChar kEditGlyph(0xE3C9);    // edit
constexpr QChar kDeleteGlyph(0xE872);  // delete
constexpr QChar kDrawerGlyph(0xF17E);  // point_of_sale
constexpr QChar kBlockedGlyph(0xE14B); // block

// The details between the name and the actions, wrapping when short of room.
QWidget* details(const Printer& printer, PrinterHealthChip* health, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* line = new FlowLayout(box, 10);
    health->setParent(box);
    line->addWidget(health);
    line->addWidget(new VireoBadge(printerFunctionLabel(printerFunctionToWire(printer.function)), colors::brandText,
                                   colors::brandTint, box));
    auto* address = new QLabel(printer.host + QLatin1Char(':') + QString::number(printer.port), box);
    address->setObjectName(QStringLiteral("printerAddress"));
    typography::mono(12.5, colors::textSecondary).applyTo(address);
    line->addWidget(address);
    line->addWidget(new VireoBadge(QString::number(printer.widthMm) + QStringLiteral(" mm"),  // l10n: unit
                                   colors::textSecondary, colors::page, box));
    // The drawer indicator: icon and word kept together on one line.
    auto* indicator = new QWidget(box);
    auto* pair = new QHBoxLayout(indicator);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(5);
    auto* drawerIcon = new QLabel(QString(printer.drawerEnabled ? kDrawerGlyph : kBlockedGlyph), indicator);
    drawerIcon->setObjectName(QStringLiteral("printerDrawerIcon"));
    drawerIcon->setFont(iconFont(16));
    QPalette tone = drawerIcon->palette();
    tone.setColor(QPalette::WindowText, colors::textMuted);
    drawerIcon->setPalette(tone);
    auto* drawer = new QLabel(printer.drawerEnabled ? PrinterRow::tr("Cajón") : PrinterRow::tr("Sin cajón"), indicator);
    drawer->setObjectName(QStringLiteral("printerDrawer"));
    typography::body(12.5, 500, colors::textSecondary).applyTo(drawer);
    pair->addWidget(drawerIcon);
    pair->addWidget(drawer);
    line->addWidget(indicator);
    return box;
}

}  // namespace

PrinterRow::PrinterRow(const Printer& printer, bool compact, QWidget* parent)
    : QWidget(parent), m_printer(printer), m_health(new PrinterHealthChip(this)) {
    setObjectName(QStringLiteral("printerRow-%1").arg(printer.id));
    // Cut with an ellipsis at the width the row really gives it, whatever
    // the window's width; the tooltip has it whole.
    auto* name = new ElidedLabel(printer.name, this);
    name->setObjectName(QStringLiteral("printerName"));
    typography::body(14, 700).applyTo(name);
    // The name comes from the server: shown as it is, never read as markup.
    name->setToolTip(QStringLiteral("<qt>%1</qt>").arg(printer.name.toHtmlEscaped()));

    auto* actions = new QHBoxLayout();
    actions->setSpacing(4);
    auto* test = new VireoButton(tr("Probar"), VireoButton::Variant::ghost, {}, this);
    test->setObjectName(QStringLiteral("printerTest"));
    test->setAction([this] { Q_EMIT testRequested(m_printer); });
    auto* edit = new IconButton(kEditGlyph, IconButton::Tone::normal, this);
    edit->setObjectName(QStringLiteral("printerEdit"));
    edit->setToolTip(tr("Editar"));
    connect(edit, &QToolButton::clicked, this, [this] { Q_EMIT editRequested(m_printer); });
    auto* remove = new IconButton(kDeleteGlyph, IconButton::Tone::danger, this);
    remove->setObjectName(QStringLiteral("printerDelete"));
    remove->setToolTip(tr("Eliminar"));
    connect(remove, &QToolButton::clicked, this, [this] { Q_EMIT deleteRequested(m_printer); });
    actions->addWidget(test);
    actions->addWidget(edit);
    actions->addWidget(remove);

    if (compact) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 12, 12);
        column->setSpacing(8);
        column->addWidget(name);
        column->addWidget(details(printer, m_health, this));
        actions->insertStretch(0);
        column->addLayout(actions);
    } else {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(20, 12, 14, 12);
        line->setSpacing(14);
        // A column of its own: fixed, or the layout would size it by the
        // elided label's hint (none) and lay the details over it.
        name->setFixedWidth(kNameColumn);
        name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        line->addWidget(name);
        line->addWidget(details(printer, m_health, this), 1);
        line->addLayout(actions);
    }
}

PrinterRow::~PrinterRow() = default;

void PrinterRow::setHealth(std::optional<PrinterHealth> health) { m_health->setHealth(health); }

}  // namespace vireo
