#pragma once

#include <filesystem>
#include <optional>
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
// of its own, in the folder it lies in: not waited for, and not ended when
// the agent ends (the installer replaces the agent's files after it has
// gone). On Windows the installer's own manifest may ask for elevation, which
// the operator can decline, and "started" is said only of a process that is
// there and has not already ended with an error. Where files need an execute
// permission it is granted first.
InstallerStart startInstaller(const std::filesystem::path& installer);

// What a start through the Windows shell amounts to, from what it handed
// back: without a process handle nothing is known to run; a process that has
// already ended (`exitCode` present) with a code other than 0 refused at
// once. `exitCode` is absent while the process still runs.
InstallerStart judgeShellStart(bool hasProcess, std::optional<unsigned long> exitCode, const std::string& installer);

// The verified installer held open from its check until its process has
// started: on Windows shared for reading only, so that nobody can write,
// rename or delete it in between (what was checked is what starts);
// elsewhere an ordinary read-only descriptor (the private folder already
// keeps others out).
class HeldInstaller final {
public:
    explicit HeldInstaller(const std::filesystem::path& installer);
    ~HeldInstaller();
    HeldInstaller(const HeldInstaller&) = delete;
    HeldInstaller& operator=(const HeldInstaller&) = delete;

    bool isOpen() const { return m_descriptor >= 0; }
    // Why it could not be opened; empty when open.
    const std::string& failure() const { return m_failure; }
    // A C runtime descriptor positioned at the start, to read the file
    // through (QFile::open(int, ...)); it stays owned by this object.
    int descriptor() const { return m_descriptor; }

private:
    int m_descriptor = -1;
    std::string m_failure;
};

}  // namespace vireo
