/*
 * Sends JSON requests to the server and turns each answer into a JSON object or an ApiException.
 * get, post, put and del only choose the verb and body; send does the work as a coroutine that
 * builds the request, waits for the reply and then sorts out the result. The checks after the wait
 * run in a fixed order: time-out, oversized body, redirect, success, error envelope, and last the
 * unreachable case. Nothing is retried here.
 */
#include "core/network/api_client.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>

#include "core/network/api_exception.h"
#include "core/network/reply_timeouts.h"
#include "core/services/app_logger.h"
#include "core/utils/delete_later.h"
#include "core/utils/ids.h"
#include "core/utils/origin.h"

namespace vireo {
namespace {

const QString kTag = QStringLiteral("ApiClient");

}  // namespace

// Clients must be owned by a shared_ptr, because send calls shared_from_this, which throws
// std::bad_weak_ptr on an object without such an owner. The logger may be null; it is held as a
// plain pointer and not deleted here, so it must outlive the client.
std::shared_ptr<ApiClient> ApiClient::create(const QString& origin, std::optional<QString> agentToken,
                                             AppLogger* logger, ApiTimeouts timeouts) {
    return std::shared_ptr<ApiClient>(new ApiClient(origin, std::move(agentToken), logger, timeouts));
}

ApiClient::ApiClient(const QString& origin, std::optional<QString> agentToken, AppLogger* logger,
                     ApiTimeouts timeouts)
    : m_origin(normalizeOrigin(origin)),
      m_baseUrl(hardwareBaseUrl(origin) + QStringLiteral("/api/v1")),
      m_agentToken(std::move(agentToken)),
      m_logger(logger),
      m_timeouts(timeouts),
      m_network(std::make_unique<QNetworkAccessManager>()) {
    // Time-outs are ours (see send); Qt's transfer time-out stays off.
    m_network->setTransferTimeout(0);
}

// Defined here, where QNetworkAccessManager is a complete type, as unique_ptr needs in order to
// delete it.
ApiClient::~ApiClient() = default;

QCoro::Task<Json> ApiClient::get(QString path) { return send("GET", std::move(path), std::nullopt, {}); }

QCoro::Task<Json> ApiClient::post(QString path, std::optional<Json> body, HttpHeaders extraHeaders) {
    return send("POST", std::move(path), std::move(body), std::move(extraHeaders));
}

QCoro::Task<Json> ApiClient::put(QString path, Json body, HttpHeaders extraHeaders) {
    return send("PUT", std::move(path), std::move(body), std::move(extraHeaders));
}

QCoro::Task<Json> ApiClient::del(QString path, HttpHeaders extraHeaders) {
    return send("DELETE", std::move(path), std::nullopt, std::move(extraHeaders));
}

// The parameters are taken by value so that they live in the coroutine's frame; references could
// dangle once the caller moves on while the reply is awaited.
QCoro::Task<Json> ApiClient::send(QByteArray verb, QString path, std::optional<Json> body,
                                  HttpHeaders extraHeaders) {
    const auto self = shared_from_this();  // alive until this call ends

    // The path is joined as plain text, so it must begin with a slash: "/jobs" gives
    // ".../api/v1/jobs".
    QNetworkRequest request{QUrl(m_baseUrl + path)};
    request.setRawHeader("Accept", "application/json");
    // Set before the fixed headers on purpose: setRawHeader replaces, so a caller cannot change
    // Origin, or Authorization when there is a token. Accept can be replaced, and an X-Request-ID
    // from the caller is kept.
    for (const auto& [name, value] : extraHeaders) request.setRawHeader(name, value);
    // The request hook: these three are the same on every call.
    request.setRawHeader("Origin", m_origin.toUtf8());
    if (!request.hasRawHeader("X-Request-ID")) request.setRawHeader("X-Request-ID", newRequestId().toUtf8());
    if (m_agentToken) request.setRawHeader("Authorization", "Bearer " + m_agentToken->toUtf8());

    QByteArray payload;
    if (body) {
        // Content-Type is set only with a body, so a POST without one goes out empty and
        // undeclared.
        payload = json::dump(*body);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    }
    // A redirect is never followed: the token and the Origin header would go
    // to whatever host the answer names.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        verb == "GET" ? m_network->get(request) : m_network->sendCustomRequest(request, verb, payload));
    QNetworkReply* raw = reply.get();

    // Both helpers watch the reply and are declared after it, so they are destroyed before it is
    // released.
    ReplyTimeouts timeouts(raw, m_timeouts.connect, m_timeouts.receive, m_timeouts.total);
    CappedBody capped(raw, m_timeouts.maxAnswerBytes);
    bool certificateLogged = false;
    QObject::connect(raw, &QNetworkReply::sslErrors, raw, [&](const QList<QSslError>& errors) {
        // Never ignored: the request fails. The technician sees why in the log.
        QStringList reasons;
        for (const QSslError& error : errors) reasons << error.errorString();
        if (m_logger != nullptr) {
            m_logger->warn(kTag, QStringLiteral("certificado TLS rechazado para %1: %2")
                                     .arg(raw->url().host(), reasons.join(QStringLiteral("; "))));
        }
        certificateLogged = true;
    });

    co_await raw;
    timeouts.stop();

    // The attribute is invalid when no HTTP answer arrived, for example on a refused connection;
    // status is then nullopt rather than 0.
    const QVariant statusAttribute = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const std::optional<int> status =
        statusAttribute.isValid() ? std::optional<int>(statusAttribute.toInt()) : std::nullopt;
    const QNetworkReply::NetworkError error = raw->error();

    // Comes first so that a request that ran out of time gets the time-out message and not one of
    // the more general ones below, even if a status line had already arrived.
    if (timeouts.fired() || error == QNetworkReply::TimeoutError) {
        throw ApiException(timeoutMessage(), std::nullopt, true, std::nullopt, status);
    }
    // Covers handshakes that fail without the sslErrors signal; the flag prevents a second warning
    // for the same failure. The exception itself is thrown at the end of the function.
    if (error == QNetworkReply::SslHandshakeFailedError && !certificateLogged && m_logger != nullptr) {
        m_logger->warn(kTag, QStringLiteral("fallo en la negociación TLS con %1: %2")
                                 .arg(raw->url().host(), raw->errorString()));
    }

    const QByteArray& answer = capped.take();
    // Must precede parsing, since a body over the limit is discarded whatever the status: an
    // oversized 500 gives the too-large message, not its envelope.
    if (capped.overflowed()) {
        if (m_logger != nullptr) {
            m_logger->warn(kTag, QStringLiteral("respuesta de %1 descartada: supera %2 bytes")
                                     .arg(raw->url().path())
                                     .arg(m_timeouts.maxAnswerBytes));
        }
        throw ApiException(tooLargeMessage(), std::nullopt, true, std::nullopt, status);
    }
    if (status && *status >= 300 && *status <= 399) {
        if (m_logger != nullptr) {
            // User info and query are cut from the logged target because they can carry
            // credentials.
            m_logger->warn(kTag, QStringLiteral("el TPV respondió %1 con una redirección a %2; no se sigue")
                                     .arg(*status)
                                     .arg(raw->header(QNetworkRequest::LocationHeader)
                                              .toUrl()
                                              .toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
        }
        throw ApiException(redirectMessage(), std::nullopt, true, std::nullopt, status);
    }
    Json decoded;
    try {
        decoded = json::parse(answer);
    } catch (const FormatError&) {
        // Text that is not JSON is no error yet; null fails the is_object tests below, and the
        // status decides what happens.
        decoded = nullptr;
    }

    if (status && *status >= 200 && *status <= 299 && error == QNetworkReply::NoError) {
        // Callers get an object in each successful case: an empty 204 or a 200 holding a list both
        // come back as {}.
        co_return decoded.is_object() ? std::move(decoded) : Json::object();
    }
    // An HTTP answer other than 2xx carries the envelope when it is JSON; a
    // 2xx whose body broke off, or no answer at all, counts as unreachable.
    if (status && (*status < 200 || *status > 299) && decoded.is_object()) {
        throw ApiException::fromResponseBody(decoded, status);
    }
    // A 502 with an HTML page also ends here, since its body is no object. The exception still
    // carries the 502, while a request without an HTTP answer carries nullopt.
    throw ApiException(unreachableMessage(), std::nullopt, true, std::nullopt, status);
}

}  // namespace vireo
