#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include "core/network/reply_timeouts.h"
#include "core/utils/json.h"

class QNetworkAccessManager;

namespace vireo {

class AppLogger;

struct ApiTimeouts {
    std::chrono::milliseconds connect{15000};  // until the request is on the wire
    std::chrono::milliseconds receive{20000};  // waiting for the answer, restarted by each chunk
    std::chrono::milliseconds total{60000};    // the whole exchange, however the answer arrives
    qint64 maxAnswerBytes = kMaxAnswerBytes;   // past it the answer is cut off and the call fails
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// The one HTTP client of the hardware API. Paths are relative to
// hardwareBaseUrl(origin) + "/api/v1". Every call returns the answer's JSON
// object or throws ApiException; it never retries. Shared ownership keeps a
// client alive while one of its calls is still in flight after the session
// replaced it.
class ApiClient final : public std::enable_shared_from_this<ApiClient> {
public:
    static std::shared_ptr<ApiClient> create(const QString& origin, std::optional<QString> agentToken,
                                             AppLogger* logger, ApiTimeouts timeouts = {});
    ~ApiClient();

    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    const QString& origin() const { return m_origin; }
    const QString& baseUrl() const { return m_baseUrl; }
    const std::optional<QString>& agentToken() const { return m_agentToken; }
    void setAgentToken(std::optional<QString> token) { m_agentToken = std::move(token); }

    QCoro::Task<Json> get(QString path);
    QCoro::Task<Json> post(QString path, std::optional<Json> body = std::nullopt, HttpHeaders extraHeaders = {});
    QCoro::Task<Json> put(QString path, Json body, HttpHeaders extraHeaders = {});
    QCoro::Task<Json> del(QString path, HttpHeaders extraHeaders = {});

private:
    ApiClient(const QString& origin, std::optional<QString> agentToken, AppLogger* logger, ApiTimeouts timeouts);

    QCoro::Task<Json> send(QByteArray verb, QString path, std::optional<Json> body, HttpHeaders extraHeaders);

    QString m_origin;
    QString m_baseUrl;
    std::optional<QString> m_agentToken;
    AppLogger* m_logger;
    ApiTimeouts m_timeouts;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

}  // namespace vireo
