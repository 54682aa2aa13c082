/*
 * Flattens a caught exception, or a bare type and message, into a plain value. The agent's own
 * errors bring the stack they took when built; for the rest it is captured here.
 */
#include "core/utils/error_info.h"

#include <typeinfo>

#include "core/utils/errors.h"

namespace vireo {

ErrorInfo ErrorInfo::from(std::exception_ptr error) {
    ErrorInfo info;
    try {
        // Rethrowing a null pointer is undefined, so an empty one falls through to the "unknown"
        // values.
        if (error) std::rethrow_exception(error);
        info.type = QStringLiteral("unknown");
        info.text = QStringLiteral("error desconocido");
        info.stack = StackTrace::capture(1);
    } catch (const VireoError& e) {
        // VireoError is itself a std::exception, so its handler has to stay ahead of the general
        // one.
        info.type = e.typeName();
        info.text = e.textForm();
        info.stack = e.stack();
    } catch (const std::exception& e) {
        info.type = QString::fromLatin1(typeid(e).name());
        info.text = QString::fromUtf8(e.what());
        info.stack = StackTrace::capture(1);
    } catch (...) {
        info.type = QStringLiteral("unknown");
        info.text = QStringLiteral("excepción desconocida");
        info.stack = StackTrace::capture(1);
    }
    return info;
}

ErrorInfo ErrorInfo::fromMessage(const QString& type, const QString& text) {
    return ErrorInfo{type, text, StackTrace::capture(2)};
}

}  // namespace vireo
