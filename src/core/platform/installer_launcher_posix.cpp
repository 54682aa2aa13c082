/*
 * Grants an installer its execute permission and launches it detached, and holds an installer file
 * open for the lifetime of an object. Failures of the permission change, the launch and the open
 * come back as text.
 */
#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/platform/installer_launcher.h"

namespace vireo {

InstallerStart startInstaller(const std::filesystem::path& installer) {
    std::error_code error;
    // Adds to the present mode instead of replacing it: 0644 becomes 0744. Without the execute bit
    // the exec would be refused.
    std::filesystem::permissions(installer,
                                 std::filesystem::perms::owner_exec | std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::add, error);
    if (error) return {InstallerStartOutcome::failed, "chmod " + installer.string() + ": " + error.message()};
    // QProcess detaches with a double fork in a new session and reports a
    // failed exec back to us.
    const QStringList arguments{QStringLiteral("/SILENT"), QStringLiteral("/NORESTART")};
    if (!QProcess::startDetached(QString::fromStdString(installer.string()), arguments,
                                 QString::fromStdString(installer.parent_path().string()))) {
        return {InstallerStartOutcome::failed, "no se pudo ejecutar " + installer.string()};
    }
    return {};
}

HeldInstaller::HeldInstaller(const std::filesystem::path& installer) {
    // O_CLOEXEC keeps the started installer from inheriting this descriptor.
    m_descriptor = ::open(installer.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_descriptor < 0) m_failure = installer.string() + ": " + std::strerror(errno);
}

HeldInstaller::~HeldInstaller() {
    // After a failed open the descriptor is -1 and there is nothing to close.
    if (m_descriptor >= 0) ::close(m_descriptor);
}

}  // namespace vireo
