/*
 * Files the bytes of each accepted connection under an entry of its own as they arrive, and can
 * cut a connection off with a TCP reset once enough has come in.
 */
#include "support/loopback_printer.h"

#include <QTcpSocket>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace vireo::test {

LoopbackPrinter::LoopbackPrinter(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // Entries are only ever appended, so this index stays right for its socket while later
            // connections grow the list.
            const qsizetype index = m_received.size();
            m_received.append(QByteArray());
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] {
                m_received[index] += socket->readAll();
                // At -1 nothing is reset; with a threshold of 100, reads of 60 and 50 bytes reset
                // at 110, all kept.
                if (m_resetAt < 0 || m_received[index].size() < m_resetAt) return;
                // A close with no lingering sends a reset at once.
                const linger reset{1, 0};
#ifdef Q_OS_WIN
                ::setsockopt(static_cast<SOCKET>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                             reinterpret_cast<const char*>(&reset), sizeof reset);
#else
                ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
#endif
                socket->abort();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool LoopbackPrinter::start() { return m_server.listen(QHostAddress::LocalHost, 0); }

}  // namespace vireo::test
