#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>

#include "core/models/job_activity.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vireo {

class VireoCardHeader;

// The newest activity rows on the dashboard: a badge with the result, the
// printer's name and how long ago, as seen at the last rebuild. The header
// links to the full list.
class DashboardActivityCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRowsShown = 5;

    explicit DashboardActivityCard(QWidget* parent = nullptr);
    ~DashboardActivityCard() override;

    // Rebuilds the rows from `rows` (newest first); relative times from `now`.
    void setEntries(const QList<JobActivityEntry>& rows, const QDateTime& now);
    // For a change of the interface language: the texts and the rows.
    void retranslate();

    QSize sizeHint() const override;

Q_SIGNALS:
    void showAllRequested();

private:
    QWidget* buildRow(const JobActivityEntry& entry);

    VireoCardHeader* m_header;
    QPushButton* m_showAll;
    QLabel* m_empty;
    QWidget* m_rows;
    QVBoxLayout* m_rowsLayout;
    QList<JobActivityEntry> m_shown;
    QDateTime m_now;
};

}  // namespace vireo
