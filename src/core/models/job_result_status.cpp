/*
 * Maps job results to their names and back. Reading searches with the writing function, so the
 * texts stand in one place and the two directions cannot drift apart.
 */
#include "core/models/job_result_status.h"

#include "core/utils/errors.h"

namespace vireo {

QString jobResultStatusName(JobResultStatus status) {
    switch (status) {
        case JobResultStatus::sent: return QStringLiteral("sent");
        case JobResultStatus::failed: return QStringLiteral("failed");
        case JobResultStatus::uncertain: return QStringLiteral("uncertain");
    }
    // Reached only by a value outside the three enumerators, such as one made by a cast.
    return QStringLiteral("uncertain");
}

JobResultStatus jobResultStatusFromName(const QString& name) {
    // A new status must join this list too, or its own name would be rejected on reading.
    for (JobResultStatus s : {JobResultStatus::sent, JobResultStatus::failed, JobResultStatus::uncertain}) {
        if (jobResultStatusName(s) == name) return s;
    }
    throw SchemaError(QStringLiteral("estado de resultado desconocido: \"%1\"").arg(name));
}

}  // namespace vireo
