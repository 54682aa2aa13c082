#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace vireo {

// Where failures go that nobody waits for: a task started without being
// awaited, an exception escaping an event handler. The composition root sets
// it to "log and report"; until then it prints a warning.
using UnhandledErrorHandler = std::function<void(std::exception_ptr error, const QString& context)>;
void setUnhandledErrorHandler(UnhandledErrorHandler handler);
void reportUnhandled(std::exception_ptr error, const QString& context);

// Starts `task` without awaiting it; a failure ends in reportUnhandled.
void spawn(QCoro::Task<void> task, const QString& context);

}  // namespace vireo
