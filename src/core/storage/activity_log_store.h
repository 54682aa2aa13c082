#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include "core/models/job_activity.h"

namespace vireo {

// "<app support>/activity_log.json": the newest rows of the activity feed,
// newest first, written atomically.
class ActivityLogStore final {
public:
    static constexpr int kMaxEntries = 200;

    // An empty path means "<app support>/activity_log.json".
    explicit ActivityLogStore(QString path = {});

    // Empty for a missing or blank file and for text that is not JSON (the
    // file stays; the next append replaces it). A wrong shape raises SchemaError.
    QCoro::Task<QList<JobActivityEntry>> readAll();
    QCoro::Task<void> append(JobActivityEntry entry);

private:
    QString filePath();

    QString m_path;
};

}  // namespace vireo
