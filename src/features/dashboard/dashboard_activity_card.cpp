/*
 * Fills a dashboard list card with the first few activity rows. setEntries cuts the list it is
 * given, keeps the cut and its time, and hands the widgets from buildRow to the base class, which
 * shows them or the empty line. A language change runs the same path again with the kept values,
 * since badges and times are finished texts.
 */
#include "features/dashboard/dashboard_activity_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "core/utils/relative_time.h"
#include "widgets/elided_label.h"
#include "theme/status_meta.h"
#include "theme/theme.h"
#include "widgets/vireo_badge.h"

namespace vireo {

DashboardActivityCard::DashboardActivityCard(QWidget* parent)
    : DashboardListCard(QStringLiteral("dashboardActivityCard"), QStringLiteral("showAllActivityLink"),
                        QStringLiteral("noActivityText"), parent) {
    connect(link(), &QPushButton::clicked, this, &DashboardActivityCard::showAllRequested);
    // Sets the header texts and, with m_shown still empty, brings up the line for no activity.
    retranslate();
}

DashboardActivityCard::~DashboardActivityCard() = default;

void DashboardActivityCard::retranslate() {
    setTexts(tr("Actividad reciente"), tr("Ver todo"), tr("Sin actividad todavía."));
    setEntries(m_shown, m_now);
}

void DashboardActivityCard::setEntries(const QList<JobActivityEntry>& rows, const QDateTime& now) {
    // `rows` can be m_shown itself, when retranslate calls; mid builds the new list before the
    // assignment, and the loop below reads m_shown only.
    m_shown = rows.mid(0, kRowsShown);
    m_now = now;
    QList<QWidget*> built;
    for (const JobActivityEntry& entry : m_shown) built.append(buildRow(entry));
    setRows(built);
}

QWidget* DashboardActivityCard::buildRow(const JobActivityEntry& entry) {
    auto* row = new QWidget(rowsHost());
    row->setObjectName(QStringLiteral("activityRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(20, 12, 20, 12);
    line->setSpacing(12);
    const StatusMeta meta = jobResultMeta(entry.status);
    auto* badge = new VireoBadge(meta.label, meta.color, meta.background, row);
    badge->setObjectName(QStringLiteral("activityBadge"));
    // As wide as the widest result's badge, so that the names line up.
    int widest = 0;
    // The row's own badge serves as the ruler: it takes each label in turn, in the current
    // language, and gets its real text back below. Rows need not share the width, as each arrives
    // at the same one.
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
