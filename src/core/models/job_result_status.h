#pragma once

#include <QString>

namespace vireo {

// What physically happened to a job, as the printer writer finds it, as the
// pending record keeps it and as the server and the activity log are told it.
enum class JobResultStatus { sent, failed, uncertain };

// The wire and log name: "sent", "failed" or "uncertain".
QString jobResultStatusName(JobResultStatus status);
// Throws SchemaError for a name that is not one of the three.
JobResultStatus jobResultStatusFromName(const QString& name);

}  // namespace vireo
