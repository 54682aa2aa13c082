#include "core/network/reply_timeouts.h"

#include <QNetworkReply>

namespace vireo {

ReplyTimeouts::ReplyTimeouts(QNetworkReply* reply, std::chrono::milliseconds connect,
                             std::chrono::milliseconds receive)
    : m_receiveAllowance(receive) {
    m_connect.setSingleShot(true);
    m_receive.setSingleShot(true);
    // The abort is queued: aborting finishes the reply, and the coroutine
    // waiting for it may then resume and destroy this object, timers included,
    // while the timer's own signal would still be running.
    const auto expire = [this, reply] {
        m_fired = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    QObject::connect(&m_connect, &QTimer::timeout, reply, expire);
    QObject::connect(&m_receive, &QTimer::timeout, reply, expire);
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
}

void ReplyTimeouts::stop() {
    m_connect.stop();
    m_receive.stop();
}

}  // namespace vireo
