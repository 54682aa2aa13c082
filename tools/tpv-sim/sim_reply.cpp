/*
 * Builds error replies; invalid() goes through error(), so "port" becomes a 422 reading "Datos no
 * válidos: port."
 */
#include "sim_reply.h"

namespace tpvsim {

SimReply SimReply::error(int status, const std::string& code, const std::string& message, bool retryable) {
    return {status, Json{{"message", message}, {"code", code}, {"retryable", retryable}}};
}

SimReply SimReply::invalid(const std::string& what) {
    return error(422, "VALIDATION_ERROR", "Datos no válidos: " + what + ".");
}

}  // namespace tpvsim
