#include <sys/ioctl.h>

#if defined(__linux__)
#include <linux/sockios.h>
#endif

#include "core/platform/tcp_progress.h"

namespace vireo {

std::optional<std::int64_t> tcpUnacknowledgedBytes(std::intptr_t socketDescriptor, std::int64_t) {
#if defined(__linux__)
    // The send queue holds both what waits on this computer and what is in
    // flight: the written count is not needed.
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
