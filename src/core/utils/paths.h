#pragma once

#include <QString>

namespace vireo {

// The per-user application-support directory ("…/Vireo/vireo-agent"): home of
// the pending job, the activity log and the daily logs.
QString appSupportDirectory();

}  // namespace vireo
