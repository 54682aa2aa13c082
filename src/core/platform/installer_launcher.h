#pragma once

#include <filesystem>
#include <string>

namespace vireo {

enum class InstallerStartOutcome {
    started,
    // The operator said no when the system asked to let the installer make
    // changes as administrator: nothing ran, and asking again may work.
    declined,
    failed,
};

struct InstallerStart {
    InstallerStartOutcome outcome = InstallerStartOutcome::started;
    std::string failure;  // what went wrong; empty when started
};

// Starts the downloaded installer with "/SILENT" and "/NORESTART" as a process
// of its own: not waited for, and not ended when the agent ends (the
// installer replaces the agent's files after it has gone). On Windows the
// installer's own manifest may ask for elevation, which the operator can
// decline. Where files need an execute permission it is granted first.
InstallerStart startInstaller(const std::filesystem::path& installer);

}  // namespace vireo
