#include <winsock2.h>
#include <mstcpip.h>
#include <ws2tcpip.h>

#include "core/platform/tcp_progress.h"

// Older SDK headers (mingw-w64's among them) lack the TCP_INFO query of
// Windows 10 1703; its documented layout is declared here.
#ifndef SIO_TCP_INFO
#define SIO_TCP_INFO _WSAIORW(IOC_VENDOR, 39)
namespace {
struct TCP_INFO_v0 {
    int State;
    ULONG Mss;
    ULONG64 ConnectionTimeMs;
    BOOLEAN TimestampsEnabled;
    ULONG RttUs;
    ULONG MinRttUs;
    ULONG BytesInFlight;
    ULONG Cwnd;
    ULONG SndWnd;
    ULONG RcvWnd;
    ULONG RcvBuf;
    ULONG64 BytesOut;
    ULONG64 BytesIn;
    ULONG BytesReordered;
    ULONG BytesRetrans;
    ULONG FastRetrans;
    ULONG DupAcksIn;
    ULONG TimeoutEpisodes;
    UCHAR SynRetrans;
};
}  // namespace
#endif

namespace vireo {

std::optional<std::int64_t> tcpUnacknowledgedBytes(std::intptr_t socketDescriptor, std::int64_t written) {
    // Older systems answer the query with an error: then nobody can tell.
    DWORD version = 0;
    TCP_INFO_v0 info{};
    DWORD returned = 0;
    if (::WSAIoctl(static_cast<SOCKET>(socketDescriptor), SIO_TCP_INFO, &version, sizeof version, &info, sizeof info,
                   &returned, nullptr, nullptr) != 0) {
        return std::nullopt;
    }
    return unacknowledgedFrom(TcpSendCounters{info.BytesOut, info.BytesRetrans, info.BytesInFlight}, written);
}

}  // namespace vireo
