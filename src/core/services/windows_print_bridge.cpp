/*
 * Gathers raw print jobs from TCP connections and queues each for the spooler once its client has
 * closed the connection. A connection goes from the listening server to accept(), which checks its
 * source and makes room, then to readFrom(), which collects bytes whenever the socket notifier
 * fires. It ends in finish(), the one place that takes an entry out of the map; timers, limits and
 * the destructor end there too, without printing. The map, keyed by descriptor, is the state these
 * steps share, and each handler looks its descriptor up again rather than keeping a pointer.
 */
#include "core/services/windows_print_bridge.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "core/platform/raw_spooler.h"
#include "core/platform/tcp_receive.h"
#include "core/services/app_logger.h"
#include "core/services/document_buffer.h"
#include "core/services/spooler_queue.h"

namespace vireo {
namespace {

// Hands over each accepted connection as a bare descriptor: the bridge reads
// it itself (see tcp_receive.h for why).
class DescriptorServer final : public QTcpServer {
public:
    explicit DescriptorServer(std::function<void(qintptr)> onAccepted, QObject* parent)
        : QTcpServer(parent), m_onAccepted(std::move(onAccepted)) {}

protected:
    // Replaces QTcpServer's own handling, so no QTcpSocket is created or queued; closing the
    // descriptor becomes the callback's job.
    void incomingConnection(qintptr descriptor) override { m_onAccepted(descriptor); }

private:
    std::function<void(qintptr)> m_onAccepted;
};

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::chrono::seconds kLocalSubnetsLife{30};

}  // namespace

// One open document and what watches over it. The notifier and timers are plain pointers because
// the bridge is their QObject parent; finish() retires them early.
struct WindowsPrintBridge::Connection {
    QString printerName;
    DocumentBuffer document{kMaxDocumentBytes};
    QSocketNotifier* notifier = nullptr;
    QTimer* idle = nullptr;
    QTimer* deadline = nullptr;
    // Starts at the time of acceptance, so a connection that has sent nothing is ranked by its age
    // when accept() looks for the quietest.
    std::chrono::steady_clock::time_point lastHeard = std::chrono::steady_clock::now();
};

WindowsPrintBridge::WindowsPrintBridge(std::shared_ptr<RawSpooler> spooler, AppLogger* logger,
                                       std::chrono::milliseconds idleTimeout, QObject* parent, Limits limits,
                                       BridgeSources sources)
    : QObject(parent),
      m_spooler(std::move(spooler)),
      m_logger(logger),
      m_idleTimeout(idleTimeout),
      m_limits(limits),
      m_sources(std::move(sources)),
      m_queue(std::make_unique<SpoolerQueue>(m_spooler, limits.maxTotalBytes)) {}

WindowsPrintBridge::~WindowsPrintBridge() {
    // Documents still open were never closed by their clients: nothing prints.
    while (!m_connections.empty()) finish(m_connections.begin()->first, false);
}

QCoro::Task<void> WindowsPrintBridge::start(quint16 port, QString printerName) {
    stop();
    // The name is captured by value: after a restart for another printer, connections accepted
    // earlier still print to the one they were opened for.
    auto* server = new DescriptorServer(
        [this, printerName](qintptr descriptor) { accept(descriptor, printerName); }, this);
    if (!server->listen(QHostAddress::AnyIPv4, port)) {
        // Copied before the server that holds it is deleted. m_server is still null here, so
        // port() reports nothing after a failed start.
        const QString error = server->errorString();
        delete server;
        throw BridgeBindError(error);
    }
    m_server = server;
    co_return;
}

void WindowsPrintBridge::stop() {
    if (m_server == nullptr) return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
}

std::optional<quint16> WindowsPrintBridge::port() const {
    if (m_server == nullptr) return std::nullopt;
    // Asked of the server rather than remembered: with port 0 the system picks the number.
    return m_server->serverPort();
}

bool WindowsPrintBridge::sourceAllowed(qintptr descriptor) {
    const std::optional<std::uint32_t> peer = tcpPeerIPv4(descriptor);
    if (!peer) return false;
    const QHostAddress address(*peer);
    // Tried first with an empty subnet list, so that loopback and the extra sources are settled
    // without reading the computer's networks.
    if (vireo::sourceAllowed(address, m_sources.loopback, {}, m_sources.extra)) return true;
    // The computer's networks change (a cable, DHCP): read again now and then,
    // not for every connection of a flood.
    const auto now = std::chrono::steady_clock::now();
    // An empty time forces the first read. With a read at second 0, a connection at second 20 uses
    // the kept list and one at second 31 reads it again.
    if (!m_localSubnetsRead || now - *m_localSubnetsRead > kLocalSubnetsLife) {
        m_localSubnets = m_sources.localSubnets ? m_sources.localSubnets() : QList<Subnet>();
        m_localSubnetsRead = now;
    }
    if (vireo::sourceAllowed(address, m_sources.loopback, m_localSubnets, m_sources.extra)) return true;
    logRefusal(QStringLiteral("conexión de %1 cerrada sin leerla: no es de este equipo ni de su red local (se "
                              "pueden admitir otras redes con bridge/allow en vireo-agent.ini)")
                   .arg(address.toString()));
    return false;
}

void WindowsPrintBridge::accept(qintptr descriptor, const QString& printerName) {
    if (!sourceAllowed(descriptor) || !tcpMakeNonBlocking(descriptor)) {
        // The descriptor is not in the map yet, so finish() could not close it.
        tcpCloseDescriptor(descriptor);
        return;
    }
    // At the cap, the connection silent longest goes: a flood of idle
    // connections never keeps a real client out.
    while (!m_connections.empty() && m_connections.size() >= m_limits.maxConnections) {
        // With a cap of 16 and 16 open, one is closed and the new one becomes the 16th. The
        // iterator is dead after refuse(), so each pass searches again.
        const auto quietest =
            std::min_element(m_connections.begin(), m_connections.end(), [](const auto& a, const auto& b) {
                return a.second->lastHeard < b.second->lastHeard;
            });
        refuse(quietest->first,
               QStringLiteral("demasiadas conexiones a la vez; se cierra la que llevaba más tiempo callada"));
    }
    auto connection = std::make_unique<Connection>();
    connection->printerName = printerName;
    // Owned by the bridge, not the server: stopping the server leaves the
    // connections it accepted running.
    connection->notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(connection->notifier, &QSocketNotifier::activated, this, [this, descriptor] { readFrom(descriptor); });
    connection->idle = new QTimer(this);
    connection->idle->setSingleShot(true);
    connection->idle->setInterval(m_idleTimeout);
    // A client that goes silent without closing never completes its document.
    connect(connection->idle, &QTimer::timeout, this, [this, descriptor] { finish(descriptor, false); });
    connection->idle->start();
    connection->deadline = new QTimer(this);
    connection->deadline->setSingleShot(true);
    connect(connection->deadline, &QTimer::timeout, this,
            [this, descriptor] { refuse(descriptor, QStringLiteral("el documento no terminó a tiempo")); });
    // Started once and never restarted, unlike the idle timer: a client sending a byte every 50
    // seconds stays within the default 60 second idle time, yet is cut off after 5 minutes.
    connection->deadline->start(m_limits.deadline);
    m_connections.emplace(descriptor, std::move(connection));
}

void WindowsPrintBridge::readFrom(qintptr descriptor) {
    const auto found = m_connections.find(descriptor);
    if (found == m_connections.end()) return;
    Connection& connection = *found->second;
    char chunk[kReadChunk];
    for (;;) {
        // Reads until nothing is waiting, which relies on accept() having made the descriptor
        // non-blocking; otherwise this call would hold up the event loop.
        const TcpReceived received = tcpReceive(descriptor, chunk, sizeof(chunk));
        switch (received.status) {
        case TcpReceiveStatus::data:
            // Within the budget all connections share: the largest document of
            // another connection goes first, this one's own last.
            while (heldBytes() + qint64(received.size) > m_limits.maxTotalBytes) {
                qintptr largest = descriptor;
                // Below any real size, so even an empty document elsewhere is picked before this
                // one. With 15 and 12 MiB held by others and 5 here, a further chunk passes 32
                // MiB: the 15 goes, and the chunk fits.
                qsizetype largestSize = -1;
                for (const auto& [other, held] : m_connections) {
                    if (other != descriptor && held->document.bytes().size() > largestSize) {
                        largest = other;
                        largestSize = held->document.bytes().size();
                    }
                }
                refuse(largest, QStringLiteral("demasiados datos retenidos a la vez; se descarta el documento mayor"));
                // refuse() has destroyed the object `connection` refers to. Dropping another entry
                // leaves the reference valid.
                if (largest == descriptor) return;
            }
            connection.lastHeard = std::chrono::steady_clock::now();
            if (!connection.document.append(chunk, received.size)) {
                if (m_logger != nullptr) {
                    m_logger->warn(QStringLiteral("WindowsPrintBridge"),
                                   QStringLiteral("Conexión cerrada sin imprimir: el documento supera %1 bytes.")
                                       .arg(kMaxDocumentBytes));
                }
                finish(descriptor, false);
                return;
            }
            connection.idle->start();
            break;
        case TcpReceiveStatus::wouldBlock:
            return;
        case TcpReceiveStatus::endOfStream:
            // The only call that prints: a clean close is what marks the document as complete.
            finish(descriptor, true);
            return;
        case TcpReceiveStatus::failed:
            // A broken connection may have cut the document short, so none of it is printed.
            finish(descriptor, false);
            return;
        }
    }
}

void WindowsPrintBridge::finish(qintptr descriptor, bool print) {
    const auto found = m_connections.find(descriptor);
    if (found == m_connections.end()) return;
    // Taken out of the map first, so a second call for this descriptor returns early and
    // heldBytes() stops counting it; the local keeps the bytes alive until the end.
    const std::unique_ptr<Connection> connection = std::move(found->second);
    m_connections.erase(found);
    // The notifier leaves the event loop before its descriptor is closed.
    connection->notifier->setEnabled(false);
    // Deleted later because finish() may be running inside a signal of this very notifier or of
    // one of the timers.
    connection->notifier->deleteLater();
    connection->idle->stop();
    connection->idle->deleteLater();
    connection->deadline->stop();
    connection->deadline->deleteLater();
    const QByteArray& document = connection->document.bytes();
    if (print && !document.isEmpty()) {
        // The result is not the client's concern: it only ever sees its
        // connection closed. The spooler is asked off this thread, in the
        // order the documents were closed.
        const QString printerName = connection->printerName;
        const qsizetype size = document.size();
        // Two refusals are possible: the queue does not take the document, told at once by the
        // return value, or the spooler rejects it, told later through the callback. Both emit
        // documentRefused.
        const bool queued =
            m_queue->submit(printerName.toStdString(), document, [this, printerName, size](bool printed) {
                if (printed) return;
                if (m_logger != nullptr) {
                    m_logger->warn(QStringLiteral("WindowsPrintBridge"),
                                   QStringLiteral("la cola de impresión rechazó un documento de %1 bytes para \"%2\"")
                                       .arg(size)
                                       .arg(printerName));
                }
                Q_EMIT documentRefused(printerName);
            });
        if (!queued) {
            if (m_logger != nullptr) {
                m_logger->warn(QStringLiteral("WindowsPrintBridge"),
                               QStringLiteral("la cola de impresión de \"%1\" no responde y ya tiene %2 bytes "
                                              "esperando: se descarta un documento de %3 bytes")
                                   .arg(printerName)
                                   .arg(m_queue->queuedBytes())
                                   .arg(size));
            }
            Q_EMIT documentRefused(printerName);
        }
    }
    tcpCloseDescriptor(descriptor);
}

void WindowsPrintBridge::refuse(qintptr descriptor, const QString& why) {
    finish(descriptor, false);
    logRefusal(QStringLiteral("conexión cerrada sin imprimir: ") + why);
}

void WindowsPrintBridge::logRefusal(const QString& what) {
    // Counted before the interval check, so unlogged refusals add up. With refusals at seconds 0,
    // 10, 20 and 65 and a 60 second interval, the first is logged alone and the last reports 3,
    // itself included.
    ++m_refusalsSinceLog;
    const auto now = std::chrono::steady_clock::now();
    if (m_logger == nullptr || (m_lastRefusalLog && now - *m_lastRefusalLog < m_limits.refusalLogInterval)) return;
    QString line = what;
    if (m_refusalsSinceLog > 1) {
        line += QStringLiteral(" (%1 cierres así desde el último aviso)").arg(m_refusalsSinceLog);
    }
    m_logger->warn(QStringLiteral("WindowsPrintBridge"), line);
    m_lastRefusalLog = now;
    m_refusalsSinceLog = 0;
}

// Added up afresh on each call, so there is no running total to keep in step. Documents already
// handed to the queue are not included.
qint64 WindowsPrintBridge::heldBytes() const {
    qint64 total = 0;
    for (const auto& [descriptor, connection] : m_connections) total += connection->document.bytes().size();
    return total;
}

}  // namespace vireo
