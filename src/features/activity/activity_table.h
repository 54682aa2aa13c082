#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>

#include "core/models/job_activity.h"

class QGridLayout;

namespace vireo {

class SidewaysScroll;

// The activity rows of one page under a header: result, printer, action,
// copies and how long ago. Never narrower than its content: it scrolls
// sideways instead, and spreads to the width it is given.
class ActivityTable final : public QWidget {
    Q_OBJECT

public:
    explicit ActivityTable(QWidget* parent = nullptr);
    ~ActivityTable() override;

    // Rebuilds the rows from `rows` (in order); relative times from `now`.
    void setEntries(const QList<JobActivityEntry>& rows, const QDateTime& now);
    // For a change of the interface language: the header and the rows.
    void retranslate();

    const QList<JobActivityEntry>& entries() const { return m_entries; }
    SidewaysScroll* scroller() const { return m_scroll; }

private:
    void rebuild();
    void addRow(int gridRow, const JobActivityEntry& entry);

    QList<JobActivityEntry> m_entries;
    QDateTime m_now;
    SidewaysScroll* m_scroll;
    QWidget* m_grid = nullptr;
};

}  // namespace vireo
