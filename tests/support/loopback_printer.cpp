#include "support/loopback_printer.h"

#include <QTcpSocket>

namespace vireo::test {

LoopbackPrinter::LoopbackPrinter(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            const qsizetype index = m_received.size();
            m_received.append(QByteArray());
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] { m_received[index] += socket->readAll(); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool LoopbackPrinter::start() { return m_server.listen(QHostAddress::LocalHost, 0); }

}  // namespace vireo::test
