#pragma once

#include <QString>

#include "core/models/hardware_job.h"
#include "core/utils/date_time.h"
#include "core/utils/json.h"

namespace vireo {

// Announced by the job runner: "printing" when a job starts printing, or the
// result ("sent", "failed", "uncertain") once the server accepted it.
struct JobActivityUpdate {
    HardwareJob job;
    QString phase;

    bool operator==(const JobActivityUpdate&) const = default;
};

// One row of the activity feed: a job whose result the server accepted.
struct JobActivityEntry {
    QString jobId;
    QString printerName;
    JobAction action = JobAction::printRaw;
    qint64 copies = 1;
    JobResultStatus status = JobResultStatus::sent;
    DateTime occurredAt;  // local

    Json toJson() const;
    // SchemaError for a wrong shape or unknown status, FormatError for a bad date.
    static JobActivityEntry fromJson(const Json& json);

    bool operator==(const JobActivityEntry&) const = default;
};

}  // namespace vireo
