/*
 * Wraps POSIX socket calls on a bare descriptor, folding their results into a status, bool or
 * optional. It keeps no state: the non-blocking flag and pending error live in the kernel's
 * socket.
 */
#include <cerrno>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/platform/tcp_receive.h"

namespace vireo {

bool tcpMakeNonBlocking(std::intptr_t descriptor) {
    const int fd = static_cast<int>(descriptor);
    const int flags = ::fcntl(fd, F_GETFL);
    return flags != -1 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

TcpReceived tcpReceive(std::intptr_t descriptor, char* buffer, std::size_t capacity) {
    ssize_t received = 0;
    // A signal can interrupt recv before data arrives; retrying keeps that from counting as
    // failed.
    do {
        received = ::recv(static_cast<int>(descriptor), buffer, capacity, 0);
    } while (received < 0 && errno == EINTR);
    if (received > 0) return {TcpReceiveStatus::data, static_cast<std::size_t>(received)};
    // A zero capacity would also give 0 here, so callers need room for at least one byte.
    if (received == 0) return {TcpReceiveStatus::endOfStream, 0};
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {TcpReceiveStatus::wouldBlock, 0};
    return {TcpReceiveStatus::failed, 0};
}

void tcpCloseDescriptor(std::intptr_t descriptor) { ::close(static_cast<int>(descriptor)); }

std::intptr_t tcpDuplicate(std::intptr_t descriptor) {
    // Both descriptors share O_NONBLOCK, and each needs its own close.
    return ::fcntl(static_cast<int>(descriptor), F_DUPFD_CLOEXEC, 0);
}

bool tcpShutdownWrite(std::intptr_t descriptor) { return ::shutdown(static_cast<int>(descriptor), SHUT_WR) == 0; }

bool tcpHasPendingError(std::intptr_t descriptor) {
    int error = 0;
    socklen_t size = sizeof error;
    // A descriptor that cannot be asked is no proof of a whole ticket.
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return true;
    return error != 0;
}

std::optional<std::uint32_t> tcpPeerIPv4(std::intptr_t descriptor) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(static_cast<int>(descriptor), reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
        peer.sin_family != AF_INET) {
        return std::nullopt;
    }
    return ntohl(peer.sin_addr.s_addr);
}

}  // namespace vireo
