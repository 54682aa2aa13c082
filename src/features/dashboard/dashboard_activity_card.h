#pragma once

#include <QDateTime>
#include <QList>

#include "core/models/job_activity.h"
#include "features/dashboard/dashboard_list_card.h"

namespace vireo {

// The newest activity rows on the dashboard: a badge with the result, the
// printer's name and how long ago, as seen at the last rebuild. The header
// links to the full list.
class DashboardActivityCard final : public DashboardListCard {
    Q_OBJECT

public:
    static constexpr int kRowsShown = 5;

    explicit DashboardActivityCard(QWidget* parent = nullptr);
    ~DashboardActivityCard() override;

    // Rebuilds the rows from `rows` (newest first); relative times from `now`.
    void setEntries(const QList<JobActivityEntry>& rows, const QDateTime& now);
    // For a change of the interface language: the texts and the rows.
    void retranslate();

Q_SIGNALS:
    void showAllRequested();

private:
    QWidget* buildRow(const JobActivityEntry& entry);

    QList<JobActivityEntry> m_shown;
    QDateTime m_now;
};

}  // namespace vireo
