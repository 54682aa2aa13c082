/*
 * On Linux, asks the kernel how many bytes in the socket's send queue are not yet acknowledged; a
 * negative descriptor, a failed query or another platform gives none.
 */
#include <sys/ioctl.h>

#if defined(__linux__)
#include <linux/sockios.h>
#endif

#include "core/platform/tcp_progress.h"

namespace vireo {

std::optional<std::int64_t> tcpUnacknowledgedBytes(std::intptr_t socketDescriptor) {
#if defined(__linux__)
    int outstanding = 0;
    if (socketDescriptor < 0 || ::ioctl(static_cast<int>(socketDescriptor), SIOCOUTQ, &outstanding) != 0) {
        return std::nullopt;
    }
    return outstanding;
#else
    (void)socketDescriptor;
    return std::nullopt;
#endif
}

}  // namespace vireo
