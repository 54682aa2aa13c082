#pragma once

#include <QString>

#include <optional>

#include "core/models/hardware_job.h"
#include "core/models/job_phase.h"
#include "core/models/job_result_status.h"
#include "core/utils/date_time.h"
#include "core/utils/json.h"

namespace vireo {

// Announced by the job runner: once when a job starts printing, and once
// when the server has accepted its result.
struct JobActivityUpdate {
    HardwareJob job;
    JobPhase phase = JobPhase::printing;
    JobResultStatus result = JobResultStatus::uncertain;  // read only once the result is accepted
    // Why the job did not print, as reported to the server ("PRINTER_NOT_REACHABLE"…);
    // none for a job sent, or when the reason is not known.
    std::optional<QString> errorCode = std::nullopt;

    static JobActivityUpdate printing(HardwareJob job);
    static JobActivityUpdate resultAccepted(HardwareJob job, JobResultStatus result,
                                            std::optional<QString> errorCode = std::nullopt);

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
