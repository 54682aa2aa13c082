#include <windows.h>

#include "core/platform/durable_file.h"

namespace vireo {
namespace {

std::string failure(const char* step, const std::filesystem::path& path) {
    return std::string(step) + " " + path.string() + ": error " + std::to_string(::GetLastError());
}

// An antivirus or the search indexer may hold a file open for a moment just
// after it was written; such a refusal is tried again for about a second.
bool isTransientRefusal() {
    const DWORD error = ::GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

template <typename Attempt>
bool retryWhileHeld(Attempt attempt) {
    constexpr int kAttempts = 20;
    constexpr DWORD kPauseMs = 50;
    for (int i = 1;; ++i) {
        if (attempt()) return true;
        if (i == kAttempts || !isTransientRefusal()) return false;
        ::Sleep(kPauseMs);
    }
}

}  // namespace

std::string writeFileDurably(const std::filesystem::path& target, std::string_view content) {
    std::filesystem::path tmp = target;
    tmp += ".tmp";

    HANDLE file = INVALID_HANDLE_VALUE;
    if (!retryWhileHeld([&] {
            file = ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            return file != INVALID_HANDLE_VALUE;
        })) {
        return failure("CreateFile", tmp);
    }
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
    if (!retryWhileHeld([&] {
            return ::MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        })) {
        return failure("MoveFileEx", target);
    }
    return {};
}

std::string renameDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!retryWhileHeld([&] { return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0; })) {
        return failure("MoveFileEx", from);
    }
    return {};
}

// NTFS journals its directory entries, and the renames that matter are made
// with write-through: there is nothing to flush by hand.
std::string flushDirectoryToDisk(const std::filesystem::path&) { return {}; }

}  // namespace vireo

#include <io.h>

namespace vireo {

bool flushDescriptorToDisk(int fd) { return ::_commit(fd) == 0; }

}  // namespace vireo
