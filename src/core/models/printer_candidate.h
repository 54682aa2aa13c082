#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

#include <optional>

namespace vireo {

// A device that accepted a TCP connection on one of the printing ports during
// a network scan. Two candidates are the same device port whatever name the
// reverse lookup gave, so equality and the hash look at host and port only.
struct PrinterCandidate {
    QString host;  // IPv4 address, dotted decimal
    int port = 0;
    std::optional<QString> hostname = std::nullopt;  // never empty, never the address itself
    bool answersStatus = false;  // answered a receipt printer's status question

    bool operator==(const PrinterCandidate& other) const { return host == other.host && port == other.port; }
};

size_t qHash(const PrinterCandidate& candidate, size_t seed = 0) noexcept;

}  // namespace vireo

Q_DECLARE_METATYPE(vireo::PrinterCandidate)
