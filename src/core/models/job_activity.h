#pragma once

#include <QString>

#include "core/models/hardware_job.h"
#include "core/utils/date_time.h"

namespace vireo {

// One row of the activity feed: a job whose result the server accepted.
struct JobActivityEntry {
    QString jobId;
    QString printerName;
    JobAction action = JobAction::printRaw;
    qint64 copies = 1;
    JobResultStatus status = JobResultStatus::sent;
    DateTime occurredAt;  // local

    bool operator==(const JobActivityEntry&) const = default;
};

}  // namespace vireo
