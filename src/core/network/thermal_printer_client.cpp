#include "core/network/thermal_printer_client.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "core/network/socket_events.h"
#include "core/platform/tcp_progress.h"
#include "core/platform/tcp_receive.h"
#include "core/utils/delete_later.h"
#include "core/utils/errors.h"
#include "core/utils/waits.h"

namespace vireo {
namespace {

constexpr std::chrono::milliseconds kAcknowledgePace{2};
// Worded like the socket's own error texts, which fill the same field.
const QString kPeerClosed = QStringLiteral("The remote host closed the connection");
const QString kPeerReset = QStringLiteral("The printer reset the connection after taking the ticket");

// How a step of a write ended.
enum class Step { done, broken, timedOut };

QCoro::Task<Step> connectTo(QTcpSocket& socket, SocketEvents& events, const QString& host, quint16 port,
                            QDeadlineTimer deadline) {
    socket.connectToHost(host, port);
    // A refused connection ends at once (the state goes back to unconnected),
    // not when the allowance runs out.
    const bool settled = co_await waitUntil(
        &events, &SocketEvents::changed,
        [&socket] {
            return socket.state() == QAbstractSocket::ConnectedState ||
                   socket.state() == QAbstractSocket::UnconnectedState;
        },
        deadline);
    if (!settled) co_return Step::timedOut;
    co_return socket.state() == QAbstractSocket::ConnectedState ? Step::done : Step::broken;
}

// What writing the copies came to: how many bytes the operating system
// took on an open connection, and why it stopped when it did.
struct Written {
    Step step = Step::done;
    qint64 accepted = 0;
    QString failure;
};

// The copies go one after another, each queued only once the operating
// system has taken the one before: memory stays near one ticket whatever
// the count.
QCoro::Task<Written> writeCopies(QTcpSocket& socket, SocketEvents& events, const QByteArray& bytes, qint64 copies,
                                 QDeadlineTimer deadline) {
    Written written;
    const auto counted = QObject::connect(&socket, &QTcpSocket::bytesWritten, &events,
                                          [&written](qint64 count) { written.accepted += count; });
    // A printer does not hang up while it is being written to: if it does,
    // whatever was not yet taken never reaches it.
    const auto brokenOff = [&socket, &written] {
        if (socket.state() == QAbstractSocket::ConnectedState) return false;
        written.step = Step::broken;
        written.failure = socket.error() == QAbstractSocket::UnknownSocketError ? kPeerClosed : socket.errorString();
        return true;
    };
    for (qint64 copy = 0; copy < copies && !bytes.isEmpty(); ++copy) {
        if (brokenOff()) break;
        if (socket.write(bytes) != bytes.size()) {
            written.step = Step::broken;
            written.failure = socket.errorString();
            break;
        }
        const bool taken = co_await waitUntil(
            &events, &SocketEvents::changed, [&] { return socket.bytesToWrite() == 0 || brokenOff(); }, deadline);
        if (!taken) written.step = Step::timedOut;
        if (written.step != Step::done) break;
    }
    QObject::disconnect(counted);
    co_return written;
}

// Taken by the operating system is not yet received: a printer that resets
// the connection would lose it all. Where the platform tells, waits (within
// the same allowance) until the printer's stack acknowledged every byte, so
// that a reset is seen before "sent" is said.
QCoro::Task<Step> waitAcknowledged(QTcpSocket& socket, SocketEvents& events, qint64 written,
                                   QDeadlineTimer deadline) {
    // The system tells no one when the peer acknowledges: the count is asked
    // again at a short pace, and at once when anything happens on the socket.
    QTimer pace;
    pace.start(kAcknowledgePace);
    QObject::connect(&pace, &QTimer::timeout, &events, &SocketEvents::changed);
    const auto settled = [&] {
        if (socket.state() != QAbstractSocket::ConnectedState) return true;
        const std::optional<std::int64_t> outstanding = tcpUnacknowledgedBytes(socket.socketDescriptor(), written);
        return !outstanding || *outstanding == 0;
    };
    if (!co_await waitUntil(&events, &SocketEvents::changed, settled, deadline)) co_return Step::timedOut;
    co_return socket.state() == QAbstractSocket::ConnectedState ? Step::done : Step::broken;
}

// How the printer ended the connection once it had every byte.
enum class Ending { closed, reset, stillOpen, unknown };

// Acknowledged is not yet printed either: a busy printer that takes a
// connection and resets it has acknowledged bytes it then throws away. This
// side's sending is closed (the printer reads the end of the ticket) and the
// printer's own end is awaited up to the deadline: a close is the printer's
// word that it took the ticket, a reset says it did not. Qt reports both as
// the same error, so the connection is read on a descriptor of its own, after
// the socket has let go of its one.
QCoro::Task<Ending> awaitPrinterClose(QTcpSocket& socket, QDeadlineTimer deadline) {
    const std::intptr_t own = tcpDuplicate(socket.socketDescriptor());
    if (own < 0) {
        // Nothing more can be read: only a reset already there tells.
        co_return tcpHasPendingError(socket.socketDescriptor()) ? Ending::reset : Ending::unknown;
    }
    socket.abort();  // its descriptor only: the connection lives on in ours
    // A reset that came before anything here read the connection waits as
    // its pending error; and once reset, a connection refuses to end its
    // sending (this side never closed it, so nothing else can have ended it).
    if (tcpHasPendingError(own) || !tcpShutdownWrite(own)) {
        tcpCloseDescriptor(own);
        co_return Ending::reset;
    }
    if (!tcpMakeNonBlocking(own)) {
        tcpCloseDescriptor(own);
        co_return Ending::unknown;
    }
    Ending ending = Ending::stillOpen;
    {
        QSocketNotifier readable(static_cast<qintptr>(own), QSocketNotifier::Read);
        char discard[512];
        while (ending == Ending::stillOpen && !deadline.hasExpired()) {
            // What a printer says back (status bytes) is not looked at.
            TcpReceived received;
            do {
                received = tcpReceive(own, discard, sizeof discard);
            } while (received.status == TcpReceiveStatus::data);
            if (received.status == TcpReceiveStatus::endOfStream) ending = Ending::closed;
            if (received.status == TcpReceiveStatus::failed) ending = Ending::reset;
            if (ending == Ending::stillOpen) co_await nextSignal(&readable, &QSocketNotifier::activated, deadline);
        }
    }
    tcpCloseDescriptor(own);
    co_return ending;
}

}  // namespace

ThermalPrinterClient::ThermalPrinterClient(std::chrono::milliseconds connectTimeout,
                                           std::chrono::milliseconds flushTimeout,
                                           std::chrono::milliseconds closeTimeout)
    : m_connectTimeout(connectTimeout), m_flushTimeout(flushTimeout), m_closeTimeout(closeTimeout) {}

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

    // Deleted later so that a close in progress is not cut short.
    std::unique_ptr<QTcpSocket, DeleteLater> socket(new QTcpSocket());
    SocketEvents events(*socket);

    const Step connected =
        co_await connectTo(*socket, events, host, static_cast<quint16>(port), QDeadlineTimer(m_connectTimeout));
    if (connected != Step::done) {
        const QString detail = connected == Step::timedOut
                                   ? QStringLiteral("Connection timed out (%1:%2)").arg(host, QString::number(port))
                                   : socket->errorString();
        socket->abort();
        co_return PhysicalWriteResult{PhysicalWriteOutcome::failed, QStringLiteral("PRINTER_NOT_REACHABLE"), detail};
    }

    // One allowance covers the whole write and its acknowledgement.
    const QDeadlineTimer flush(m_flushTimeout);
    Written written = co_await writeCopies(*socket, events, bytes, copies, flush);
    if (written.step == Step::done) {
        written.step = co_await waitAcknowledged(*socket, events, written.accepted, flush);
        if (written.step == Step::broken) written.failure = kPeerClosed;
    }
    if (written.step == Step::done &&
        (written.accepted != bytes.size() * copies || socket->state() != QAbstractSocket::ConnectedState)) {
        written.step = Step::broken;
        written.failure = kPeerClosed;
    }

    if (written.step == Step::done) {
        // Within what is left of the flush allowance, and never long: a
        // printer that keeps the connection open has still acknowledged all.
        const QDeadlineTimer closeBy(std::min<qint64>(flush.remainingTime(), m_closeTimeout.count()));
        const Ending ending = co_await awaitPrinterClose(*socket, closeBy);
        if (ending == Ending::reset) {
            co_return PhysicalWriteResult{PhysicalWriteOutcome::uncertain, QStringLiteral("PRINTER_WRITE_FAILED"),
                                          kPeerReset};
        }
        if (ending == Ending::unknown) socket->disconnectFromHost();  // the OS still delivers what it took
        co_return PhysicalWriteResult{};  // sent
    }
    socket->abort();
    if (written.accepted == 0) {
        // Not one byte left this computer: the printer certainly printed nothing.
        const QString detail = written.step == Step::timedOut ? kPrintTimeoutDetail : written.failure;
        co_return PhysicalWriteResult{PhysicalWriteOutcome::failed, QStringLiteral("PRINTER_NOT_REACHABLE"), detail};
    }
    if (written.step == Step::timedOut) {
        co_return PhysicalWriteResult{PhysicalWriteOutcome::uncertain, QStringLiteral("PRINT_TIMEOUT"),
                                      kPrintTimeoutDetail};
    }
    co_return PhysicalWriteResult{PhysicalWriteOutcome::uncertain, QStringLiteral("PRINTER_WRITE_FAILED"),
                                  written.failure};
}

}  // namespace vireo
