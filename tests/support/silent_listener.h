#pragma once

#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace vireo::test {

// Accepts connections and never answers: a server that hangs.
class SilentListener final : public QTcpServer {
public:
    bool listenOn(const QString& address, quint16 port);
    int acceptedCount() const { return m_accepted; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    int m_accepted = 0;
    QList<QPointer<QTcpSocket>> m_sockets;
};

}  // namespace vireo::test
