#include "features/shell/screen_factory.h"

#include "app/agent_commands.h"
#include "app/app_services.h"
#include "app/session_controller.h"
#include "features/activity/activity_screen.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/printers/printers_screen.h"
#include "features/settings/settings_screen.h"
#include "features/templates/templates_screen.h"
#include "features/templates/engine_preview_webview.h"
#ifdef Q_OS_WIN
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "core/utils/paths.h"
#include "features/templates/fallback_preview_webview.h"
#include "features/templates/text_preview_webview.h"
#endif

namespace vireo {

ScreenFactory productScreens(AppServices& services) {
    return [&services](AppScreen screen, QWidget* parent) -> QWidget* {
        switch (screen) {
            case AppScreen::printers: {
                PrintersScreen::Services deps{services.session(), services.busy(), services.logger(),
                                              services.windowsBridge()};
                deps.health = &services.printerHealth();
                return new PrintersScreen(deps, parent);
            }
            case AppScreen::dashboard:
                return new DashboardScreen(services.session(), services.session().activityFeed(),
                                           services.currentScreen(), services.busy(), services.printerHealth(),
                                           parent);
            case AppScreen::templates: {
#ifdef Q_OS_WIN
                // The renderer on the computer's WebView2 runtime, in a program
                // of its own started with the screen and ended when it is
                // left; the server's plain text where it cannot draw. A build
                // without the renderer shows the text only.
                PreviewWebviewFactory makeWebview = []() -> std::unique_ptr<PreviewWebview> {
                    const QString renderer = EnginePreviewWebview::defaultRendererProgram();
                    if (!QFileInfo(renderer).isFile()) return std::make_unique<TextPreviewWebview>();
                    // The engine's profile lives in the agent's own folder on this computer.
                    const QStringList arguments{QStringLiteral("--user-data-folder"),
                                                QDir::toNativeSeparators(appSupportDirectory() +
                                                                         QStringLiteral("/preview"))};
                    return std::make_unique<FallbackPreviewWebview>(std::make_unique<EnginePreviewWebview>(
                        renderer, EnginePreviewWebview::defaultTimeout, arguments));
                };
#else
                // The engine runs in a program of its own, started with the
                // screen and ended when it is left.
                PreviewWebviewFactory makeWebview = [] { return std::make_unique<EnginePreviewWebview>(); };
#endif
                TemplatesScreen::Services deps{services.session(), services.busy(), services.logger(),
                                               services.directPrinter(), std::move(makeWebview)};
                return new TemplatesScreen(deps, parent);
            }
            case AppScreen::activity:
                return new ActivityScreen(services.session().activityFeed(), parent);
            case AppScreen::settings: {
                SettingsScreen::Services deps{services.session(), services.busy(), services.logger(),
                                              services.locale(), services.updates()};
                // The commands (and their holder) are made at the first export, not with the screen.
                deps.exportDiagnostics = [&services](QString file) {
                    return services.commands().exportDiagnostics(std::move(file));
                };
                return new SettingsScreen(deps, parent);
            }
        }
        return nullptr;
    };
}

}  // namespace vireo
