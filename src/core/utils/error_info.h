#pragma once

#include <QString>

#include <exception>

#include "core/platform/stack_trace.h"

namespace vireo {

// What is known of a caught error, as a value that can outlive the exception:
// its type name, its text form (the one log lines use) and the stack of the
// place it was raised (or, for foreign exceptions, where it was caught).
struct ErrorInfo {
    QString type;
    QString text;
    StackTrace stack;

    static ErrorInfo from(std::exception_ptr error);
    static ErrorInfo fromMessage(const QString& type, const QString& text);
};

}  // namespace vireo
