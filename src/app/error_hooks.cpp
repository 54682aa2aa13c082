/*
 * Brings three kinds of failure to the error reporter or the log: critical and fatal Qt messages,
 * exceptions that escape an event handler, and errors from tasks nobody awaits. Qt takes a plain
 * function as message handler, so the reporter it uses sits in file-level state, set by
 * installErrorHooks and cleared when the reporter is destroyed. The unhandled-error handler keeps
 * a reference to the logger, which must outlive its use.
 */
#include "app/error_hooks.h"

#include <QThread>

#include <atomic>

#include "core/services/app_logger.h"
#include "core/services/error_reporter.h"
#include "core/utils/unhandled.h"

namespace vireo {
namespace {

QtMessageHandler g_previousHandler = nullptr;
// Read by the handler on any thread; cleared when the reporter goes.
std::atomic<ErrorReporter*> g_reporter = nullptr;

void report(ErrorReporter& reporter, ErrorInfo error) {
    spawn(reporter.captureException(std::move(error), {{QStringLiteral("tag"), QStringLiteral("Qt")}}),
          QStringLiteral("informe de error"));
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    ErrorReporter* reporter = g_reporter.load();
    if ((type == QtCriticalMsg || type == QtFatalMsg) && reporter != nullptr) {
        ErrorInfo error = ErrorInfo::fromMessage(QStringLiteral("QtCritical"), message);
        if (QThread::currentThread() == reporter->thread()) {
            report(*reporter, std::move(error));
        } else {
            // Reports go out from the main thread only: the message (with the
            // stack of the thread that wrote it) is handed over to it.
            QMetaObject::invokeMethod(
                reporter, [reporter, error = std::move(error)]() mutable { report(*reporter, std::move(error)); },
                Qt::QueuedConnection);
        }
    }
    // Runs for messages of every type, reported or not, so the earlier handler's output stays
    // complete.
    if (g_previousHandler != nullptr) g_previousHandler(type, context, message);
}

}  // namespace

VireoApplication::VireoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool VireoApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Qt does not carry exceptions through its event loop, so they have to stop here.
        reportUnhandled(std::current_exception(), QStringLiteral("evento de la interfaz"));
        return true;
    }
}

void installErrorHooks(AppLogger& logger, ErrorReporter& reporter) {
    g_reporter = &reporter;
    QObject::connect(&reporter, &QObject::destroyed, [gone = &reporter] {
        // Clears the pointer only while it still names this reporter: if the hooks were installed
        // again with another one, the exchange fails and the newer stays. A failed exchange
        // overwrites `expected`, hence the local copy.
        ErrorReporter* expected = gone;
        g_reporter.compare_exchange_strong(expected, nullptr);
    });
    // Installed once: chaining to itself would loop.
    const QtMessageHandler previous = qInstallMessageHandler(messageHandler);
    if (previous != messageHandler) g_previousHandler = previous;
    setUnhandledErrorHandler([&logger](std::exception_ptr error, const QString& context) {
        spawn(logger.error(QStringLiteral("VireoAgent"), QStringLiteral("error no controlado en ") + context,
                           ErrorInfo::from(error)),
              QStringLiteral("registro de error"));
    });
}

}  // namespace vireo
