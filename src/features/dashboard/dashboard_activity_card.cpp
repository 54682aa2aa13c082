#include "features/dashboard/dashboard_activity_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/utils/relative_time.h"
#include "features/dashboard/card_link.h"
#include "features/dashboard/elided_label.h"
#include "theme/status_meta.h"
#include "theme/theme.h"
#include "widgets/divider.h"
#include "widgets/vireo_badge.h"
#include "widgets/vireo_card.h"
#include "widgets/vireo_card_header.h"

namespace vireo {

DashboardActivityCard::DashboardActivityCard(QWidget* parent)
    : QWidget(parent), m_showAll(createCardLink(this)), m_empty(new QLabel(this)), m_rows(new QWidget(this)) {
    setObjectName(QStringLiteral("dashboardActivityCard"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* card = new VireoCard(this);
    frame->addWidget(card);

    m_showAll->setObjectName(QStringLiteral("showAllActivityLink"));
    connect(m_showAll, &QPushButton::clicked, this, &DashboardActivityCard::showAllRequested);
    m_header = new VireoCardHeader(QString(), m_showAll, card);
    m_empty->setObjectName(QStringLiteral("noActivityText"));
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

DashboardActivityCard::~DashboardActivityCard() = default;

// The screen shares its row out between the cards; a card asks only for the
// room its contents cannot do without.
QSize DashboardActivityCard::sizeHint() const { return {minimumSizeHint().width(), QWidget::sizeHint().height()}; }

void DashboardActivityCard::retranslate() {
    m_header->setTitle(tr("Actividad reciente"));
    m_showAll->setText(tr("Ver todo"));
    m_empty->setText(tr("Sin actividad todavía en esta sesión."));
    setEntries(m_shown, m_now);
}

void DashboardActivityCard::setEntries(const QList<JobActivityEntry>& rows, const QDateTime& now) {
    m_shown = rows.mid(0, kRowsShown);
    m_now = now;
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < m_shown.size(); ++i) {
        if (i > 0) m_rowsLayout->addWidget(new Divider(Divider::Tone::light, m_rows));
        m_rowsLayout->addWidget(buildRow(m_shown.at(i)));
    }
    m_empty->setVisible(m_shown.isEmpty());
    m_rows->setVisible(!m_shown.isEmpty());
}

QWidget* DashboardActivityCard::buildRow(const JobActivityEntry& entry) {
    auto* row = new QWidget(m_rows);
    row->setObjectName(QStringLiteral("activityRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(20, 12, 20, 12);
    line->setSpacing(12);
    const StatusMeta meta = jobResultMeta(entry.status);
    auto* badge = new VireoBadge(meta.label, meta.color, meta.background, row);
    badge->setObjectName(QStringLiteral("activityBadge"));
    // As wide as the widest result's badge, so that the names line up.
    int widest = 0;
    for (const JobResultStatus status : {JobResultStatus::sent, JobResultStatus::uncertain, JobResultStatus::failed}) {
        badge->setText(jobResultMeta(status).label);
        widest = std::max(widest, badge->sizeHint().width());
    }
    badge->setText(meta.label);
    badge->setMinimumWidth(widest);
    badge->setAlignment(Qt::AlignCenter);
    // The name gives way first when the card is narrow.
    auto* printer = new ElidedLabel(entry.printerName, row);
    printer->setObjectName(QStringLiteral("activityPrinter"));
    typography::body(13.5, 600).applyTo(printer);
    auto* when = new QLabel(relativeTime(entry.occurredAt.toQDateTime(), m_now), row);
    when->setObjectName(QStringLiteral("activityTime"));
    typography::body(12, 400, colors::textMuted).applyTo(when);
    line->addWidget(badge, 0, Qt::AlignVCenter);
    line->addWidget(printer, 1);
    line->addWidget(when, 0, Qt::AlignVCenter);
    return row;
}

}  // namespace vireo
