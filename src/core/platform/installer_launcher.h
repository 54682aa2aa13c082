#pragma once

#include <filesystem>
#include <string>

namespace vireo {

// Starts the downloaded installer with "/SILENT" and "/NORESTART" as a process
// of its own: not waited for, and not ended when the agent ends (the
// installer replaces the agent's files after it has gone). Where files need
// an execute permission it is granted first.
// Returns an empty string on success, else a description of what failed.
std::string startInstallerDetached(const std::filesystem::path& installer);

}  // namespace vireo
