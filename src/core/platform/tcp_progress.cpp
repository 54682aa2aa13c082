/*
 * Turns a connection's send counters into the bytes still unacknowledged.
 */
#include "core/platform/tcp_progress.h"

#include <algorithm>

namespace vireo {

std::int64_t unacknowledgedFrom(const TcpSendCounters& counters, std::int64_t written) {
    const std::uint64_t sentOnce = counters.bytesOut - std::min(counters.bytesRetransmitted, counters.bytesOut);
    const std::uint64_t total = std::uint64_t(std::max<std::int64_t>(0, written));
    // With 100 written, 80 out and 10 of those resent, 30 are queued.
    const std::uint64_t queued = total > sentOnce ? total - sentOnce : 0;
    return std::int64_t(queued + counters.bytesInFlight);
}

}  // namespace vireo
