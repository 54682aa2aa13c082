#pragma once

#include <QString>

namespace vireo {

// Scheme "://" host of what the operator typed; any port, path, query or user
// part is dropped. Text that is not a URI with a scheme and a host comes back
// trimmed and without trailing slashes.
QString normalizeOrigin(const QString& text);

// The hardware API always listens on port 8443 of the origin's host.
inline constexpr int kHardwareApiPort = 8443;
QString hardwareBaseUrl(const QString& text);

}  // namespace vireo
