#pragma once

#include <QString>

#include "core/models/job_result_status.h"
#include "core/utils/date_time.h"
#include "core/utils/json.h"

namespace vireo {

enum class JobAction { printRaw, drawerOpen };
JobAction jobActionFromWire(const QString& text);  // "drawer.open", else printRaw
QString jobActionToWire(JobAction action);

// One job as the server hands it out through the poll.
struct HardwareJob {
    QString id;
    JobAction action = JobAction::printRaw;
    qint64 printerId = 0;
    qint64 copies = 1;
    QString claimToken;
    DateTime claimExpiresAt;
    QString bytesB64;

    // Throws SchemaError for a missing or mistyped key, FormatError for an
    // expiry that is not a date.
    static HardwareJob fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const HardwareJob&) const = default;
};

}  // namespace vireo
