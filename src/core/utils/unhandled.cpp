/*
 * Gives failures that nobody waits for one place to go. spawn wraps a task in a coroutine that
 * catches what it throws and passes it to reportUnhandled. That calls the installed handler or, if
 * there is none or it throws too, prints a warning.
 */
#include "core/utils/unhandled.h"

#include <QDebug>

#include "core/utils/error_info.h"

namespace vireo {
namespace {

UnhandledErrorHandler& handlerSlot() {
    static UnhandledErrorHandler handler;
    return handler;
}

// Takes the context by value: the coroutine can outlive the call of spawn, and a reference could
// dangle by then.
QCoro::Task<void> guarded(QCoro::Task<void> task, QString context) {
    try {
        co_await std::move(task);
    } catch (...) {
        reportUnhandled(std::current_exception(), context);
    }
}

}  // namespace

void setUnhandledErrorHandler(UnhandledErrorHandler handler) { handlerSlot() = std::move(handler); }

void reportUnhandled(std::exception_ptr error, const QString& context) {
    if (const auto& handler = handlerSlot()) {
        try {
            handler(error, context);
            return;
        } catch (...) {
            // A failing handler must not take the application down; fall back.
        }
    }
    qWarning().noquote() << "error no controlado en" << context << ":" << ErrorInfo::from(error).text;
}

void spawn(QCoro::Task<void> task, const QString& context) { guarded(std::move(task), context); }

}  // namespace vireo
