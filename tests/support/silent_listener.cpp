#include "support/silent_listener.h"

#include <QHostAddress>

namespace vireo::test {

bool SilentListener::listenOn(const QString& address, quint16 port) {
    return listen(QHostAddress(address), port);
}

void SilentListener::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    socket->setSocketDescriptor(descriptor);
    m_sockets.append(socket);  // kept open, never read
    ++m_accepted;
}

}  // namespace vireo::test
