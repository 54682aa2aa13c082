#include "core/network/reply_timeouts.h"

#include <QNetworkReply>

namespace vireo {
namespace {

// The abort is queued: aborting finishes the reply, and the coroutine waiting
// for it may then resume and destroy the caller's objects, timers included,
// while the signal that asked for the abort would still be running.
void abortLater(QNetworkReply* reply) { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); }

constexpr qint64 kReadAhead = 256 * 1024;

}  // namespace

ReplyTimeouts::ReplyTimeouts(QNetworkReply* reply, std::chrono::milliseconds connect,
                             std::chrono::milliseconds receive, std::optional<std::chrono::milliseconds> total)
    : m_receiveAllowance(receive) {
    m_connect.setSingleShot(true);
    m_receive.setSingleShot(true);
    m_total.setSingleShot(true);
    const auto expire = [this, reply] {
        m_fired = true;
        abortLater(reply);
    };
    QObject::connect(&m_connect, &QTimer::timeout, reply, expire);
    QObject::connect(&m_receive, &QTimer::timeout, reply, expire);
    QObject::connect(&m_total, &QTimer::timeout, reply, expire);
    const auto onTheWire = [this] {
        m_connect.stop();
        if (!m_receive.isActive()) m_receive.start(m_receiveAllowance);
    };
    QObject::connect(reply, &QNetworkReply::requestSent, &m_receive, onTheWire);
    QObject::connect(reply, &QNetworkReply::encrypted, &m_receive, onTheWire);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &m_receive, [onTheWire](qint64 sent, qint64) {
        if (sent > 0) onTheWire();
    });
    const auto answerArriving = [this] {
        m_connect.stop();
        m_receive.start(m_receiveAllowance);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_receive, answerArriving);
    QObject::connect(reply, &QNetworkReply::readyRead, &m_receive, answerArriving);
    m_connect.start(connect);
    if (total) m_total.start(*total);
}

void ReplyTimeouts::stop() {
    m_connect.stop();
    m_receive.stop();
    m_total.stop();
}

CappedBody::CappedBody(QNetworkReply* reply, qint64 limit) : m_reply(reply), m_limit(limit) {
    // Bounds how far Qt's network thread reads ahead of us into memory. A
    // request with a body starts its network side later, and a bound set
    // before that is lost: it is set again once the request is under way.
    reply->setReadBufferSize(kReadAhead);
    m_started = QObject::connect(reply, &QNetworkReply::requestSent, reply,
                                 [reply] { reply->setReadBufferSize(kReadAhead); });
    m_connection = QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { collect(); });
    // An answer that announces its size is refused before any of it is read
    // (Qt does not bound its read-ahead for requests with a body).
    m_headers = QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] {
        const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (!m_overflowed && announced.isValid() && announced.toLongLong() > m_limit) overflow();
    });
}

CappedBody::~CappedBody() {
    QObject::disconnect(m_connection);
    QObject::disconnect(m_headers);
    QObject::disconnect(m_started);
}

void CappedBody::overflow() {
    m_overflowed = true;
    m_body = QByteArray();
    // Aborted at once, not queued behind the chunks Qt's network thread keeps
    // reading meanwhile. The caller's coroutine may resume inside abort() and
    // destroy this object: nothing here is touched after it.
    QNetworkReply* reply = m_reply;
    reply->abort();
}

void CappedBody::collect() {
    if (m_overflowed) {
        if (m_reply->isOpen()) m_reply->skip(m_reply->bytesAvailable());
        return;
    }
    m_body += m_reply->readAll();
    if (m_body.size() > m_limit) overflow();
}

const QByteArray& CappedBody::take() {
    collect();
    return m_body;
}

}  // namespace vireo
