#include <QCoroTask>
#include <QTimer>

#include <cstdio>

#include "app/app_services.h"
#include "app/current_screen.h"
#include "app/error_hooks.h"
#include "app/session_controller.h"
#include "app/single_instance.h"
#include "app/tray_controller.h"
#include "app/update_controller.h"
#include "core/platform/keychain_secure_store.h"
#include "core/services/app_logger.h"
#include "core/services/error_reporter.h"
#include "core/storage/job_queue_store.h"
#include "core/utils/unhandled.h"
#include "features/shell/root_window.h"
#include "theme/theme.h"

namespace {

const QString kTag = QStringLiteral("VireoAgent");

// `--report-startup` (for bench/startup): says on stdout when the window is
// first shown and when the session is ready, and then hides the window, as
// the agent sits in the notification area most of its life.
void reportStartup(vireo::RootWindow& window, vireo::SessionController& session) {
    QTimer::singleShot(0, &window, [] { std::printf("startup: window shown\n"), std::fflush(stdout); });
    QObject::connect(&session, &vireo::SessionController::stateChanged, &window, [&window, &session] {
        if (session.state().status != vireo::SessionStatus::ready || !window.isVisible()) return;
        window.hide();
        std::printf("startup: ready\n");
        std::fflush(stdout);
    });
}

QCoro::Task<void> startUp(vireo::SingleInstance& instance, std::unique_ptr<vireo::AppServices>& services,
                          std::unique_ptr<vireo::RootWindow>& window, std::unique_ptr<vireo::TrayController>& tray) {
    auto& logger = vireo::AppLogger::instance();
    // Old logs go before anything new is written.
    co_await logger.purgeOld();
    // One agent per user, decided before anything polls the server or reads
    // the pending job: a second start asks the running agent to show its
    // window and ends, whether or not that agent answers.
    switch (instance.claim()) {
        case vireo::SingleInstance::Claim::acquired: break;
        case vireo::SingleInstance::Claim::heldElsewhere:
            instance.handOver(logger);
            // The log line is written on the next turn of the event loop; the
            // exit is queued behind it.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            co_return;
        case vireo::SingleInstance::Claim::unavailable:
            // Nobody can hold a lock that cannot be made in this directory,
            // and the agent's own files there fail the same way: it runs on.
            logger.warn(kTag, QStringLiteral("no se pudo tomar el bloqueo de agente único (%1); se arranca sin él")
                                  .arg(instance.errorString()));
            break;
    }
    services = std::make_unique<vireo::AppServices>(vireo::InstallationSettings::load(), logger,
                                                    std::make_unique<vireo::KeychainSecureStore>());
    vireo::installErrorHooks(logger, services->errorReporter());
    co_await services->errorReporter().start();
    vireo::RootDesktop desktop;
    desktop.updates = &services->updates();
    desktop.locale = &services->locale();
    desktop.screens = vireo::productScreens(*services);
    window = std::make_unique<vireo::RootWindow>(services->session(), services->busy(), services->currentScreen(),
                                                 desktop);
    // The tray works on the window, and the window starts it when first shown.
    vireo::TrayController::Hooks hooks;
    hooks.confirmQuit = [w = window.get()] { return w->confirmQuit(); };
    tray = std::make_unique<vireo::TrayController>(services->session(), services->jobQueueStore(), *window,
                                                   services->logger(), hooks);
    window->setTray(tray.get());
    // A later start asks for the window through the single-instance socket.
    QObject::connect(&instance, &vireo::SingleInstance::messageReceived, tray.get(),
                     [t = tray.get()](const QString& command) {
                         if (command == vireo::SingleInstance::kShowCommand) t->showWindow();
                     });
    if (instance.holdsLock() && !instance.start()) {
        logger.warn(kTag, QStringLiteral("no se pudo abrir el canal para otros arranques: ") + instance.errorString());
    }
    window->show();
    if (QCoreApplication::arguments().contains(QStringLiteral("--report-startup"))) {
        reportStartup(*window, services->session());
    }
    // Everything that observes the session is in place: the bootstrap begins.
    services->session().start();
    // A printer the operator shared on the network serves again after a
    // restart without anyone opening the printers screen.
    vireo::spawn(services->resumeSharedPrinter(), QStringLiteral("AppServices.resumeSharedPrinter"));
}

}  // namespace

int main(int argc, char** argv) {
    vireo::VireoApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vireo"));
    QCoreApplication::setApplicationName(QStringLiteral("vireo-agent"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VIREO_VERSION));
    vireo::applyTheme(app);

    vireo::SingleInstance instance;  // the per-user application-support directory
    std::unique_ptr<vireo::AppServices> services;
    std::unique_ptr<vireo::RootWindow> window;
    std::unique_ptr<vireo::TrayController> tray;
    vireo::spawn(startUp(instance, services, window, tray), QStringLiteral("arranque"));
    const int code = app.exec();
    tray.reset();
    window.reset();
    services.reset();
    return code;
}
