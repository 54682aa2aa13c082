#pragma once

#include <QTimer>

#include <chrono>

class QNetworkReply;

namespace vireo {

// Two allowances for one request, aborting the reply when either runs out.
// The connect allowance runs until the request is on the wire; from then on
// the receive allowance runs, restarted by every chunk of the answer.
// Qt reports "on the wire" only for requests with a body (requestSent,
// uploadProgress) or over TLS (encrypted); for the others the connect
// allowance covers the wait until the answer begins.
class ReplyTimeouts final {
public:
    ReplyTimeouts(QNetworkReply* reply, std::chrono::milliseconds connect, std::chrono::milliseconds receive);
    ReplyTimeouts(const ReplyTimeouts&) = delete;
    ReplyTimeouts& operator=(const ReplyTimeouts&) = delete;

    void stop();
    bool fired() const { return m_fired; }

private:
    QTimer m_connect;
    QTimer m_receive;
    std::chrono::milliseconds m_receiveAllowance;
    bool m_fired = false;
};

}  // namespace vireo
