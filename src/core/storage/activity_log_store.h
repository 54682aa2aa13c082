#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include "core/models/job_activity.h"

namespace vireo {

class AppLogger;

// "<app support>/activity_log.json": the newest rows of the activity feed,
// newest first, written atomically.
class ActivityLogStore final {
public:
    static constexpr int kMaxEntries = 200;

    // An empty path means "<app support>/activity_log.json".
    explicit ActivityLogStore(QString path = {});

    // Where a damaged file is reported; none: nowhere.
    void setLogger(AppLogger* logger) { m_logger = logger; }

    // Empty for a missing or blank file and for text that is not JSON (the
    // file stays; the next append replaces it). A file of the wrong shape is
    // set aside as "activity_log.damaged-<time>.json", logged, and reads empty.
    QCoro::Task<QList<JobActivityEntry>> readAll();
    QCoro::Task<void> append(JobActivityEntry entry);

    QString filePath();

private:

    QString m_path;
    AppLogger* m_logger = nullptr;
};

}  // namespace vireo
