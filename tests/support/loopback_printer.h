#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

namespace vireo::test {

// A raw port-9100 printer on 127.0.0.1 made of Qt's own sockets, so that it
// runs wherever the agent does (the Windows build under Wine included):
// keeps what each connection sent, or, stalled, queues connections without
// ever taking them, so that a writer's bytes pile up in the system's buffers.
class LoopbackPrinter final : public QObject {
    Q_OBJECT

public:
    explicit LoopbackPrinter(QObject* parent = nullptr);

    bool start();
    quint16 port() const { return m_server.serverPort(); }
    void stall() { m_server.pauseAccepting(); }
    // Takes each connection's bytes and, once it has `bytes` of them, resets
    // it (no close handshake), as a busy printer that drops a ticket it
    // already acknowledged.
    void resetOnceReceived(qint64 bytes) { m_resetAt = bytes; }
    // What each connection sent, in order; a connection still open counts.
    const QList<QByteArray>& received() const { return m_received; }

private:
    QTcpServer m_server;
    QList<QByteArray> m_received;
    qint64 m_resetAt = -1;
};

}  // namespace vireo::test
