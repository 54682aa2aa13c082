#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

#include "core/models/printer_health.h"

namespace vireo {

// The answers of a thermal printer to its three real-time status requests,
// one byte each; absent when the printer did not answer that one.
struct PrinterStatusBytes {
    std::optional<quint8> printer = std::nullopt;       // DLE EOT 1
    std::optional<quint8> offlineCause = std::nullopt;  // DLE EOT 2
    std::optional<quint8> paperSensor = std::nullopt;   // DLE EOT 4

    bool operator==(const PrinterStatusBytes&) const = default;
};

struct PrinterProbeTimeouts {
    std::chrono::milliseconds connect = std::chrono::seconds(1);
    std::chrono::milliseconds answer = std::chrono::seconds(1);  // each answer
    std::chrono::milliseconds hold = std::chrono::seconds(2);    // the whole connection
};

// Asks a network thermal printer how it is, on a short connection of its
// own: connect, one request at a time with its one-byte answer, close.
// Never prints anything; the connection is held for at most `hold`.
class PrinterStatusProbe final {
public:
    using Timeouts = PrinterProbeTimeouts;

    explicit PrinterStatusProbe(Timeouts timeouts = {});

    // What the answers mean. A byte whose fixed bits are wrong is not a
    // status answer (something else listens there): not supported.
    static PrinterHealth interpret(const PrinterStatusBytes& answers);

    QCoro::Task<PrinterHealth> probe(QString host, qint64 port) const;

private:
    Timeouts m_timeouts;
};

}  // namespace vireo
