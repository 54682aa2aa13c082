/*
 * Asks Qt for the writable directory that holds this application's data.
 */
#include "core/utils/paths.h"

#include <QStandardPaths>

namespace vireo {

QString appSupportDirectory() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

}  // namespace vireo
