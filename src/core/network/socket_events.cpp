#include "core/network/socket_events.h"

#include <QAbstractSocket>

namespace vireo {

SocketEvents::SocketEvents(QAbstractSocket& socket) {
    const auto notify = [this] { Q_EMIT changed(); };
    connect(&socket, &QAbstractSocket::bytesWritten, this, notify);
    connect(&socket, &QAbstractSocket::errorOccurred, this, notify);
    connect(&socket, &QAbstractSocket::stateChanged, this, notify);
    connect(&socket, &QAbstractSocket::readChannelFinished, this, notify);
    connect(&socket, &QAbstractSocket::disconnected, this, notify);
    connect(&socket, &QIODevice::readyRead, this, notify);
}

}  // namespace vireo
