#include "core/network/thermal_printer_client.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include "core/platform/tcp_progress.h"
#include "core/utils/delete_later.h"
#include "core/utils/errors.h"
#include "core/utils/latch.h"

namespace vireo {
namespace {

constexpr std::chrono::milliseconds kAcknowledgePoll{2};
// Worded like the socket's own error texts, which fill the same field.
const QString kPeerClosed = QStringLiteral("The remote host closed the connection");

}  // namespace

ThermalPrinterClient::ThermalPrinterClient(std::chrono::milliseconds connectTimeout,
                                           std::chrono::milliseconds flushTimeout)
    : m_connectTimeout(connectTimeout), m_flushTimeout(flushTimeout) {}

QCoro::Task<PhysicalWriteResult> ThermalPrinterClient::writeRaw(QString bytesB64, qint64 copies, QString host,
                                                                qint64 port) const {
    const auto decoded = QByteArray::fromBase64Encoding(bytesB64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || (bytesB64.size() % 4) != 0) {
        throw FormatError(QStringLiteral("los datos de impresión no son Base64 válido"));
    }
    // Refused before any connection: a count like a billion would hold the
    // printer (and this agent's memory) for ever, and a port outside the TCP
    // range must never wrap round to another printer's port.
    if (copies < kMinCopies || copies > kMaxCopies) {
        co_return PhysicalWriteResult{
            PhysicalWriteOutcome::failed, QStringLiteral("INVALID_COPIES"),
            QStringLiteral("Número de copias fuera de rango (%1 a %2): %3").arg(kMinCopies).arg(kMaxCopies).arg(copies)};
    }
    if (port < 1 || port > 65535) {
        co_return PhysicalWriteResult{PhysicalWriteOutcome::failed, QStringLiteral("INVALID_PRINTER_PORT"),
                                      QStringLiteral("Puerto de impresora fuera de rango (1 a 65535): %1").arg(port)};
    }
    const QByteArray bytes = *decoded;
    const auto connectTimeout = m_connectTimeout;
    const auto flushTimeout = m_flushTimeout;

    // Deleted later so that a close in progress is not cut short.
    std::unique_ptr<QTcpSocket, DeleteLater> socket(new QTcpSocket());
    QTcpSocket* raw = socket.get();

    enum class Connect { pending, connected, failed, timedOut } connect = Connect::pending;
    Latch connected;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QObject::connect(raw, &QTcpSocket::connected, raw, [&] {
        connect = Connect::connected;
        connected.fire();
    });
    QObject::connect(raw, &QTcpSocket::errorOccurred, raw, [&] {
        if (connect == Connect::pending) connect = Connect::failed;
        connected.fire();
    });
    QObject::connect(&connectTimer, &QTimer::timeout, raw, [&] {
        if (connect == Connect::pending) connect = Connect::timedOut;
        connected.fire();
    });
    connectTimer.start(connectTimeout);
    raw->connectToHost(host, static_cast<quint16>(port));
    co_await connected.wait();
    connectTimer.stop();
    QObject::disconnect(raw, nullptr, nullptr, nullptr);  // the handlers refer to this frame

    if (connect != Connect::connected) {
        const QString detail = connect == Connect::timedOut
                                   ? QStringLiteral("Connection timed out (%1:%2)").arg(host, QString::number(port))
                                   : raw->errorString();
        raw->abort();
        co_return PhysicalWriteResult{PhysicalWriteOutcome::failed, QStringLiteral("PRINTER_NOT_REACHABLE"), detail};
    }

    // The copies go one after another, each queued only once the operating
    // system has taken the one before: memory stays near one ticket whatever
    // the count. One allowance covers the whole write.
    enum class Write { writing, broken, timedOut } state = Write::writing;
    QString failure;
    qint64 accepted = 0;  // bytes the operating system took, on an open connection
    Latch* wake = nullptr;
    const auto breakOff = [&](const QString& why) {
        if (state != Write::writing) return;
        state = Write::broken;
        failure = why;
        if (wake != nullptr) wake->fire();
    };
    QObject::connect(raw, &QTcpSocket::bytesWritten, raw, [&](qint64 count) {
        if (state != Write::writing) return;
        accepted += count;
        if (raw->bytesToWrite() == 0 && wake != nullptr) wake->fire();
    });
    QObject::connect(raw, &QTcpSocket::errorOccurred, raw, [&] { breakOff(raw->errorString()); });
    // A printer does not hang up while it is being written to: if it does,
    // whatever was not yet taken never reaches it.
    const auto hungUp = [&] { breakOff(kPeerClosed); };
    QObject::connect(raw, &QTcpSocket::readChannelFinished, raw, hungUp);
    QObject::connect(raw, &QTcpSocket::disconnected, raw, hungUp);
    QTimer flushTimer;
    flushTimer.setSingleShot(true);
    QObject::connect(&flushTimer, &QTimer::timeout, raw, [&] {
        if (state != Write::writing) return;
        state = Write::timedOut;
        if (wake != nullptr) wake->fire();
    });
    flushTimer.start(flushTimeout);

    for (qint64 copy = 0; copy < copies && state == Write::writing && !bytes.isEmpty(); ++copy) {
        if (raw->state() != QAbstractSocket::ConnectedState) {
            breakOff(kPeerClosed);
            break;
        }
        if (raw->write(bytes) != bytes.size()) {
            breakOff(raw->errorString());
            break;
        }
        Latch drained;
        wake = &drained;
        if (raw->bytesToWrite() > 0) co_await drained.wait();
        wake = nullptr;
    }
    // Taken by the operating system is not yet received: a printer that
    // resets the connection would lose it all. Where the platform tells, wait
    // (within the same allowance) until the printer's stack acknowledged
    // every byte, so that a reset is seen before "sent" is said.
    QTimer pollTimer;
    pollTimer.setSingleShot(true);
    QObject::connect(&pollTimer, &QTimer::timeout, raw, [&] {
        if (wake != nullptr) wake->fire();
    });
    while (state == Write::writing && raw->state() == QAbstractSocket::ConnectedState) {
        const std::optional<std::int64_t> outstanding = tcpUnacknowledgedBytes(raw->socketDescriptor());
        if (!outstanding || *outstanding == 0) break;
        Latch tick;
        wake = &tick;
        pollTimer.start(kAcknowledgePoll);
        co_await tick.wait();
        wake = nullptr;
    }
    pollTimer.stop();
    flushTimer.stop();
    const qint64 expected = bytes.size() * copies;
    if (state == Write::writing && (accepted != expected || raw->state() != QAbstractSocket::ConnectedState)) {
        breakOff(kPeerClosed);
    }
    QObject::disconnect(raw, nullptr, nullptr, nullptr);  // the handlers refer to this frame

    if (state == Write::writing) {
        raw->disconnectFromHost();  // start closing; the OS still delivers what it took
        co_return PhysicalWriteResult{};  // sent
    }
    raw->abort();
    if (accepted == 0) {
        // Not one byte left this computer: the printer certainly printed nothing.
        const QString detail = state == Write::timedOut ? kPrintTimeoutDetail : failure;
        co_return PhysicalWriteResult{PhysicalWriteOutcome::failed, QStringLiteral("PRINTER_NOT_REACHABLE"), detail};
    }
    if (state == Write::timedOut) {
        co_return PhysicalWriteResult{PhysicalWriteOutcome::uncertain, QStringLiteral("PRINT_TIMEOUT"),
                                      kPrintTimeoutDetail};
    }
    co_return PhysicalWriteResult{PhysicalWriteOutcome::uncertain, QStringLiteral("PRINTER_WRITE_FAILED"), failure};
}

}  // namespace vireo
