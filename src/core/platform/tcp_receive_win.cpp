/*
 * Wraps Winsock calls for callers that hold a socket as a plain integer descriptor. The functions
 * cast it back to SOCKET, and those that report an outcome return a status, a bool, an optional or
 * -1 instead of Winsock codes. No state is kept between calls.
 */
#include <winsock2.h>

#include <limits>

#include "core/platform/tcp_receive.h"

namespace vireo {

bool tcpMakeNonBlocking(std::intptr_t descriptor) {
    u_long nonBlocking = 1;
    return ::ioctlsocket(static_cast<SOCKET>(descriptor), FIONBIO, &nonBlocking) == 0;
}

TcpReceived tcpReceive(std::intptr_t descriptor, char* buffer, std::size_t capacity) {
    // recv takes an int length, so a larger capacity is clamped to the int maximum and one call
    // may fill only part of the buffer.
    const int length = capacity > static_cast<std::size_t>(std::numeric_limits<int>::max())
                           ? std::numeric_limits<int>::max()
                           : static_cast<int>(capacity);
    const int received = ::recv(static_cast<SOCKET>(descriptor), buffer, length, 0);
    if (received > 0) return {TcpReceiveStatus::data, static_cast<std::size_t>(received)};
    if (received == 0) return {TcpReceiveStatus::endOfStream, 0};
    // Read straight after recv, since another Winsock call could overwrite the thread's last
    // error.
    if (::WSAGetLastError() == WSAEWOULDBLOCK) return {TcpReceiveStatus::wouldBlock, 0};
    return {TcpReceiveStatus::failed, 0};
}

void tcpCloseDescriptor(std::intptr_t descriptor) { ::closesocket(static_cast<SOCKET>(descriptor)); }

std::intptr_t tcpDuplicate(std::intptr_t descriptor) {
    WSAPROTOCOL_INFOW info{};
    if (::WSADuplicateSocketW(static_cast<SOCKET>(descriptor), ::GetCurrentProcessId(), &info) != 0) return -1;
    // The family, type and protocol come from info, which was filled in for this same process. The
    // copy shares the connection but needs its own close.
    const SOCKET copy = ::WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    return copy == INVALID_SOCKET ? -1 : static_cast<std::intptr_t>(copy);
}

bool tcpShutdownWrite(std::intptr_t descriptor) { return ::shutdown(static_cast<SOCKET>(descriptor), SD_SEND) == 0; }

bool tcpHasPendingError(std::intptr_t descriptor) {
    int error = 0;
    int size = sizeof error;
    // A socket that cannot be asked is no proof of a whole ticket.
    if (::getsockopt(static_cast<SOCKET>(descriptor), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) !=
        0) {
        return true;
    }
    return error != 0;
}

std::optional<std::uint32_t> tcpPeerIPv4(std::intptr_t descriptor) {
    sockaddr_in peer{};
    int size = sizeof peer;
    if (::getpeername(static_cast<SOCKET>(descriptor), reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
        peer.sin_family != AF_INET) {
        return std::nullopt;
    }
    return ntohl(peer.sin_addr.s_addr);
}

}  // namespace vireo
