/*
 * Turns a failed call into an exception: fromResponseBody picks known fields out of a JSON error
 * body, and the message functions supply translated text for failures the server did not explain.
 * Two predicates then classify the exception by its code or status, so callers need not compare
 * those values themselves.
 */
#include "core/network/api_exception.h"

#include <QCoreApplication>

namespace vireo {
namespace {

// A missing key and a value of another type both give nullopt, so a malformed error body does not
// replace the original failure with a JSON type error.
std::optional<QString> stringField(const Json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

// The core has no widgets and no tr(): the texts are looked up in the
// translator that the interface language installs, under the client's name.
QString unreachableMessage() { return QCoreApplication::translate("ApiClient", "No se pudo contactar con el TPV."); }

QString timeoutMessage() {
    return QCoreApplication::translate("ApiClient", "No se pudo contactar con el TPV (tiempo agotado).");
}

QString redirectMessage() {
    return QCoreApplication::translate("ApiClient", "El TPV respondió con una redirección a otra dirección; por "
                                                    "seguridad no se sigue. Revisa la dirección del TPV.");
}

QString tooLargeMessage() {
    return QCoreApplication::translate("ApiClient", "La respuesta del TPV es demasiado grande; se descarta.");
}

ApiException::ApiException(QString message, std::optional<QString> code, bool retryable,
                           std::optional<QString> requestId, std::optional<int> statusCode)
    : VireoError(message),
      m_code(std::move(code)),
      m_retryable(retryable),
      m_requestId(std::move(requestId)),
      m_statusCode(statusCode) {}

// With {"message": "X", "code": 7} the result has message X, no code and retryable false: only a
// real boolean can turn retryable on.
ApiException ApiException::fromResponseBody(const Json& body, std::optional<int> statusCode) {
    bool retryable = false;
    if (const auto it = body.find("retryable"); it != body.end() && it->is_boolean()) retryable = it->get<bool>();
    // An envelope without a message of its own gets the agent's words.
    std::optional<QString> message = stringField(body, "message");
    if (!message) message = QCoreApplication::translate("ApiClient", "Error desconocido.");
    return ApiException(std::move(*message), stringField(body, "code"), retryable, stringField(body, "request_id"),
                        statusCode);
}

bool ApiException::isAgentUnauthenticated() const { return m_code == QStringLiteral("AGENT_UNAUTHENTICATED"); }

// Either sign is enough. An empty optional compares unequal to a value, so absent fields simply
// give false.
bool ApiException::isGenerationConflict() const {
    return m_statusCode == 412 || m_code == QStringLiteral("GENERATION_CONFLICT");
}

QString ApiException::textForm() const {
    // Both values go through one arg() call, so a %1 inside the code or the message is not taken
    // for a placeholder.
    QString text = QStringLiteral("ApiException(%1): %2").arg(m_code.value_or(QStringLiteral("null")), message());
    if (m_requestId) text += QStringLiteral(" [request_id=%1]").arg(*m_requestId);
    return text;
}

}  // namespace vireo
