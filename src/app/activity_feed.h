#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include "core/models/job_activity.h"

namespace vireo {

class ActivityLogStore;

// One snapshot of the feed.
struct ActivityFeedState {
    QList<JobActivityEntry> rows;          // newest first; no length limit in memory
    std::optional<QString> printingJobId;  // the job being printed now

    bool operator==(const ActivityFeedState&) const = default;
};

// What this agent has printed, as the dashboard and the activity screen show
// it: the job runner's announcements become the job being printed and one row
// per accepted result, each row also kept in the activity file so that it
// survives a restart. Its own holder, so that a job event redraws only the
// screens that show jobs.
class ActivityFeed final : public QObject {
    Q_OBJECT

public:
    // The name of a printer in the configuration in use; none when the
    // configuration has no printer by that id (or there is none).
    using PrinterNames = std::function<std::optional<QString>(qint64 printerId)>;

    // Without a store the rows are kept in memory only. A job is shown as
    // printing for at least `printingHold`, even when its result came faster.
    explicit ActivityFeed(ActivityLogStore* store, PrinterNames printerNames,
                          std::chrono::milliseconds printingHold = std::chrono::milliseconds(900),
                          QObject* parent = nullptr);
    ~ActivityFeed() override;

    const ActivityFeedState& state() const { return m_state; }

    // The handler of the job runner's announcements. A result is stored
    // before it is shown; one that cannot be stored is not shown either.
    void onActivityUpdate(const vireo::JobActivityUpdate& update);
    // Replaces the rows in memory with the stored ones (the activity screen).
    QCoro::Task<void> loadPersistedActivity();
    // The same, once per session, without waiting: what every screen that
    // shows activity asks for when first drawn, so that they all show (and
    // count) the same rows.
    void loadPersistedOnce();

    // The session ended: no rows, no job printing. The activity file stays.
    void clear();
    // No job is printing any more; the rows stay.
    void clearPrinting();

Q_SIGNALS:
    // Emitted on every assignment, even of an equal state.
    void stateChanged();
    // A result of this run has just become a row (after stateChanged); the
    // stored rows read back do not announce themselves.
    void resultAdded(const vireo::JobActivityUpdate& update, const vireo::JobActivityEntry& entry);

private:
    // A stored result becomes a row (and the job printing ends, after the hold).
    void showResult(const JobActivityUpdate& update, const JobActivityEntry& entry);
    QString printerNameFor(qint64 printerId) const;
    void setState(ActivityFeedState state);
    void setPrinting(const QString& jobId);
    void setRows(QList<JobActivityEntry> rows);

    ActivityLogStore* m_store;
    bool m_persistedLoaded = false;
    PrinterNames m_printerNames;
    std::chrono::milliseconds m_printingHold;
    ActivityFeedState m_state;
    QElapsedTimer m_printingSince;  // when the job now printing started
};

}  // namespace vireo
