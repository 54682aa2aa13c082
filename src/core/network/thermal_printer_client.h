#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

#include "core/models/job_result_status.h"

namespace vireo {

// The writer's word for the job's result: the same three values, reported
// on to the server unchanged.
using PhysicalWriteOutcome = JobResultStatus;

// What physically happened: `failed` only when no connection was ever made
// (the server may safely offer the job again); once connected, any trouble is
// `uncertain` because the printer may have printed part of it.
struct PhysicalWriteResult {
    PhysicalWriteOutcome outcome = PhysicalWriteOutcome::sent;
    std::optional<QString> errorCode = std::nullopt;
    std::optional<QString> detail = std::nullopt;

    bool operator==(const PhysicalWriteResult&) const = default;
};

inline const QString kPrintTimeoutDetail =
    QStringLiteral("Tiempo agotado esperando a que el SO confirmara el envío.");

// Writes raw printer bytes to a network printer over one TCP connection.
class ThermalPrinterClient final {
public:
    static constexpr qint64 kMinCopies = 1;
    static constexpr qint64 kMaxCopies = 99;

    // `closeTimeout`: how long, within the flush allowance, the printer's
    // own close is awaited once it acknowledged every byte.
    explicit ThermalPrinterClient(std::chrono::milliseconds connectTimeout = std::chrono::seconds(5),
                                  std::chrono::milliseconds flushTimeout = std::chrono::seconds(5),
                                  std::chrono::milliseconds closeTimeout = std::chrono::seconds(2));

    // Decodes the Base64 first (FormatError before any connection), refuses
    // copies outside 1..99 and ports outside 1..65535 as `failed`, then writes
    // the bytes `copies` times on one connection. `sent` only when the
    // operating system took every byte of every copy while the connection was
    // open, the printer's stack acknowledged them (where the platform tells)
    // and the printer did not reset the connection once this side finished;
    // `failed` when it took none; `uncertain` in between.
    QCoro::Task<PhysicalWriteResult> writeRaw(QString bytesB64, qint64 copies, QString host, qint64 port) const;

private:
    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_flushTimeout;
    std::chrono::milliseconds m_closeTimeout;
};

}  // namespace vireo
