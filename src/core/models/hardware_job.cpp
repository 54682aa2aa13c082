/*
 * Turns a job into JSON and back with the same keys on both sides. PendingJobRecord relies on this
 * pair to keep the job inside its own record, so a key renamed on one side must be renamed on the
 * other.
 */
#include "core/models/hardware_job.h"

namespace vireo {

JobAction jobActionFromWire(const QString& text) {
    // An unknown text is neither refused nor kept: "label.print" becomes printRaw, which
    // jobActionToWire writes back as "print.raw".
    return text == QLatin1String("drawer.open") ? JobAction::drawerOpen : JobAction::printRaw;
}

QString jobActionToWire(JobAction action) {
    return action == JobAction::drawerOpen ? QStringLiteral("drawer.open") : QStringLiteral("print.raw");
}

HardwareJob HardwareJob::fromJson(const Json& json) {
    HardwareJob job;
    job.id = json::requireString(json, "id");
    job.action = jobActionFromWire(json::requireString(json, "action"));
    job.printerId = json::requireInt(json, "printer_id");
    // A job without "copies" counts as one copy; toJson then writes the 1 out.
    job.copies = json::optionalInt(json, "copies").value_or(1);
    job.claimToken = json::requireString(json, "claim_token");
    job.claimExpiresAt = DateTime::parse(json::requireString(json, "claim_expires_at"));
    job.bytesB64 = json::requireString(json::requireObject(json, "payload"), "bytes_b64");
    return job;
}

Json HardwareJob::toJson() const {
    Json json = Json::object();
    json["id"] = id.toStdString();
    json["action"] = jobActionToWire(action).toStdString();
    json["printer_id"] = printerId;
    json["copies"] = copies;
    json["claim_token"] = claimToken.toStdString();
    json["claim_expires_at"] = claimExpiresAt.toIsoString().toStdString();
    Json payload = Json::object();
    payload["bytes_b64"] = bytesB64.toStdString();
    json["payload"] = payload;
    return json;
}

}  // namespace vireo
