#include <windows.h>

#include "core/platform/installer_launcher.h"

namespace vireo {

std::string startInstallerDetached(const std::filesystem::path& installer) {
    // CreateProcessW may write into the command line, so it needs its own copy.
    std::wstring commandLine = L"\"" + installer.wstring() + L"\" /SILENT /NORESTART";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const DWORD flags = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
    if (!::CreateProcessW(installer.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                          &startup, &process)) {
        return "CreateProcess " + installer.string() + ": error " + std::to_string(::GetLastError());
    }
    // Not waited for: the handles are only closed.
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return {};
}

}  // namespace vireo
