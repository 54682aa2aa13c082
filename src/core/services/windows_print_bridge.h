#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "core/services/bridge_sources.h"
#include "core/utils/errors.h"

class QSocketNotifier;
class QTcpServer;
class QTimer;

namespace vireo {

class AppLogger;
class RawSpooler;
class SpoolerQueue;

// The port could not be bound; the message is the socket's own error text.
class BridgeBindError final : public VireoError {
public:
    using VireoError::VireoError;
    QString typeName() const override { return QStringLiteral("BridgeBindError"); }
};

// What the whole of the bridge holds, whatever one host on the network
// sends: the port is open to the LAN. A point-of-sale program opens one
// connection per ticket and closes it within seconds.
struct PrintBridgeLimits {
    // At the cap, the connection silent longest makes room for a new
    // one, so that a real client always gets through.
    std::size_t maxConnections = 16;
    // Shared by every open document; past it the largest document of a
    // connection other than the one sending is dropped first.
    qsizetype maxTotalBytes = 32 * 1024 * 1024;
    // Besides the idle time: a document trickled a byte at a time ends too.
    std::chrono::milliseconds deadline{5 * 60 * 1000};
    // Refusals are logged at most this often (how many since, with the next).
    std::chrono::milliseconds refusalLogInterval{60000};
};

// Makes a printer the spooler knows look like a network printer: every TCP
// connection to the port, on every IPv4 address, from a source `sources`
// allows, is one raw document for the printer given to start(), printed when
// the client closes its side. Connections from anywhere else are closed
// before a byte of them is read.
class WindowsPrintBridge final : public QObject {
    Q_OBJECT

public:
    // A document larger than this is never a ticket: the connection is closed
    // unprinted so that no peer on the network can exhaust the agent's memory.
    static constexpr qsizetype kMaxDocumentBytes = 16 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kIdleTimeout{60000};
    using Limits = PrintBridgeLimits;

    // A null logger writes nowhere.
    explicit WindowsPrintBridge(std::shared_ptr<RawSpooler> spooler, AppLogger* logger = nullptr,
                                std::chrono::milliseconds idleTimeout = kIdleTimeout, QObject* parent = nullptr,
                                Limits limits = {}, BridgeSources sources = {});
    ~WindowsPrintBridge() override;

    // Stops a running server first; throws BridgeBindError when the port
    // cannot be bound, and the bridge is then stopped.
    QCoro::Task<void> start(quint16 port, QString printerName);
    // Stops accepting; connections accepted earlier are still served.
    void stop();
    std::optional<quint16> port() const;

Q_SIGNALS:
    // The spooler refused a document (printer renamed or removed, driver
    // refusing raw data, a spooler that stopped answering with documents
    // piling up): nothing of it printed. Told once the spooler answered.
    void documentRefused(const QString& printerName);

private:
    struct Connection;

    void accept(qintptr descriptor, const QString& printerName);
    void readFrom(qintptr descriptor);
    void finish(qintptr descriptor, bool print);
    // Closes a connection unprinted to keep within the limits, and says so
    // (at most once per interval).
    void refuse(qintptr descriptor, const QString& why);
    // Logs a refusal, at most once per interval (how many since, with the next).
    void logRefusal(const QString& line);
    bool sourceAllowed(qintptr descriptor);
    qint64 heldBytes() const;

    std::shared_ptr<RawSpooler> m_spooler;
    AppLogger* m_logger;
    std::chrono::milliseconds m_idleTimeout;
    QTcpServer* m_server = nullptr;
    std::map<qintptr, std::unique_ptr<Connection>> m_connections;
    Limits m_limits;
    std::optional<std::chrono::steady_clock::time_point> m_lastRefusalLog;
    int m_refusalsSinceLog = 0;
    BridgeSources m_sources;
    QList<Subnet> m_localSubnets;
    std::optional<std::chrono::steady_clock::time_point> m_localSubnetsRead;
    std::unique_ptr<SpoolerQueue> m_queue;  // last: it goes first, and its answers with it
};

}  // namespace vireo
