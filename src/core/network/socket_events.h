#pragma once

#include <QObject>

class QAbstractSocket;

namespace vireo {

// One signal for everything that can end a wait on a socket (bytes taken,
// bytes arrived, an error, the peer's close, any change of state), so that a
// step of a write or a question awaits a single signal with its time-out.
class SocketEvents final : public QObject {
    Q_OBJECT

public:
    explicit SocketEvents(QAbstractSocket& socket);

Q_SIGNALS:
    void changed();
};

}  // namespace vireo
