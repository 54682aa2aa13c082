#include <QProcess>
#include <QString>
#include <QStringList>

#include "core/platform/installer_launcher.h"

namespace vireo {

InstallerStart startInstaller(const std::filesystem::path& installer) {
    std::error_code error;
    std::filesystem::permissions(installer,
                                 std::filesystem::perms::owner_exec | std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::add, error);
    if (error) return {InstallerStartOutcome::failed, "chmod " + installer.string() + ": " + error.message()};
    // QProcess detaches with a double fork in a new session and reports a
    // failed exec back to us.
    const QStringList arguments{QStringLiteral("/SILENT"), QStringLiteral("/NORESTART")};
    if (!QProcess::startDetached(QString::fromStdString(installer.string()), arguments)) {
        return {InstallerStartOutcome::failed, "no se pudo ejecutar " + installer.string()};
    }
    return {};
}

}  // namespace vireo
