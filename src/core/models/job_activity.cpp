/*
 * Makes the two announcements about a job, started and result accepted, and converts activity
 * entries to and from JSON. Entries share their action and status names with the jobs themselves,
 * through jobActionToWire and jobResultStatusName.
 */
#include "core/models/job_activity.h"

namespace vireo {

JobActivityUpdate JobActivityUpdate::printing(HardwareJob job) {
    // There is no result at this point, so uncertain only fills the field. The values follow the
    // declaration order of JobActivityUpdate's fields.
    return JobActivityUpdate{std::move(job), JobPhase::printing, JobResultStatus::uncertain, std::nullopt};
}

JobActivityUpdate JobActivityUpdate::resultAccepted(HardwareJob job, JobResultStatus result,
                                                    std::optional<QString> errorCode) {
    return JobActivityUpdate{std::move(job), JobPhase::resultAccepted, result, std::move(errorCode)};
}

Json JobActivityEntry::toJson() const {
    Json json = Json::object();
    json["job_id"] = jobId.toStdString();
    json["printer_name"] = printerName.toStdString();
    json["action"] = jobActionToWire(action).toStdString();
    json["copies"] = copies;
    json["status"] = jobResultStatusName(status).toStdString();
    json["occurred_at"] = occurredAt.toIsoString().toStdString();
    return json;
}

JobActivityEntry JobActivityEntry::fromJson(const Json& json) {
    json::expectObject(json, "activity_log.json[]");
    JobActivityEntry entry;
    entry.jobId = json::requireString(json, "job_id");
    entry.printerName = json::requireString(json, "printer_name");
    entry.action = jobActionFromWire(json::requireString(json, "action"));
    entry.copies = json::requireInt(json, "copies");
    // Unlike the action above, which falls back to printRaw, an unknown status throws, and the
    // entry is not returned.
    entry.status = jobResultStatusFromName(json::requireString(json, "status"));
    entry.occurredAt = DateTime::parse(json::requireString(json, "occurred_at"));
    return entry;
}

}  // namespace vireo
