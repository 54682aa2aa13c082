#include <windows.h>

#include <cwchar>
#include <optional>

#include "core/platform/autostart.h"

namespace vireo {
namespace {

const wchar_t* const kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Where the Task Manager's Startup tab records that it switched a Run entry
// off, without touching the entry itself.
const wchar_t* const kApprovedKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
const wchar_t* const kValueName = L"Vireo";

std::string failure(const char* step, LSTATUS status) {
    return std::string(step) + " HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Vireo: error " +
           std::to_string(status);
}

std::optional<std::wstring> runCommand() {
    DWORD size = 0;
    // REG_SZ only: an expandable string comes back expanded.
    const auto read = [&size](void* into) {
        return ::RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValueName, RRF_RT_REG_SZ, nullptr, into, &size);
    };
    if (read(nullptr) != ERROR_SUCCESS || size < sizeof(wchar_t)) return std::nullopt;
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (read(text.data()) != ERROR_SUCCESS) return std::nullopt;
    text.resize(::wcsnlen(text.c_str(), text.size()));
    return text;
}

// Switched off in the Task Manager: the first byte of its record is odd.
bool switchedOffByUser() {
    BYTE record[16] = {};
    DWORD size = sizeof(record);
    const LSTATUS status =
        ::RegGetValueW(HKEY_CURRENT_USER, kApprovedKey, kValueName, RRF_RT_REG_BINARY, nullptr, record, &size);
    return status == ERROR_SUCCESS && size > 0 && (record[0] & 1) != 0;
}

// The program of a command line: the quoted part, or up to the first space.
std::wstring programOf(const std::wstring& command) {
    if (!command.empty() && command[0] == L'"') {
        const size_t end = command.find(L'"', 1);
        return command.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
    }
    return command.substr(0, command.find(L' '));
}

// Windows paths compare without regard to case.
bool samePath(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::wstring left = a.lexically_normal().wstring();
    const std::wstring right = b.lexically_normal().wstring();
    return ::CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                  static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

AutostartPlaces AutostartPlaces::ofThisSession() {
    return {};
}

bool startsAtLogin(const std::filesystem::path& program, const AutostartPlaces& /*places*/) {
    const std::optional<std::wstring> command = runCommand();
    return command && !switchedOffByUser() && samePath(programOf(*command), program);
}

std::string setStartsAtLogin(const std::filesystem::path& program, bool enabled, const AutostartPlaces& /*places*/) {
    if (enabled) {
        HKEY key = nullptr;
        LSTATUS status =
            ::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
        if (status != ERROR_SUCCESS) return failure("RegCreateKeyEx", status);
        const std::wstring command = L"\"" + program.wstring() + L"\" --background";
        status = ::RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                  static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
        if (status != ERROR_SUCCESS) return failure("RegSetValueEx", status);
        // An earlier "off" in the Task Manager would keep it from running.
        HKEY approved = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, kApprovedKey, 0, KEY_SET_VALUE, &approved) == ERROR_SUCCESS) {
            ::RegDeleteValueW(approved, kValueName);
            ::RegCloseKey(approved);
        }
        return {};
    }
    HKEY key = nullptr;
    LSTATUS status = ::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
    if (status == ERROR_FILE_NOT_FOUND) return {};
    if (status != ERROR_SUCCESS) return failure("RegOpenKeyEx", status);
    status = ::RegDeleteValueW(key, kValueName);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return failure("RegDeleteValue", status);
    return {};
}

}  // namespace vireo
