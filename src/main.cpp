#include <QCoroTask>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QTimer>

#include <cstdio>

#include "app/agent_commands.h"
#include "app/app_services.h"
#include "app/command_line.h"
#include "app/current_screen.h"
#include "app/error_hooks.h"
#include "app/headless_agent.h"
#include "app/session_controller.h"
#include "app/single_instance.h"
#include "app/tray_controller.h"
#include "app/update_controller.h"
#include "core/platform/console_output.h"
#include "core/platform/keychain_secure_store.h"
#include "core/services/app_logger.h"
#include "core/services/error_reporter.h"
#include "core/storage/job_queue_store.h"
#include "core/utils/json.h"
#include "core/utils/unhandled.h"
#include "features/shell/root_window.h"
#include "theme/theme.h"

namespace {

const QString kTag = QStringLiteral("VireoAgent");
// How long a start waits for a lock held by a process that does not answer:
// beyond the longest a command of the command line waits for its server.
constexpr std::chrono::seconds kLockWait{180};
constexpr std::chrono::milliseconds kLockRetry{500};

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

void setIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Vireo"));
    QCoreApplication::setApplicationName(QStringLiteral("vireo-agent"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VIREO_VERSION));
}

void print(FILE* stream, const QString& text) {
    if (text.isEmpty()) return;
    QByteArray utf8 = text.toUtf8();
    if (!utf8.endsWith('\n')) utf8 += '\n';
    vireo::writeConsoleText(stream, std::string_view(utf8.constData(), size_t(utf8.size())));
}

QCoro::Task<void> startUp(vireo::CommandLine command, vireo::SingleInstance& instance,
                          std::unique_ptr<vireo::AppServices>& services, std::unique_ptr<vireo::RootWindow>& window,
                          std::unique_ptr<vireo::TrayController>& tray) {
    const bool background = command.action == vireo::CommandLine::Action::background;
    auto& logger = vireo::AppLogger::instance();
    // Old logs go before anything new is written.
    co_await logger.purgeOld();
    // One agent per user, decided before anything polls the server or reads
    // the pending job: a second start asks the running agent to show its
    // window and ends. A holder that does not answer may be a command of the
    // command line run while no agent was (it holds the lock, answers
    // nothing, and ends within its longest wait): this start waits for it
    // rather than leave the computer with no agent, for a bounded time.
    vireo::SingleInstance::Claim claimed = instance.claim();
    if (claimed == vireo::SingleInstance::Claim::heldElsewhere) {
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
            const QDeadlineTimer deadline(kLockWait);
            while ((claimed = instance.claim()) == vireo::SingleInstance::Claim::heldElsewhere &&
                   !deadline.hasExpired()) {
                co_await QCoro::sleepFor(kLockRetry);
            }
            if (claimed == vireo::SingleInstance::Claim::acquired) {
                logger.info(kTag, QStringLiteral("bloqueo de agente único soltado; el agente arranca"));
            } else if (claimed == vireo::SingleInstance::Claim::heldElsewhere) {
                logger.warn(kTag, QStringLiteral("el bloqueo de agente único no se soltó; este arranque se cierra"));
            }
        }
    }
    switch (claimed) {
        case vireo::SingleInstance::Claim::acquired: break;
        case vireo::SingleInstance::Claim::heldElsewhere:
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
                     [t = tray.get()](const QString& message) {
                         if (message == vireo::SingleInstance::kShowCommand) t->showWindow();
                         if (message == vireo::SingleInstance::kQuitCommand) {
                             vireo::spawn(t->quitNow(), QStringLiteral("TrayController.quitNow"));
                         }
                     });
    // Commands of the command line given while this agent runs are carried out by it.
    instance.setRequestHandler(
        [s = services.get()](QByteArray request) { return s->commands().answerRequest(std::move(request)); });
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
    // Everything that observes the session is in place: the bootstrap begins.
    services->session().start();
    // A printer the operator shared on the network serves again after a
    // restart without anyone opening the printers screen.
    vireo::spawn(services->resumeSharedPrinter(), QStringLiteral("AppServices.resumeSharedPrinter"));
}

// The agent itself, with its window and its tray.
int runAgent(int argc, char** argv, const vireo::CommandLine& command) {
    vireo::VireoApplication app(argc, argv);
    setIdentity();
    vireo::applyTheme(app);

    vireo::SingleInstance instance;  // the per-user application-support directory
    std::unique_ptr<vireo::AppServices> services;
    std::unique_ptr<vireo::RootWindow> window;
    std::unique_ptr<vireo::TrayController> tray;
    vireo::spawn(startUp(command, instance, services, window, tray), QStringLiteral("arranque"));
    const int code = app.exec();
    instance.setRequestHandler({});
    tray.reset();
    window.reset();
    services.reset();
    return code;
}

// A command of the command line: handed to the agent when one is running,
// otherwise carried out here with no window. Prints its answer and sets the
// exit code.
QCoro::Task<void> runCommand(vireo::CommandLine command) {
    auto& logger = vireo::AppLogger::instance();
    vireo::HeadlessAgent local(logger, std::make_unique<vireo::KeychainSecureStore>(),
                               vireo::InstallationSettings::load());
    vireo::AgentCommands::Answer answer;
    if (command.error.isEmpty() && command.action == vireo::CommandLine::Action::quit) {
        vireo::SingleInstance instance;
        if (!instance.endRunningAgent(std::chrono::seconds(30))) {
            co_await local.loadLocale();
            answer.code = vireo::ExitCode::agentNotAnswering;
            answer.error = QCoreApplication::translate("CommandLine",
                                                       "Hay un agente en marcha, pero no respondió a la orden.");
        }
    } else if (!command.needsSession()) {
        // Help and argument errors, in the language the agent speaks.
        co_await local.loadLocale();
        command = vireo::CommandLine::parse(QCoreApplication::arguments().mid(1));
        if (!command.error.isEmpty()) {
            answer.code = vireo::ExitCode::badArguments;
            answer.error = command.error + QLatin1Char('\n') +
                           QCoreApplication::translate("CommandLine", "Usa --help para ver las órdenes.");
        } else {
            answer.output = vireo::CommandLine::helpText();
        }
    } else {
        vireo::SingleInstance instance;
        if (instance.claim() == vireo::SingleInstance::Claim::heldElsewhere) {
            const std::optional<QByteArray> reply = instance.request(vireo::AgentCommands::requestFor(command));
            std::optional<QString> failure;
            if (reply) {
                try {
                    answer = vireo::AgentCommands::Answer::fromJson(vireo::json::parse(*reply));
                } catch (const vireo::VireoError& e) {
                    failure = e.message();
                }
            }
            if (!reply || failure) {
                co_await local.loadLocale();
                answer.code = vireo::ExitCode::agentNotAnswering;
                answer.error = QCoreApplication::translate("CommandLine",
                                                           "Hay un agente en marcha, pero no respondió a la orden.");
            }
        } else {
            logger.info(kTag, QStringLiteral("orden sin agente en marcha: ") + command.actionName());
            co_await local.loadLocale();
            answer = co_await local.run(command);
        }
    }
    print(stdout, answer.output);
    print(stderr, answer.error);
    // Behind the log lines still queued.
    const int code = int(answer.code);
    QTimer::singleShot(0, QCoreApplication::instance(), [code] { QCoreApplication::exit(code); });
}

// Commands need no display: a core application, never the widgets one.
int runCommandLine(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    setIdentity();
    const vireo::CommandLine command = vireo::CommandLine::parse(QCoreApplication::arguments().mid(1));
    if (command.error.isEmpty() && command.action == vireo::CommandLine::Action::version) {
        print(stdout, QStringLiteral("vireo-agent %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    vireo::spawn(runCommand(command), QStringLiteral("orden"));
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    // Decided before any application object exists: only the agent itself
    // needs a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const vireo::CommandLine command = vireo::CommandLine::parse(arguments);
    if (command.startsAgent()) return runAgent(argc, argv, command);
    return runCommandLine(argc, argv);
}
