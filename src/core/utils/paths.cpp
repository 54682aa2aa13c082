/*
 * Picks the directory for the agent's files: a process-wide override wins while it is non-empty,
 * otherwise Qt's standard location is asked on each call.
 */
#include "core/utils/paths.h"

#include <QStandardPaths>

namespace vireo {

namespace {

// Set once, at start-up, before anything else runs.
QString& overridden() {
    static QString directory;
    return directory;
}

}  // namespace

QString appSupportDirectory() {
    if (!overridden().isEmpty()) return overridden();
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

// Ignores the override, so it still names the roaming location after one is set.
QString roamingAppSupportDirectory() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

void overrideAppSupportDirectory(const QString& directory) { overridden() = directory; }

}  // namespace vireo
