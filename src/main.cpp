#include <QCoroTask>

#include "app/app_services.h"
#include "app/navigation.h"
#include "app/error_hooks.h"
#include "app/session_controller.h"
#include "core/platform/keychain_secure_store.h"
#include "core/services/app_logger.h"
#include "core/services/error_reporter.h"
#include "core/utils/unhandled.h"
#include "features/shell/root_window.h"
#include "theme/theme.h"

namespace {

QCoro::Task<void> startUp(std::unique_ptr<vireo::AppServices>& services,
                          std::unique_ptr<vireo::RootWindow>& window) {
    auto& logger = vireo::AppLogger::instance();
    // Old logs go before anything new is written.
    co_await logger.purgeOld();
    services = std::make_unique<vireo::AppServices>(vireo::BuildSettings::load(), logger,
                                                    std::make_unique<vireo::KeychainSecureStore>());
    vireo::installErrorHooks(logger, services->errorReporter());
    co_await services->errorReporter().start();
    services->locale();
    window = std::make_unique<vireo::RootWindow>(services->session(), services->busy(), services->currentScreen());
    window->show();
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
    vireo::spawn(startUp(services, window), QStringLiteral("arranque"));
    const int code = app.exec();
    window.reset();
    services.reset();
    return code;
}
