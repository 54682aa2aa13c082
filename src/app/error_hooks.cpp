#include "app/error_hooks.h"

#include "core/services/app_logger.h"
#include "core/services/error_reporter.h"
#include "core/utils/unhandled.h"

namespace vireo {
namespace {

QtMessageHandler g_previousHandler = nullptr;
ErrorReporter* g_reporter = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if ((type == QtCriticalMsg || type == QtFatalMsg) && g_reporter != nullptr) {
        spawn(g_reporter->captureException(ErrorInfo::fromMessage(QStringLiteral("QtCritical"), message),
                                           {{QStringLiteral("tag"), QStringLiteral("Qt")}}),
              QStringLiteral("informe de error"));
    }
    if (g_previousHandler != nullptr) g_previousHandler(type, context, message);
}

}  // namespace

VireoApplication::VireoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool VireoApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportUnhandled(std::current_exception(), QStringLiteral("evento de la interfaz"));
        return true;
    }
}

void installErrorHooks(AppLogger& logger, ErrorReporter& reporter) {
    g_reporter = &reporter;
    g_previousHandler = qInstallMessageHandler(messageHandler);
    setUnhandledErrorHandler([&logger](std::exception_ptr error, const QString& context) {
        spawn(logger.error(QStringLiteral("VireoAgent"), QStringLiteral("error no controlado en ") + context,
                           ErrorInfo::from(error)),
              QStringLiteral("registro de error"));
    });
}

}  // namespace vireo
