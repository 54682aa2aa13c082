#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/command_line.h"
#include "app/exit_code.h"
#include "app/windows_bridge_state.h"
#include "core/utils/installation_settings.h"
#include "core/utils/json.h"

namespace vireo {

class ActivityLogStore;
class AppLogger;
class JobQueueStore;
class PrinterCacheStore;
class PrinterHealthMonitor;
class RawSpooler;
class SessionController;
class WindowsBridgeStore;

// The commands of the command line that work on the session (pair, unpair,
// status, diagnostics), over the holders they are given: the running
// agent's own, or ones made for a single command with no window. Messages
// follow the interface language in force; the pairing code never appears in
// them.
class AgentCommands final : public QObject {
    Q_OBJECT

public:
    struct Sources {
        SessionController& session;
        JobQueueStore& queue;
        ActivityLogStore& activity;
        AppLogger& logger;
        // Its update credentials are kept out of the diagnostics bundle.
        InstallationSettings settings;
        // The running agent's: the printers are asked how they are for its
        // status (none: not running, nothing is asked).
        PrinterHealthMonitor* health = nullptr;
        // The running agent's bridge as it is, when it was created.
        std::function<std::optional<WindowsBridgeState>()> bridge;
        // The share remembered for the next start.
        WindowsBridgeStore* bridgeStore = nullptr;
        // The printers of the last configuration, for when it cannot be loaded.
        PrinterCacheStore* printerCache = nullptr;
        // Asked what the shared printer's driver says of raw documents when
        // no running bridge has listed it (none: not asked).
        std::shared_ptr<RawSpooler> spooler;
    };

    // What the caller prints: `output` on standard output, `error` on
    // standard error, and the exit code.
    struct Answer {
        ExitCode code = ExitCode::ok;
        QString output;
        QString error;

        Json toJson() const;
        // SchemaError / FormatError for a line that is not an answer.
        static Answer fromJson(const Json& json);
    };

    explicit AgentCommands(Sources sources, QObject* parent = nullptr);
    ~AgentCommands() override;

    // Carries out a command whose needsSession() is true, once the session
    // has settled (a session that was never started never settles).
    QCoro::Task<Answer> run(CommandLine command);

    // What `--status --json` prints (its keys are listed in the README): the
    // session, the centre and agent, the printers with their endpoints and
    // last health answer, the bridge's share, the pending record's stage, the
    // last job's result, the TPV's generation and the versions. Never the token.
    QCoro::Task<Json> status();
    static QString statusText(const Json& status);
    // A command handed to the running agent over its single-instance socket:
    // one line, {"arguments": [...]}, the command's canonical arguments.
    static QByteArray requestFor(const CommandLine& command);
    // The running agent's side: carries the request out and gives the
    // answer's line (Answer::toJson). The log names the command, never its
    // arguments (a pairing code).
    QCoro::Task<QByteArray> answerRequest(QByteArray request);

    // The status's exit code: ok when ready, otherwise why not.
    ExitCode statusCode() const;

    // Writes the diagnostics bundle; IoError when it cannot be written.
    QCoro::Task<void> exportDiagnostics(QString file);

private:
    // Each wait is a task given what it needs (the session, a store), never
    // these commands; what follows it runs through finishWith, only while
    // the commands exist.
    QCoro::Task<Answer> carryOut(const CommandLine& command);
    QCoro::Task<Json> printersStatus();
    QCoro::Task<Json> bridgeStatus();
    QCoro::Task<Answer> pair(const CommandLine& command);
    QCoro::Task<Answer> unpair();

    Sources m_sources;
};

}  // namespace vireo
