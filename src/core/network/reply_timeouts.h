#pragma once

#include <QByteArray>
#include <QTimer>

#include <chrono>
#include <optional>

class QNetworkReply;

namespace vireo {

// Allowances for one request, aborting the reply when any runs out.
// The connect allowance runs until the request is on the wire; from then on
// the receive allowance runs, restarted by every chunk of the answer. An
// optional overall deadline bounds the whole exchange, so that an answer that
// trickles in a byte at a time cannot hold the caller for ever.
// Qt reports "on the wire" only for requests with a body (requestSent,
// uploadProgress) or over TLS (encrypted); for the others the connect
// allowance covers the wait until the answer begins.
class ReplyTimeouts final {
public:
    ReplyTimeouts(QNetworkReply* reply, std::chrono::milliseconds connect, std::chrono::milliseconds receive,
                  std::optional<std::chrono::milliseconds> total = std::nullopt);
    ReplyTimeouts(const ReplyTimeouts&) = delete;
    ReplyTimeouts& operator=(const ReplyTimeouts&) = delete;

    void stop();
    bool fired() const { return m_fired; }

private:
    QTimer m_connect;
    QTimer m_receive;
    QTimer m_total;
    std::chrono::milliseconds m_receiveAllowance;
    bool m_fired = false;
};

// Collects an answer's body as it arrives, so that Qt never buffers more
// than one chunk of it, and aborts the reply once the body passes `limit`.
class CappedBody final {
public:
    CappedBody(QNetworkReply* reply, qint64 limit);
    ~CappedBody();
    CappedBody(const CappedBody&) = delete;
    CappedBody& operator=(const CappedBody&) = delete;

    // The whole body once the reply has finished (what is left unread too).
    const QByteArray& take();
    bool overflowed() const { return m_overflowed; }

private:
    void collect();
    void overflow();

    QNetworkReply* m_reply;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_headers;
    QMetaObject::Connection m_started;
    qint64 m_limit;
    QByteArray m_body;
    bool m_overflowed = false;
};

// 16 MiB: far above any configuration, job or manifest the agent reads.
inline constexpr qint64 kMaxAnswerBytes = 16 * 1024 * 1024;

}  // namespace vireo
