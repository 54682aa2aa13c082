#pragma once

#include <QString>

namespace vireo {

// A random (version 4) UUID in its 36-character text form.
QString newRequestId();
// prefix + "-" + a new version 4 UUID ("evt-…", "recover-…").
QString newEventId(const QString& prefix);

}  // namespace vireo
