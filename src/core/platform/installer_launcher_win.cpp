#include <windows.h>

#include <shellapi.h>

#include "core/platform/installer_launcher.h"

namespace vireo {
namespace {

std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace

InstallerStart startInstaller(const std::filesystem::path& installer) {
    // Through the shell rather than CreateProcess: an installer whose manifest
    // requires administrator rights then gets the elevation prompt instead of
    // failing with ERROR_ELEVATION_REQUIRED. The default verb lets the
    // manifest decide whether to ask.
    const std::wstring file = installer.wstring();
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof(execute);
    // NOASYNC: the call is finished when it returns (the agent ends soon
    // after). NOCLOSEPROCESS: the handle tells that a process really started.
    execute.fMask = SEE_MASK_NOASYNC | SEE_MASK_NOCLOSEPROCESS;
    execute.lpVerb = L"open";
    execute.lpFile = file.c_str();
    execute.lpParameters = L"/SILENT /NORESTART";
    execute.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&execute)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_CANCELLED) {
            return {InstallerStartOutcome::declined, "se rechazó la elevación para " + utf8(installer)};
        }
        return {InstallerStartOutcome::failed,
                "ShellExecuteEx " + utf8(installer) + ": error " + std::to_string(error)};
    }
    // Not waited for: the handle is only closed.
    if (execute.hProcess != nullptr) ::CloseHandle(execute.hProcess);
    return {};
}

}  // namespace vireo
