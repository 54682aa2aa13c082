#pragma once

#include <QString>

#include <optional>

#include "core/models/hardware_job.h"
#include "core/models/job_result_status.h"
#include "core/utils/json.h"

namespace vireo {

enum class PendingJobStage { reserved, started, resultKnown };
QString pendingJobStageName(PendingJobStage stage);

// How far the one job in flight has gone, kept on disk so that a restart can
// settle it without printing it twice.
struct PendingJobRecord {
    HardwareJob job;
    PendingJobStage stage = PendingJobStage::reserved;
    std::optional<JobResultStatus> outcome = std::nullopt;
    std::optional<QString> eventId = std::nullopt;
    std::optional<QString> errorCode = std::nullopt;
    std::optional<QString> errorMessage = std::nullopt;

    // The same job, stage resultKnown, with exactly the given values.
    PendingJobRecord withResult(std::optional<QString> code, std::optional<QString> message,
                                std::optional<QString> event, std::optional<JobResultStatus> result) const;

    // Six keys in a fixed order, absent values as null.
    Json toJson() const;
    // SchemaError for a wrong shape, FormatError for a bad date in the job.
    static PendingJobRecord fromJson(const Json& json);

    bool operator==(const PendingJobRecord&) const = default;
};

}  // namespace vireo
