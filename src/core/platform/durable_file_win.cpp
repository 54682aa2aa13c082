#include <windows.h>

#include "core/platform/durable_file.h"

namespace vireo {
namespace {

std::string failure(const char* step, const std::filesystem::path& path) {
    return std::string(step) + " " + path.string() + ": error " + std::to_string(::GetLastError());
}

}  // namespace

std::string writeFileDurably(const std::filesystem::path& target, std::string_view content) {
    std::filesystem::path tmp = target;
    tmp += ".tmp";

    HANDLE file = ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failure("CreateFile", tmp);
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!::WriteFile(file, data, chunk, &written, nullptr)) {
            const std::string error = failure("WriteFile", tmp);
            ::CloseHandle(file);
            return error;
        }
        data += written;
        left -= written;
    }
    if (!::FlushFileBuffers(file)) {
        const std::string error = failure("FlushFileBuffers", tmp);
        ::CloseHandle(file);
        return error;
    }
    ::CloseHandle(file);
    // Write-through makes the rename itself reach the disk before returning.
    if (!::MoveFileExW(tmp.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return failure("MoveFileEx", target);
    }
    return {};
}

}  // namespace vireo

#include <io.h>

namespace vireo {

bool flushDescriptorToDisk(int fd) { return ::_commit(fd) == 0; }

}  // namespace vireo
