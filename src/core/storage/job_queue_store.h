#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

#include "core/models/pending_job_record.h"

namespace vireo {

// The one pending job record, in "<app support>/queue/pending_job.json",
// replaced atomically so a reader sees the old or the new record, never a mix.
class JobQueueStore final {
public:
    // An empty directory means "<app support>/queue".
    explicit JobQueueStore(QString directory = {});

    // None for a missing or blank file, and for text that is not JSON (that
    // file is deleted). JSON of the wrong shape raises SchemaError and the
    // file stays. File-system failures raise IoError.
    QCoro::Task<std::optional<PendingJobRecord>> read();
    QCoro::Task<void> save(PendingJobRecord record);
    QCoro::Task<void> clear();

    QString filePath();

private:
    QString m_directory;
    QString m_path;
};

}  // namespace vireo
