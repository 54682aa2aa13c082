#pragma once

#include <QString>

#include <stdexcept>

#include "core/platform/stack_trace.h"

namespace vireo {

// Base of the agent's own errors: keeps the stack of the place that raised it,
// which is what an error report needs.
class VireoError : public std::runtime_error {
public:
    explicit VireoError(const QString& message)
        : std::runtime_error(message.toStdString()), m_stack(StackTrace::capture(2)) {}

    QString message() const { return QString::fromUtf8(what()); }
    const StackTrace& stack() const { return m_stack; }
    // The form used in log lines and error reports.
    virtual QString textForm() const { return message(); }
    virtual QString typeName() const = 0;

private:
    StackTrace m_stack;
};

// Text that is not JSON, or a date that does not parse.
class FormatError final : public VireoError {
public:
    using VireoError::VireoError;
    QString typeName() const override { return QStringLiteral("FormatError"); }
};

// JSON of the wrong shape: a missing key or one of another type.
class SchemaError final : public VireoError {
public:
    using VireoError::VireoError;
    QString typeName() const override { return QStringLiteral("SchemaError"); }
};

// An operation that needs a session when there is none.
class StateError final : public VireoError {
public:
    using VireoError::VireoError;
    QString typeName() const override { return QStringLiteral("StateError"); }
};

// A local file could not be read or written.
class IoError final : public VireoError {
public:
    using VireoError::VireoError;
    QString typeName() const override { return QStringLiteral("IoError"); }
};

inline const QString kNoSessionMessage = QStringLiteral("No hay sesión activa todavía.");

}  // namespace vireo
