#include "features/shell/desktop_agent.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QTimer>

#include <cstdio>

#include "app/agent_commands.h"
#include "app/agent_folder.h"
#include "app/app_identity.h"
#include "app/app_services.h"
#include "app/command_line.h"
#include "app/current_screen.h"
#include "app/error_hooks.h"
#include "app/session_controller.h"
#include "app/single_instance.h"
#include "app/tray_controller.h"
#include "app/update_controller.h"
#include "core/platform/keychain_secure_store.h"
#include "core/services/app_logger.h"
#include "core/services/error_reporter.h"
#include "core/utils/unhandled.h"
#include "core/utils/waits.h"
#include "features/shell/root_window.h"
#include "features/shell/screen_factory.h"
#include "theme/theme.h"

namespace vireo {

namespace {

const QString kTag = QStringLiteral("VireoAgent");
// How long a start waits for a lock held by a process that does not answer:
// beyond the longest a command of the command line waits for its server.
constexpr std::chrono::seconds kLockWait{180};
constexpr std::chrono::milliseconds kLockRetry{500};

// `--report-startup` (for bench/startup): says on stdout when the window is
// first shown and when the session is ready, and then hides the window, as
// the agent sits in the notification area most of its life.
void reportStartup(RootWindow& window, SessionController& session) {
    QTimer::singleShot(0, &window, [] { std::printf("startup: window shown\n"), std::fflush(stdout); });
    QObject::connect(&session, &SessionController::stateChanged, &window, [&window, &session] {
        if (session.state().status != SessionStatus::ready || !window.isVisible()) return;
        window.hide();
        std::printf("startup: ready\n");
        std::fflush(stdout);
    });
}

QCoro::Task<void> startUp(CommandLine command, SingleInstance& instance,
                          std::unique_ptr<AppServices>& services, std::unique_ptr<RootWindow>& window,
                          std::unique_ptr<TrayController>& tray) {
    const bool background = command.action == CommandLine::Action::background;
    auto& logger = AppLogger::instance();
    // Old logs go before anything new is written.
    co_await logger.purgeOld();
    // One agent per user, decided before anything polls the server or reads
    // the pending job: a second start asks the running agent to show its
    // window and ends. A holder that does not answer may be a command of the
    // command line run while no agent was (it holds the lock, answers
    // nothing, and ends within its longest wait): this start waits for it
    // rather than leave the computer with no agent, for a bounded time.
    SingleInstance::Claim claimed = instance.claim();
    if (claimed == SingleInstance::Claim::heldElsewhere) {
        bool answered = false;
        if (background) {
            // A start at login finds the agent already in the notification
            // area: nothing to bring forward, only whether it is there.
            answered = instance.sendCommand(QStringLiteral("ping"));
            if (answered) {
                logger.info(kTag, QStringLiteral("ya hay un agente en marcha para este usuario; el arranque en "
                                                 "segundo plano no hace nada"));
            }
        } else {
            answered = instance.handOver(logger);
        }
        if (!answered) {
            logger.info(kTag, QStringLiteral("se espera hasta %1 s a que se suelte el bloqueo de agente único")
                                  .arg(kLockWait.count()));
            // A lock file announces its release to no one: asked again at a pace.
            QTimer pace;
            pace.start(kLockRetry);
            const auto released = [&instance, &claimed] {
                return (claimed = instance.claim()) != SingleInstance::Claim::heldElsewhere;
            };
            const QDeadlineTimer deadline(kLockWait);
            co_await waitUntil(&pace, &QTimer::timeout, released, deadline);
            if (claimed == SingleInstance::Claim::acquired) {
                logger.info(kTag, QStringLiteral("bloqueo de agente único soltado; el agente arranca"));
            } else if (claimed == SingleInstance::Claim::heldElsewhere) {
                logger.warn(kTag, QStringLiteral("el bloqueo de agente único no se soltó; este arranque se cierra"));
            }
        }
    }
    switch (claimed) {
        case SingleInstance::Claim::acquired: break;
        case SingleInstance::Claim::heldElsewhere:
            // The log line is written on the next turn of the event loop; the
            // exit is queued behind it.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            co_return;
        case SingleInstance::Claim::unavailable:
            // Nobody can hold a lock that cannot be made in this directory,
            // and the agent's own files there fail the same way: it runs on.
            logger.warn(kTag, QStringLiteral("no se pudo tomar el bloqueo de agente único (%1); se arranca sin él")
                                  .arg(instance.errorString()));
            break;
    }
    services = std::make_unique<AppServices>(InstallationSettings::load(), logger,
                                                    std::make_unique<KeychainSecureStore>());
    installErrorHooks(logger, services->errorReporter());
    co_await services->errorReporter().start();
    RootDesktop desktop;
    desktop.updates = &services->updates();
    desktop.locale = &services->locale();
    desktop.screens = productScreens(*services);
    window = std::make_unique<RootWindow>(services->session(), services->busy(), services->currentScreen(),
                                                 desktop);
    // The tray works on the window, and the window starts it when first shown.
    TrayController::Hooks hooks;
    hooks.confirmQuit = [w = window.get()] { return w->confirmQuit(); };
    tray = std::make_unique<TrayController>(services->session(), services->jobQueueStore(), *window,
                                                   services->logger(), hooks);
    window->setTray(tray.get());
    // A later start asks for the window through the single-instance socket.
    QObject::connect(&instance, &SingleInstance::messageReceived, tray.get(),
                     [t = tray.get()](const QString& message) {
                         if (message == SingleInstance::kShowCommand) t->showWindow();
                         if (message == SingleInstance::kQuitCommand) {
                             spawn(t->quitNow(), QStringLiteral("TrayController.quitNow"));
                         }
                     });
    // Commands of the command line given while this agent runs are carried out by it.
    instance.setRequestHandler(
        [s = services.get()](QByteArray request) { return s->commands().answerRequest(std::move(request)); });
    // Connections another account (or another computer) makes are dropped
    // unread; the log says so.
    QObject::connect(&instance, &SingleInstance::clientRefused, &instance,
                     [&logger](const QString& reason) { logger.warn(kTag, reason); });
    if (instance.holdsLock() && !instance.start()) {
        logger.warn(kTag, QStringLiteral("no se pudo abrir el canal para otros arranques: ") + instance.errorString());
    }
    if (background) {
        window->startInBackground();
    } else {
        window->show();
    }
    if (command.reportStartup) {
        reportStartup(*window, services->session());
    }
    // What became of an update the previous run started: logged, kept for
    // the update card of the settings screen, and told in the notification
    // area. The installers of earlier updates are not needed any more.
    UpdateController& updates = services->updates();
    updates.reviewLastUpdate(QCoreApplication::applicationVersion());
    if (const std::optional<UpdateOutcome>& last = updates.state().lastUpdate) {
        tray->showNotice(updateOutcomeTitle(*last), updateOutcomeText(*last));
    }
    removeOldInstallers(QDir::tempPath());
    // Everything that observes the session is in place: the bootstrap begins.
    services->session().start();
    // A printer the operator shared on the network serves again after a
    // restart without anyone opening the printers screen.
    spawn(services->resumeSharedPrinter(), QStringLiteral("AppServices.resumeSharedPrinter"));
}

}  // namespace

int runDesktopAgent(int argc, char** argv, const CommandLine& command) {
    VireoApplication app(argc, argv);
    setApplicationIdentity();
    applyTheme(app);

    // Before the lock and the logger look for their folder: files an earlier
    // version kept in the roaming profile move to this computer's folder.
    AgentFolder folder;
    folder.settle();
    folder.report(AppLogger::instance());
    SingleInstance instance;  // the per-user application-support directory
    std::unique_ptr<AppServices> services;
    std::unique_ptr<RootWindow> window;
    std::unique_ptr<TrayController> tray;
    spawn(startUp(command, instance, services, window, tray), QStringLiteral("arranque"));
    const int code = app.exec();
    instance.setRequestHandler({});
    tray.reset();
    window.reset();
    services.reset();
    return code;
}

}  // namespace vireo
