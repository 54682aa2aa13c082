#pragma once

#include <QString>

namespace vireo {

// The per-user application-support directory ("…/Vireo/vireo-agent"): home of
// the pending job, the activity log, the daily logs and the single-instance
// lock. On Windows it is under %LOCALAPPDATA%: what is in it belongs to this
// computer and must not follow a roaming profile to another one (a second
// computer would start with the same pending ticket).
QString appSupportDirectory();

// Where earlier versions kept those files: %APPDATA% (the roaming profile) on
// Windows; elsewhere the same directory as appSupportDirectory().
QString roamingAppSupportDirectory();

// For the rest of the process appSupportDirectory() answers `directory`
// (empty: the usual place again). Used when the files could not be moved out
// of the roaming directory: this run works where they are.
void overrideAppSupportDirectory(const QString& directory);

}  // namespace vireo
