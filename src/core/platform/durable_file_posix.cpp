/*
 * Replaces and renames files so that the change survives a power cut on POSIX systems, by syncing
 * first the bytes and then the directory that holds the name. Both path operations end in
 * flushDirectoryToDisk, and a failing step is reported as a text built from errno.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/platform/durable_file.h"

namespace vireo {
namespace {

// Reads errno as it stands, so it has to run before the close that follows a failed step, which
// could overwrite the code.
std::string failure(const char* step, const std::filesystem::path& path) {
    return std::string(step) + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

std::string writeFileDurably(const std::filesystem::path& target, std::string_view content) {
    std::filesystem::path tmp = target;
    tmp += ".tmp";

    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return failure("open", tmp);
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            const std::string error = failure("write", tmp);
            ::close(fd);
            return error;
        }
        // write may take fewer bytes than asked: with 10 left and 4 taken, the next round starts 4
        // bytes further on with 6 left.
        data += n;
        left -= static_cast<size_t>(n);
    }
    // Has to come before the rename, or the new name could reach the disk ahead of its bytes.
    if (::fsync(fd) != 0) {
        const std::string error = failure("fsync", tmp);
        ::close(fd);
        return error;
    }
    if (::close(fd) != 0) return failure("close", tmp);
    if (::rename(tmp.c_str(), target.c_str()) != 0) return failure("rename", target);

    // The rename is only durable once the directory holding it is flushed.
    return flushDirectoryToDisk(target.parent_path());
}

std::string renameDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return failure("rename", from);
    std::string error = flushDirectoryToDisk(to.parent_path());
    // A move between directories changes both of them. The rename has already happened when either
    // flush reports an error.
    if (error.empty() && from.parent_path() != to.parent_path()) error = flushDirectoryToDisk(from.parent_path());
    return error;
}

std::string flushDirectoryToDisk(const std::filesystem::path& directory) {
    // A bare name such as "a.txt" has an empty parent path, which means the working directory.
    const std::filesystem::path dir = directory.empty() ? std::filesystem::path(".") : directory;
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return failure("open", dir);
    const int rc = ::fsync(dirFd);
    const std::string error = rc != 0 ? failure("fsync", dir) : std::string();
    ::close(dirFd);
    return error;
}

}  // namespace vireo

namespace vireo {

bool flushDescriptorToDisk(int fd) { return ::fsync(fd) == 0; }

}  // namespace vireo
