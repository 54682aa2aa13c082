#include "core/network/thermal_printer_client.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include "core/utils/delete_later.h"
#include "core/utils/errors.h"
#include "core/utils/latch.h"

namespace vireo {

QString physicalWriteOutcomeName(PhysicalWriteOutcome outcome) {
    switch (outcome) {
        case PhysicalWriteOutcome::sent: return QStringLiteral("sent");
        case PhysicalWriteOutcome::failed: return QStringLiteral("failed");
        case PhysicalWriteOutcome::uncertain: return QStringLiteral("uncertain");
    }
    return {};
}

ThermalPrinterClient::ThermalPrinterClient(std::chrono::milliseconds connectTimeout,
                                           std::chrono::milliseconds flushTimeout)
    : m_connectTimeout(connectTimeout), m_flushTimeout(flushTimeout) {}

QCoro::Task<PhysicalWriteResult> ThermalPrinterClient::writeRaw(QString bytesB64, qint64 copies, QString host,
                                                                qint64 port) const {
    const auto decoded = QByteArray::fromBase64Encoding(bytesB64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || (bytesB64.size() % 4) != 0) {
        throw FormatError(QStringLiteral("los datos de impresión no son Base64 válido"));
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

    if (connect != Connect::connected) {
        const QString detail = connect == Connect::timedOut
                                   ? QStringLiteral("Connection timed out (%1:%2)").arg(host).arg(port)
                                   : raw->errorString();
        QObject::disconnect(raw, nullptr, nullptr, nullptr);  // the handlers refer to this frame
        raw->abort();
        co_return PhysicalWriteResult{PhysicalWriteOutcome::failed, QStringLiteral("PRINTER_NOT_REACHABLE"), detail};
    }

    // Every copy on the one connection, back to back.
    for (qint64 i = 0; i < copies; ++i) raw->write(bytes);

    enum class Flush { pending, done, failed, timedOut } flush = Flush::pending;
    Latch flushed;
    QTimer flushTimer;
    flushTimer.setSingleShot(true);
    QObject::connect(raw, &QTcpSocket::bytesWritten, raw, [&] {
        if (flush == Flush::pending && raw->bytesToWrite() == 0) {
            flush = Flush::done;
            flushed.fire();
        }
    });
    QObject::connect(raw, &QTcpSocket::errorOccurred, raw, [&] {
        if (flush == Flush::pending) flush = Flush::failed;
        flushed.fire();
    });
    QObject::connect(&flushTimer, &QTimer::timeout, raw, [&] {
        if (flush == Flush::pending) flush = Flush::timedOut;
        flushed.fire();
    });
    if (raw->bytesToWrite() == 0) {
        flush = Flush::done;
        flushed.fire();
    }
    flushTimer.start(flushTimeout);
    co_await flushed.wait();
    flushTimer.stop();

    PhysicalWriteResult result;
    switch (flush) {
        case Flush::pending:
        case Flush::done: result = {PhysicalWriteOutcome::sent, std::nullopt, std::nullopt}; break;
        case Flush::timedOut:
            result = {PhysicalWriteOutcome::uncertain, QStringLiteral("PRINT_TIMEOUT"), kPrintTimeoutDetail};
            break;
        case Flush::failed:
            result = {PhysicalWriteOutcome::uncertain, QStringLiteral("PRINTER_WRITE_FAILED"), raw->errorString()};
            break;
    }
    QObject::disconnect(raw, nullptr, nullptr, nullptr);  // the handlers refer to this frame
    if (flush == Flush::done) {
        raw->disconnectFromHost();  // start closing; the OS still delivers what it took
    } else {
        raw->abort();
    }
    co_return result;
}

}  // namespace vireo
