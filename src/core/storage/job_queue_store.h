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

    // Moves a record that cannot be read as one out of the way, to
    // "pending_job.damaged-<time>.json" beside it, so that printing can go
    // on; gives its text and new path for what can still be saved of it.
    struct SetAside {
        QString path;
        QByteArray text;
    };
    SetAside setAside();

    QString filePath();

private:
    QString m_directory;
    QString m_path;
};

}  // namespace vireo
