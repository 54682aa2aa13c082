/*
 * Judges a start through the shell from its process handle and early exit code.
 */
#include "core/platform/installer_launcher.h"

namespace vireo {

InstallerStart judgeShellStart(bool hasProcess, std::optional<unsigned long> exitCode, const std::string& installer) {
    if (!hasProcess) {
        return {InstallerStartOutcome::failed, "el sistema no devolvió ningún proceso para " + installer};
    }
    if (exitCode && *exitCode != 0) {
        return {InstallerStartOutcome::failed,
                installer + " terminó nada más empezar con el código " + std::to_string(*exitCode)};
    }
    // No code, or code 0: the default result, started with an empty failure.
    return {};
}

}  // namespace vireo
