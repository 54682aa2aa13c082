#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "core/platform/installer_launcher.h"

namespace vireo {
namespace {

// How long a started installer is watched for ending at once with an error
// (a bad image, a refusal in its first checks) before "started" is said.
constexpr DWORD kStartGraceMs = 500;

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
    // Started in its own private folder: nothing is looked up in whatever
    // folder the agent happened to run in.
    const std::wstring folder = installer.parent_path().wstring();
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof(execute);
    // NOASYNC: the call is finished when it returns (the agent ends soon
    // after). NOCLOSEPROCESS: the handle tells that a process really started.
    execute.fMask = SEE_MASK_NOASYNC | SEE_MASK_NOCLOSEPROCESS;
    execute.lpVerb = L"open";
    execute.lpFile = file.c_str();
    execute.lpParameters = L"/SILENT /NORESTART";
    execute.lpDirectory = folder.c_str();
    execute.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&execute)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_CANCELLED) {
            return {InstallerStartOutcome::declined, "se rechazó la elevación para " + utf8(installer)};
        }
        return {InstallerStartOutcome::failed,
                "ShellExecuteEx " + utf8(installer) + ": error " + std::to_string(error)};
    }
    const bool hasProcess = execute.hProcess != nullptr;
    std::optional<unsigned long> exitCode;
    if (hasProcess) {
        if (::WaitForSingleObject(execute.hProcess, kStartGraceMs) == WAIT_OBJECT_0) {
            DWORD code = 0;
            exitCode = ::GetExitCodeProcess(execute.hProcess, &code) ? code : 1UL;
        }
        ::CloseHandle(execute.hProcess);
    }
    return judgeShellStart(hasProcess, exitCode, utf8(installer));
}

HeldInstaller::HeldInstaller(const std::filesystem::path& installer) {
    // Sharing reading only: the shell and the loader open it to read and
    // run it; anyone wanting to write, rename or delete it is refused
    // until this handle closes.
    const HANDLE handle = ::CreateFileW(installer.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        m_failure = utf8(installer) + ": error " + std::to_string(::GetLastError());
        return;
    }
    m_descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (m_descriptor < 0) {
        ::CloseHandle(handle);
        m_failure = utf8(installer) + ": no se pudo asociar un descriptor al archivo";
    }
}

HeldInstaller::~HeldInstaller() {
    // Closes the handle with it.
    if (m_descriptor >= 0) ::_close(m_descriptor);
}

}  // namespace vireo
