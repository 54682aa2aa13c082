#include "app/command_runner.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>

#include <cstdio>

#include "app/agent_commands.h"
#include "app/agent_folder.h"
#include "app/app_identity.h"
#include "app/command_line.h"
#include "app/headless_agent.h"
#include "app/single_instance.h"
#include "core/platform/console_output.h"
#include "core/platform/firewall.h"
#include "core/platform/keychain_secure_store.h"
#include "core/services/app_logger.h"
#include "core/utils/json.h"
#include "core/utils/unhandled.h"

namespace vireo {

namespace {

const QString kTag = QStringLiteral("VireoAgent");

// Adds the final line break only when it is missing, so the help text, which ends in one, gets no
// blank line after it.
void print(FILE* stream, const QString& text) {
    if (text.isEmpty()) return;
    QByteArray utf8 = text.toUtf8();
    if (!utf8.endsWith('\n')) utf8 += '\n';
    writeConsoleText(stream, std::string_view(utf8.constData(), size_t(utf8.size())));
}

// A command of the command line: handed to the agent when one is running,
// otherwise carried out here with no window. Prints its answer and sets the
// exit code.
QCoro::Task<void> runCommand(CommandLine command) {
    auto& logger = AppLogger::instance();
    HeadlessAgent local(logger, std::make_unique<KeychainSecureStore>(),
                               InstallationSettings::load());
    AgentCommands::Answer answer;
    if (command.error.isEmpty() && command.action == CommandLine::Action::quit) {
        SingleInstance instance;
        // Success leaves the answer as it was built: code ok and nothing to print.
        if (!instance.endRunningAgent(std::chrono::seconds(30))) {
            co_await local.loadLocale();
            answer.code = ExitCode::agentNotAnswering;
            answer.error = QCoreApplication::translate("CommandLine",
                                                       "Hay un agente en marcha, pero no respondió a la orden.");
        }
    } else if (!command.needsSession()) {
        // Help and argument errors, in the language the agent speaks.
        co_await local.loadLocale();
        // Parsed again because error texts are translated during parsing, and the first parse ran
        // before the stored language was loaded.
        command = CommandLine::parse(QCoreApplication::arguments().mid(1));
        if (!command.error.isEmpty()) {
            answer.code = ExitCode::badArguments;
            answer.error = command.error + QLatin1Char('\n') +
                           QCoreApplication::translate("CommandLine", "Usa --help para ver las órdenes.");
        } else {
            answer.output = CommandLine::helpText();
        }
    } else {
        // Declared outside both branches, so it lives until the local run has finished.
        SingleInstance instance;
        if (instance.claim() == SingleInstance::Claim::heldElsewhere) {
            const std::optional<QByteArray> reply = instance.request(AgentCommands::requestFor(command));
            std::optional<QString> failure;
            if (reply) {
                try {
                    answer = AgentCommands::Answer::fromJson(json::parse(*reply));
                } catch (const VireoError& e) {
                    // co_await is not allowed inside a catch handler, so the failure is noted here
                    // and the language loaded after the block. A missing reply and an unreadable
                    // one then give the same answer.
                    failure = e.message();
                }
            }
            if (!reply || failure) {
                co_await local.loadLocale();
                answer.code = ExitCode::agentNotAnswering;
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
    // A command can finish without ever suspending, as a successful --quit does, and so before
    // app.exec() starts, when a direct exit() would have no effect. The timer waits for the loop,
    // and the code is copied because the coroutine is gone by then.
    QTimer::singleShot(0, QCoreApplication::instance(), [code] { QCoreApplication::exit(code); });
}

}  // namespace

// Commands need no display: a core application, never the widgets one.
int runCommandLine(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    setApplicationIdentity();
    const CommandLine command = CommandLine::parse(QCoreApplication::arguments().mid(1));
    if (command.error.isEmpty() && command.action == CommandLine::Action::version) {
        print(stdout, QStringLiteral("vireo-agent %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    // Run elevated, possibly as another account (an administrator's): it
    // touches the firewall and nothing of the agent's own data.
    if (command.error.isEmpty() && command.action == CommandLine::Action::firewallAllow) {
        const QString failure = applyFirewallAllow(command.port);
        if (!failure.isEmpty()) {
            const QString told =
                QCoreApplication::translate("CommandLine", "No se pudo permitir el puerto %1 en el firewall: %2");
            print(stderr, told.arg(command.port).arg(failure) + QLatin1Char('\n'));
            return int(ExitCode::failure);
        }
        const QString added = QCoreApplication::translate("CommandLine", "Regla añadida: \"%1\".");
        print(stdout, added.arg(firewallRuleName(command.port)) + QLatin1Char('\n'));
        return int(ExitCode::ok);
    }
    // A command that may be carried out here reads the agent's files as the
    // agent would. One that reads none leaves the folders as they are (the
    // uninstaller's --quit must not rearrange the data it promises to keep).
    AgentFolder folder;
    if (command.needsSession()) {
        folder.settle();
        folder.report(AppLogger::instance());
    }
    spawn(runCommand(command), QStringLiteral("orden"));
    return app.exec();
}

}  // namespace vireo
