#include <windows.h>

#include <string>

#include "core/platform/console_output.h"

namespace vireo {
namespace {

// A windowed program started from a command prompt has no standard handles
// of its own: it borrows the prompt's console, once.
HANDLE borrowedConsole() {
    static const HANDLE console = [] {
        if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return INVALID_HANDLE_VALUE;
        return ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    }();
    return console;
}

}  // namespace

void writeConsoleText(std::FILE* stream, std::string_view utf8) {
    std::fflush(stream);
    HANDLE handle = ::GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) handle = borrowedConsole();
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;  // started with no console and no redirection
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
        std::wstring text(size_t(units), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), units);
        DWORD written = 0;
        ::WriteConsoleW(handle, text.data(), DWORD(text.size()), &written, nullptr);
        return;
    }
    // A file or a pipe: the bytes as they are.
    for (size_t done = 0; done < utf8.size();) {
        DWORD written = 0;
        if (!::WriteFile(handle, utf8.data() + done, DWORD(utf8.size() - done), &written, nullptr) || written == 0) {
            return;
        }
        done += written;
    }
}

}  // namespace vireo
