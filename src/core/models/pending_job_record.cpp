/*
 * Converts the record of the job in flight to and from JSON, and makes the copy that carries its
 * result. toJson and fromJson use the same keys, and both take the stage text from
 * pendingJobStageName, so a stage is spelled in one place only.
 */
#include "core/models/pending_job_record.h"

#include "core/utils/errors.h"

namespace vireo {

QString pendingJobStageName(PendingJobStage stage) {
    switch (stage) {
        case PendingJobStage::reserved: return QStringLiteral("reserved");
        case PendingJobStage::started: return QStringLiteral("started");
        case PendingJobStage::resultKnown: return QStringLiteral("resultKnown");
    }
    // A value outside the enum gives an empty text, which fromJson would refuse because it matches
    // no stage.
    return {};
}

PendingJobRecord PendingJobRecord::withResult(std::optional<QString> code, std::optional<QString> message,
                                              std::optional<QString> event,
                                              std::optional<JobResultStatus> result) const {
    // The braces follow the field order (outcome, event, code, message), while the parameters come
    // as code, message, event, result. Three of them share one type, so a swap would still
    // compile. An argument left as nullopt clears the earlier value instead of keeping it.
    return {job, PendingJobStage::resultKnown, result, std::move(event), std::move(code), std::move(message)};
}

Json PendingJobRecord::toJson() const {
    Json json = Json::object();
    json["job"] = job.toJson();
    json["stage"] = pendingJobStageName(stage).toStdString();
    // Both branches are wrapped in Json because a string and nullptr have no common type for the
    // conditional.
    json["outcome"] = outcome ? Json(jobResultStatusName(*outcome).toStdString()) : Json(nullptr);
    json["event_id"] = json::fromOptional(eventId);
    json["error_code"] = json::fromOptional(errorCode);
    json["error_message"] = json::fromOptional(errorMessage);
    return json;
}

PendingJobRecord PendingJobRecord::fromJson(const Json& json) {
    if (!json.is_object()) throw SchemaError(QStringLiteral("el registro pendiente no es un objeto"));
    PendingJobRecord record;
    record.job = HardwareJob::fromJson(json::requireObject(json, "job"));
    const QString stage = json::requireString(json, "stage");
    bool known = false;
    // The names differ, so at most one stage matches. A new stage must be added to this list, or
    // records holding it could not be read back.
    for (PendingJobStage s : {PendingJobStage::reserved, PendingJobStage::started, PendingJobStage::resultKnown}) {
        if (pendingJobStageName(s) == stage) {
            record.stage = s;
            known = true;
        }
    }
    if (!known) throw SchemaError(QStringLiteral("etapa desconocida: \"%1\"").arg(stage));
    // Without a text the outcome stays nullopt; a text that is not a known status throws.
    if (const auto outcome = json::optionalString(json, "outcome")) record.outcome = jobResultStatusFromName(*outcome);
    record.eventId = json::optionalString(json, "event_id");
    record.errorCode = json::optionalString(json, "error_code");
    record.errorMessage = json::optionalString(json, "error_message");
    return record;
}

}  // namespace vireo
