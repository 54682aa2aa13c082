#include <QCoroTask>
#include <QTimer>

#include <cstdio>

#include "app/app_services.h"
#include "app/navigation.h"
#include "app/error_hooks.h"
#include "app/session_controller.h"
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

QCoro::Task<void> startUp(std::unique_ptr<vireo::AppServices>& services, std::unique_ptr<vireo::RootWindow>& window,
                          std::unique_ptr<vireo::TrayController>& tray) {
    auto& logger = vireo::AppLogger::instance();
    // Old logs go before anything new is written.
    co_await logger.purgeOld();
    services = std::make_unique<vireo::AppServices>(vireo::BuildSettings::load(), logger,
                                                    std::make_unique<vireo::KeychainSecureStore>());
    vireo::installErrorHooks(logger, services->errorReporter());
    co_await services->errorReporter().start();
    services->locale();
    vireo::RootDesktop desktop;
    desktop.updates = &services->updates();
    window = std::make_unique<vireo::RootWindow>(services->session(), services->busy(), services->currentScreen(),
                                                 desktop);
    // The tray works on the window, and the window starts it when first shown.
    vireo::TrayController::Hooks hooks;
    hooks.confirmQuit = [w = window.get()] { return w->confirmQuit(); };
    tray = std::make_unique<vireo::TrayController>(services->session(), services->jobQueueStore(), *window,
                                                   services->logger(), hooks);
    window->setTray(tray.get());
    window->show();
    if (QCoreApplication::arguments().contains(QStringLiteral("--report-startup"))) {
        reportStartup(*window, services->session());
    }
}

}  // namespace

int main(int argc, char** argv) {
    vireo::VireoApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vireo"));
    QCoreApplication::setApplicationName(QStringLiteral("vireo-agent"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VIREO_VERSION));
    vireo::applyTheme(app);

    std::unique_ptr<vireo::AppServices> services;
    std::unique_ptr<vireo::RootWindow> window;
    std::unique_ptr<vireo::TrayController> tray;
    vireo::spawn(startUp(services, window, tray), QStringLiteral("arranque"));
    const int code = app.exec();
    tray.reset();
    window.reset();
    services.reset();
    return code;
}
