#pragma once

#include <cstdint>
#include <optional>

namespace vireo {

// Bytes written on a connected TCP socket that the peer has not yet
// acknowledged (still queued or in flight), or none when the platform cannot
// tell. Zero means the printer's own network stack holds every byte.
// `written` is what this side handed to the system on the connection.
std::optional<std::int64_t> tcpUnacknowledgedBytes(std::intptr_t socketDescriptor, std::int64_t written);

// What Windows' TCP_INFO tells of a connection's sending.
struct TcpSendCounters {
    std::uint64_t bytesOut = 0;            // sent, retransmissions included
    std::uint64_t bytesRetransmitted = 0;  // of those, sent again
    std::uint64_t bytesInFlight = 0;       // sent and not yet acknowledged
};

// The bytes of `written` not yet acknowledged, from those counters. Bytes
// still queued on this computer are not "in flight": a printer that stops
// reading (a zero window) leaves them queued with nothing in flight, so
// what was sent once is compared with what was written as well.
std::int64_t unacknowledgedFrom(const TcpSendCounters& counters, std::int64_t written);

}  // namespace vireo
