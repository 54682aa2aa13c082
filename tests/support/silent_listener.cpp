#include "support/silent_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vireo::test {

bool SilentListener::listenOn(const QString& address, quint16 port) {
    // Bound by hand so that SO_REUSEADDR and SO_REUSEPORT let it take a port whose earlier
    // server-side connections are still in TIME_WAIT.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);  // what the HTTP test servers use
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &in.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return false;
    }
    return setSocketDescriptor(fd);
}

void SilentListener::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    socket->setSocketDescriptor(descriptor);
    m_sockets.append(socket);  // kept open, never read
    ++m_accepted;
}

}  // namespace vireo::test
