#pragma once

#include <cstdint>
#include <optional>

namespace vireo {

// Bytes written on a connected TCP socket that the peer has not yet
// acknowledged (still queued or in flight), or none when the platform cannot
// tell. Zero means the printer's own network stack holds every byte.
std::optional<std::int64_t> tcpUnacknowledgedBytes(std::intptr_t socketDescriptor);

}  // namespace vireo
