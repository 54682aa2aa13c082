#pragma once

#include <QString>

#include <optional>

#include "core/utils/errors.h"
#include "core/utils/json.h"

namespace vireo {

// The agent's own words for a failure that the server did not explain, in
// the interface language in force when the failure happens. What the server
// wrote itself is passed on as it came.
QString unreachableMessage();
QString timeoutMessage();
QString redirectMessage();
QString tooLargeMessage();

// Every failure of a call to the hardware API. `message` is shown to the
// operator unchanged; `code` and `retryable` decide what the agent does next.
class ApiException final : public VireoError {
public:
    ApiException(QString message, std::optional<QString> code, bool retryable,
                 std::optional<QString> requestId, std::optional<int> statusCode);

    // From the server's error envelope (a JSON object) and the HTTP status.
    static ApiException fromResponseBody(const Json& body, std::optional<int> statusCode);

    const std::optional<QString>& code() const { return m_code; }
    bool retryable() const { return m_retryable; }
    const std::optional<QString>& requestId() const { return m_requestId; }
    const std::optional<int>& statusCode() const { return m_statusCode; }

    bool isAgentUnauthenticated() const;
    bool isGenerationConflict() const;

    // "ApiException(<code or null>): <message>[ [request_id=<id>]]"
    QString textForm() const override;
    QString typeName() const override { return QStringLiteral("ApiException"); }

private:
    std::optional<QString> m_code;
    bool m_retryable;
    std::optional<QString> m_requestId;
    std::optional<int> m_statusCode;
};

}  // namespace vireo
