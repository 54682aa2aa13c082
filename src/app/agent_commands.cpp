/*
 * Carries out the commands given to the agent (pair, unpair, status, diagnostics) on its live
 * session and answers with an exit code and texts. requestFor packs a command line as JSON;
 * answerRequest unpacks it, refuses one that needs no session and hands the rest to run, which
 * waits for the session to settle before carryOut picks the handler. The status is one JSON object
 * filled in turn by printers, bridge and stored files, and statusText words that same object.
 * Waits go through finishWith, which gives a fallback value once the AgentCommands object is gone,
 * so that continuations can use its shared Sources.
 */
#include "app/agent_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

#include "app/printer_health_monitor.h"
#include "app/windows_bridge_controller.h"
#include "core/platform/firewall.h"
#include "core/platform/raw_spooler.h"
#include "app/session_controller.h"
#include "core/models/pending_job_record.h"
#include "core/services/app_logger.h"
#include "core/services/diagnostics_bundle.h"
#include "core/storage/activity_log_store.h"
#include "core/storage/job_queue_store.h"
#include "core/storage/printer_cache_store.h"
#include "core/storage/windows_bridge_store.h"
#include "core/utils/errors.h"
#include "core/utils/finish_for.h"
#include "core/utils/waits.h"
#include "core/utils/origin.h"

namespace vireo {
namespace {

const QString kTag = QStringLiteral("AgentCommands");

// Json holds its strings as UTF-8 std::string: toStdString encodes to that, and textOf decodes
// back with fromStdString.
std::string text(const QString& value) {
    return value.toStdString();
}
Json optionalText(const std::optional<QString>& value) {
    return json::fromOptional(value);
}
// A value that is not a string, null included, reads as empty text, so callers test isEmpty()
// instead of the JSON type. The key itself must be present: operator[] on a const object does not
// provide for a missing one. That is why the builders below write null for what is unknown rather
// than leaving the key out.
QString textOf(const Json& json, const char* key) {
    const Json& value = json[key];
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

QString statusLabel(const QString& status) {
    if (status == QLatin1String("ready")) return AgentCommands::tr("vinculado y listo");
    if (status == QLatin1String("unauthenticated")) return AgentCommands::tr("sin vincular");
    if (status == QLatin1String("pairing")) return AgentCommands::tr("vinculando");
    if (status == QLatin1String("pairError"))
        return AgentCommands::tr("sin vincular (falló la vinculación)");
    if (status == QLatin1String("loadingConfig"))
        return AgentCommands::tr("cargando la configuración");
    if (status == QLatin1String("configError"))
        return AgentCommands::tr("sin configuración (error)");
    // What is left, bootstrapping among it, reads as starting. A new session state needs its own
    // line above or it is shown as this one.
    return AgentCommands::tr("arrancando");
}

QString resultLabel(const QString& result) {
    if (result == QLatin1String("sent")) return AgentCommands::tr("impreso");
    if (result == QLatin1String("failed")) return AgentCommands::tr("fallido");
    // Any name other than sent or failed is worded as uncertain, so an unknown result is never
    // told as printed.
    return AgentCommands::tr("incierto");
}

QString stageLabel(const QString& stage) {
    if (stage == QLatin1String("reserved")) return AgentCommands::tr("reservado");
    if (stage == QLatin1String("started")) return AgentCommands::tr("iniciado");
    // Reached by every stage other than reserved and started; a new stage would be worded as a
    // known result until it gets its own line.
    return AgentCommands::tr("resultado conocido");
}

// Stable names for the JSON, and what the text says for each.
const char* healthName(PrinterHealth health) {
    // No default label, so that a compiler that warns about unhandled enumerators points here when
    // PrinterHealth grows. The names go into the status JSON and are matched again by healthLabel:
    // a new one has to be added in both, or the text says it was not checked.
    switch (health) {
        case PrinterHealth::ready: return "ready";
        case PrinterHealth::paperNearEnd: return "paper_near_end";
        case PrinterHealth::paperOut: return "paper_out";
        case PrinterHealth::coverOpen: return "cover_open";
        case PrinterHealth::error: return "error";
        case PrinterHealth::noAnswer: return "no_answer";
        case PrinterHealth::notSupported: return "no_status";
        case PrinterHealth::paused: return "paused";
    }
    return "not_checked";
}

// Works from the JSON name and not from the enum, because statusText has only the status object to
// go by. An empty name, which is what textOf makes of a null, falls through to the last line.
QString healthLabel(const QString& name) {
    if (name == QLatin1String("ready")) return AgentCommands::tr("lista");
    if (name == QLatin1String("paper_near_end")) return AgentCommands::tr("poco papel");
    if (name == QLatin1String("paper_out")) return AgentCommands::tr("sin papel");
    if (name == QLatin1String("cover_open")) return AgentCommands::tr("tapa abierta");
    if (name == QLatin1String("error")) return AgentCommands::tr("en error");
    if (name == QLatin1String("no_answer")) return AgentCommands::tr("no responde");
    if (name == QLatin1String("no_status")) return AgentCommands::tr("no da su estado");
    if (name == QLatin1String("paused")) return AgentCommands::tr("en pausa");
    return AgentCommands::tr("sin comprobar");
}

QString shortTime(const QString& iso) {
    // Empty text gives an invalid QDateTime and so empty text again. A printer with a null
    // checked_at therefore gets no time in brackets in statusText, with no test for null on the
    // way.
    const QDateTime at = QDateTime::fromString(iso, Qt::ISODate);
    return at.isValid() ? QLocale().toString(at, QLocale::ShortFormat) : QString();
}

// Each text printed ends its line.
QString asLines(const QString& text) {
    // "a" becomes "a\n" and "a\n" stays as it is. Empty text stays empty, so that an answer
    // without an error does not print a blank line.
    return text.isEmpty() || text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n');
}

AgentCommands::Answer answer(ExitCode code, const QString& output, const QString& error = {}) {
    AgentCommands::Answer a;
    a.code = code;
    a.output = asLines(output);
    a.error = asLines(error);
    return a;
}

// What a command answers when the commands went while it was under way.
AgentCommands::Answer ownerGone() {
    // A failure without any text. It is passed to finishWith as the fallback, and so is built
    // before the wait begins, while there is still an owner.
    return answer(ExitCode::failure, {});
}

// Until the session has settled: done with reading the stored pairing, the
// first configuration fetch, a pairing.
QCoro::Task<void> settled(SessionController& session) {
    co_await waitUntil(
        &session, &SessionController::stateChanged,
        [&session] {
            // The wait ends in one of the states that stay until something new happens: ready,
            // unauthenticated, pairError or configError. A new state that is only passed through
            // must be added here, otherwise commands would run in the middle of it.
            const SessionStatus status = session.state().status;
            return status != SessionStatus::bootstrapping && status != SessionStatus::loadingConfig &&
                   status != SessionStatus::pairing;
        },
        QDeadlineTimer(QDeadlineTimer::Forever));
}

// Turns a command's answer into the bytes sent back. The task is taken by value, so it lives in
// this coroutine's frame until it has finished.
QCoro::Task<QByteArray> dumped(QCoro::Task<AgentCommands::Answer> command) {
    const AgentCommands::Answer done = co_await std::move(command);
    co_return json::dump(done.toJson());
}

// The file name is a copy because it is used after the wait, when the CommandLine it came from may
// be gone. Only a VireoError becomes an answer here; any other exception goes on to whoever awaits
// this task.
QCoro::Task<AgentCommands::Answer> diagnosticsAnswer(QCoro::Task<void> exported, QString file) {
    std::optional<QString> failure;
    try {
        co_await std::move(exported);
    } catch (const VireoError& e) {
        failure = e.message();
    }
    if (failure) {
        co_return answer(ExitCode::failure, {},
                         AgentCommands::tr("No se pudo crear el diagnóstico: %1").arg(*failure));
    }
    co_return answer(ExitCode::ok,
                     AgentCommands::tr("Diagnóstico guardado en %1").arg(QDir::toNativeSeparators(file)));
}

// Called once pairing has ended: the reason and the new credential are read from the session's
// state as it is then, and only the outcome is handed over by the pairing itself.
AgentCommands::Answer pairingAnswer(const SessionController& session, PairOutcome outcome, const QString& agentName,
                                    const QString& origin) {
    // The session keeps the code out of its message.
    const QString reason = session.state().errorMessage.value_or(QString());
    switch (outcome) {
        case PairOutcome::paired: {
            // The agent's name is the one in the credential; the name asked for stands in only if
            // the session has no credential any more, and the centre is then left empty.
            const auto& credential = session.state().credential;
            const QString centre = credential ? credential->centerName : QString();
            const QString agent = credential ? credential->agentName : agentName;
            return answer(
                ExitCode::ok,
                AgentCommands::tr("Equipo vinculado con «%1» como «%2».").arg(centre, agent));
        }
        case PairOutcome::refused:
            return answer(ExitCode::pairingRefused, {},
                             AgentCommands::tr("El TPV rechazó la vinculación: %1").arg(reason));
        case PairOutcome::unreachable:
            return answer(
                ExitCode::serverUnreachable, {},
                AgentCommands::tr("Sin respuesta del TPV en %1: %2").arg(origin, reason));
        case PairOutcome::secureStoreUnavailable:
            return answer(ExitCode::secureStoreUnavailable, {}, reason);
        case PairOutcome::invalidAnswer:
        // A pairing overtaken by another and an answer that could not be used have no exit code of
        // their own: both leave the switch for the general failure below.
        case PairOutcome::superseded:
            break;
    }
    return answer(ExitCode::failure, {},
                     AgentCommands::tr("No se pudo vincular: %1").arg(reason));
}

// The origin comes by value because the text is made after the unpairing, when the session may no
// longer hold the credential it was read from.
QCoro::Task<AgentCommands::Answer> unpairedAnswer(QCoro::Task<void> unpairing, QString origin) {
    co_await std::move(unpairing);
    co_return answer(ExitCode::ok, AgentCommands::tr("Equipo desvinculado de %1.").arg(origin));
}

// The rows of the printers' status: as the health monitor last heard them
// when they come from the configuration loaded.
Json printersJson(const AgentCommands::Sources& sources, const QList<Printer>& list, const Json& from,
                  const Json& savedAt) {
    Json rows = Json::array();
    // The session is read again here, after any wait for the printers, while list and from
    // describe the moment before it. If the configuration went in between, the rows are still
    // listed but without health.
    const SessionState& now = sources.session.state();
    for (const Printer& printer : list) {
        Json row = Json::object();
        row["id"] = printer.id;
        row["name"] = text(printer.name);
        row["host"] = text(printer.host);
        row["port"] = printer.port;
        row["active"] = printer.active;
        std::optional<PrinterHealth> health;
        std::optional<QDateTime> at;
        // Cached printers are never given a health: from is then "cache", and the monitor is not
        // asked about them. With no printers known from is null, which does not equal "tpv"
        // either.
        if (sources.health != nullptr && from == "tpv" && now.config) {
            health = sources.health->health(printer);
            at = sources.health->answeredAt(printer);
        }
        // Two cases share not_checked: the monitor was not consulted, or it has no health to give
        // for this printer.
        row["health"] = health ? healthName(*health) : "not_checked";
        row["checked_at"] = at ? Json(text(at->toString(Qt::ISODate))) : Json(nullptr);
        rows.push_back(std::move(row));
    }
    Json result = Json::object();
    result["printers"] = std::move(rows);
    result["printers_from"] = from;
    result["printers_saved_at"] = savedAt;
    return result;
}

// The store is held by reference across the wait, so it has to outlive this task. No share stored
// and a share that cannot be read both come out as none.
QCoro::Task<std::optional<WindowsBridgeStore::Share>> storedShare(WindowsBridgeStore& store) {
    try {
        co_return co_await store.read();
    } catch (const VireoError&) {
        // Unreadable: the agent cannot restore it either; listed as none.
    }
    co_return std::nullopt;
}

// Puts together what the running bridge says and what is stored. Example: a stored share for
// "Cocina" is "serving" while the bridge serves a printer, "not_serving" when there is a bridge
// that serves none, and "agent_not_running" when Sources has no bridge function. With neither a
// share nor an error the result is null, which statusText words as no shared printer.
Json bridgeJson(const AgentCommands::Sources& sources, const std::optional<WindowsBridgeStore::Share>& stored) {
    const std::optional<WindowsBridgeState> running = sources.bridge ? sources.bridge() : std::nullopt;
    Json bridge = Json::object();
    // What is being served wins over what is stored: printer and port come from the running
    // bridge, with the usual port when it does not give one.
    if (running && running->servingPrinter) {
        bridge["printer"] = text(*running->servingPrinter);
        bridge["port"] = running->port.value_or(WindowsBridgeStore::kPort);
        bridge["state"] = "serving";
        bridge["error"] = nullptr;
    } else if (running && (stored || running->errorMessage)) {
        // There may be an error and no stored share; the printer is then null and the port the
        // usual one, so that the error is still shown.
        bridge["printer"] = stored ? Json(text(stored->printerName)) : Json(nullptr);
        bridge["port"] = stored ? stored->port : qint64(WindowsBridgeStore::kPort);
        bridge["state"] = "not_serving";
        bridge["error"] = optionalText(running->errorMessage);
    } else if (stored) {
        bridge["printer"] = text(stored->printerName);
        bridge["port"] = stored->port;
        // Only the running agent shares it.
        bridge["state"] = sources.bridge ? "not_serving" : "agent_not_running";
        bridge["error"] = nullptr;
    } else {
        return Json(nullptr);
    }
    // Whether the printer can take the tickets at all, said beside the share.
    const QString printer = textOf(bridge, "printer");
    RawSupport raw = RawSupport::unknown;
    // The running bridge's own finding is used when it has one for this printer. The spooler's
    // list is the fallback, and a printer missing from it stays unknown.
    if (running && running->rawSupport.contains(printer)) {
        raw = running->rawSupportOf(printer);
    } else if (!printer.isEmpty() && sources.spooler) {
        try {
            for (const InstalledPrinter& installed : sources.spooler->listInstalledPrinters()) {
                if (QString::fromStdString(installed.name) == printer) raw = installed.raw;
            }
        } catch (const std::exception&) {
            // A spooler that cannot be asked says nothing of the driver.
        }
    }
    bridge["raw"] = rawSupportName(raw);
    const QString note = WindowsBridgeController::rawSupportNote(raw);
    bridge["raw_note"] = note.isEmpty() ? Json(nullptr) : Json(text(note));
    // What the spooler last said of the printer being shared.
    const bool told = running && running->servingPrinter && running->printerState;
    // Null unless a printer is being served and its state is known. A printer that is stored but
    // not served must not be shown with a state, so servingPrinter is part of the test here and in
    // the firewall's below.
    bridge["printer_state"] = told ? Json(healthName(running->printerState->health)) : Json(nullptr);
    bridge["jobs_in_error"] = told ? Json(running->printerState->jobsInError) : Json(nullptr);
    // What the firewall lets through to the port served (Windows only).
    const bool asked = running && running->servingPrinter && running->firewall;
    bridge["firewall"] = asked ? Json(firewallReachName(*running->firewall)) : Json(nullptr);
    return bridge;
}

// The files as they are on disk: a record or a log that cannot be read says
// so instead of ending the status.
struct StoredFiles {
    // Three outcomes: pending set is a record, pendingError set is a file that could not be read,
    // and neither is no job waiting. Activity has no error of its own.
    std::optional<PendingJobRecord> pending;
    std::optional<QString> pendingError;
    QList<JobActivityEntry> activity;
};

// Each file has its own try, so that a pending record that cannot be read does not hide the last
// job. Both stores are references used across waits and must outlive the task.
QCoro::Task<StoredFiles> readFiles(JobQueueStore& queue, ActivityLogStore& activity) {
    StoredFiles files;
    try {
        files.pending = co_await queue.read();
    } catch (const VireoError& e) {
        files.pendingError = e.message();
    }
    try {
        files.activity = co_await activity.readAll();
    } catch (const VireoError&) {
        // An unreadable activity file reads as no job yet.
    }
    co_return files;
}

void addFiles(Json& json, const StoredFiles& files) {
    if (files.pending) {
        // The row has either job_id and stage or only error. statusText tells them apart by the
        // presence of "error", so that key must not be added to a row that was read.
        Json row = Json::object();
        row["job_id"] = text(files.pending->job.id);
        row["stage"] = text(pendingJobStageName(files.pending->stage));
        json["pending_job"] = std::move(row);
    } else if (files.pendingError) {
        Json row = Json::object();
        row["error"] = text(*files.pendingError);
        json["pending_job"] = std::move(row);
    } else {
        // Written as null and not left out, so that the key is there whether or not a job is
        // waiting; the same goes for last_job.
        json["pending_job"] = nullptr;
    }
    if (!files.activity.isEmpty()) {
        const JobActivityEntry& last = files.activity.first();  // newest first
        Json row = Json::object();
        row["job_id"] = text(last.jobId);
        row["printer"] = text(last.printerName);
        row["result"] = text(jobResultStatusName(last.status));
        row["at"] = text(last.occurredAt.toQDateTime().toString(Qt::ISODate));
        json["last_job"] = std::move(row);
    } else {
        json["last_job"] = nullptr;
    }
}

// The status and the logs' folder, in that order: what a diagnostics bundle
// starts from.
struct DiagnosticsStart {
    Json status;
    QString logsDirectory;
};

QCoro::Task<DiagnosticsStart> diagnosticsStart(QCoro::Task<Json> status, AppLogger& logger) {
    DiagnosticsStart start;
    start.status = co_await std::move(status);
    start.logsDirectory = co_await logger.logsDirectoryPath();
    co_return start;
}

// For the bundle the record only serves to find its claim token. If it cannot be read the bundle
// is still written, without that token among its secrets.
QCoro::Task<std::optional<PendingJobRecord>> pendingRecord(JobQueueStore& queue) {
    try {
        co_return co_await queue.read();
    } catch (const VireoError&) {
        // Its text is masked by the bundle itself.
    }
    co_return std::nullopt;
}

// A bundle whose commands went before it was written is refused.
QCoro::Task<void> refusedWhenGone(QCoro::Task<bool> writing) {
    // False is the fallback that both finishWith calls in exportDiagnostics are given, and true is
    // returned only after the file is written. The exception keeps diagnosticsAnswer from
    // announcing a file that does not exist.
    const bool written = co_await std::move(writing);
    if (!written) throw StateError(kNoSessionMessage);
}

}  // namespace

Json AgentCommands::Answer::toJson() const {
    // The form in which an answer travels. fromJson reads the same three keys, so a change to one
    // needs the same change in the other.
    Json json = Json::object();
    json["exit"] = int(code);
    json["output"] = text(output);
    json["error"] = text(error);
    return json;
}

AgentCommands::Answer AgentCommands::Answer::fromJson(const Json& json) {
    json::expectObject(json, "answer");
    Answer a;
    a.code = ExitCode(json::requireInt(json, "exit"));
    a.output = json::requireString(json, "output");
    a.error = json::requireString(json, "error");
    return a;
}

// Some sources may be missing: health, printerCache and bridgeStore are tested for null before
// use, bridge and spooler for being set. The session, the logger, the job queue and the activity
// store are used without a test and must outlive this object.
AgentCommands::AgentCommands(Sources sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)) {}

AgentCommands::~AgentCommands() = default;

// The command travels as its arguments, {"arguments": [...]}, and is parsed again by
// answerRequest. What toArguments writes must therefore be readable by CommandLine::parse, or the
// option is lost on the way.
QByteArray AgentCommands::requestFor(const CommandLine& command) {
    Json arguments = Json::array();
    for (const QString& argument : command.toArguments()) arguments.push_back(text(argument));
    Json request = Json::object();
    request["arguments"] = std::move(arguments);
    return json::dump(request);
}

// Does not let a bad request out as an exception when it is a VireoError: its message becomes the
// command's error, as if the arguments had been parsed and found wrong, and the asker gets an
// answer it can read.
QCoro::Task<QByteArray> AgentCommands::answerRequest(QByteArray request) {
    CommandLine command;
    try {
        const Json parsed = json::parse(request);
        json::expectObject(parsed, "request");
        QStringList arguments;
        for (const Json& argument : json::requireArray(parsed, "arguments")) {
            // One argument that is not text refuses the whole request; skipping it would shift the
            // values that follow their options.
            if (!argument.is_string())
                throw SchemaError(QStringLiteral("argumento que no es texto"));
            arguments << QString::fromStdString(argument.get<std::string>());
        }
        command = CommandLine::parse(arguments);
    } catch (const VireoError& e) {
        command.error = e.message();
    }
    if (!command.needsSession()) {
        // The parse error when there is one; otherwise the command was understood but is not one
        // that the agent carries out.
        const QString reason =
            command.error.isEmpty() ? tr("Esta orden no la ejecuta el agente.") : command.error;
        return answerNow(json::dump(answer(ExitCode::badArguments, {}, reason).toJson()));
    }
    // Only the action's name is logged, not the arguments: those of a pairing include its code.
    m_sources.logger.info(
        kTag, QStringLiteral("orden recibida por el canal local: ") + command.actionName());
    return dumped(run(std::move(command)));
}

QCoro::Task<AgentCommands::Answer> AgentCommands::run(CommandLine command) {
    // A command waits for what the session is doing by itself (reading the
    // stored pairing, the first configuration fetch, a pairing from the
    // window) and then works on where it ended.
    return finishWith(
        this, settled(m_sources.session), [this, command] { return carryOut(command); }, ownerGone());
}

// Expects a settled session, which is why run calls it only after the wait. The command is a
// reference, so what is needed after a later wait is copied first: the json flag into the lambda,
// the file name into the coroutines' parameters.
QCoro::Task<AgentCommands::Answer> AgentCommands::carryOut(const CommandLine& command) {
    switch (command.action) {
        case CommandLine::Action::pair:
            return pair(command);
        case CommandLine::Action::unpair:
            return unpair();
        case CommandLine::Action::status:
            return finishWith(
                this, status(),
                [this, asJson = command.json](const Json& json) {
                    // The JSON gets its line end here; statusText already ends with one, and
                    // answer adds none to a text that has it.
                    const QString shown =
                        asJson ? QString::fromUtf8(json::dump(json)) + QLatin1Char('\n') : statusText(json);
                    // The exit code is taken from the session after the status has been gathered,
                    // whereas the "session" key was read before it. If the session changed
                    // meanwhile, the two can tell different moments.
                    return answer(statusCode(), shown);
                },
                ownerGone());
        case CommandLine::Action::diagnostics:
            return diagnosticsAnswer(exportDiagnostics(command.file), command.file);
        default:
            break;
    }
    return answerNow(answer(ExitCode::badArguments, {},
                            AgentCommands::tr("Esta orden no la ejecuta el agente.")));
}

QCoro::Task<AgentCommands::Answer> AgentCommands::pair(const CommandLine& command) {
    SessionController& session = m_sources.session;
    // Asked first: without the secure store there is nowhere to keep a credential, and the reason
    // would otherwise be hidden behind a state that only follows from it.
    if (session.secureStoreUnavailable()) {
        return answerNow(answer(
            ExitCode::secureStoreUnavailable, {},
            AgentCommands::tr(
                "No se puede vincular: el almacén seguro del sistema no está disponible.")));
    }
    const SessionStatus before = session.state().status;
    // Pairing starts only from the two states without a pairing. In any other, a credential means
    // that the computer is already paired (ready or configError, for instance) and the command is
    // refused rather than replacing it; no credential means that the session is busy.
    if (before != SessionStatus::unauthenticated && before != SessionStatus::pairError) {
        if (session.state().credential) {
            return answerNow(answer(
                ExitCode::alreadyPaired, {},
                AgentCommands::tr(
                    "Este equipo ya está vinculado con %1. Desvincúlalo antes (--unpair).")
                    .arg(session.state().credential->origin)));
        }
        return answerNow(answer(ExitCode::failure, {},
                                AgentCommands::tr("El agente está ocupado; inténtalo de nuevo.")));
    }
    // Normalised once, so that the session pairs with the same origin that the failure text names.
    // Both names are copied for the lambda, which runs after the command has gone out of scope.
    const QString origin = normalizeOrigin(command.serverUrl);
    const QString agentName = command.agentName;
    return finishWith(
        this, session.pairWithOutcome(command.agentName, command.code, origin),
        [this, agentName, origin](PairOutcome outcome) {
            return pairingAnswer(m_sources.session, outcome, agentName, origin);
        },
        ownerGone());
}

QCoro::Task<AgentCommands::Answer> AgentCommands::unpair() {
    SessionController& session = m_sources.session;
    // Comes before the test for a credential: with the store unavailable, a missing credential
    // does not show that the computer is not paired.
    if (session.secureStoreUnavailable()) {
        return answerNow(answer(
            ExitCode::secureStoreUnavailable, {},
            AgentCommands::tr(
                "No se puede desvincular: el almacén seguro del sistema no está disponible.")));
    }
    if (!session.state().credential) {
        return answerNow(answer(ExitCode::notPaired, {},
                                AgentCommands::tr("Este equipo no está vinculado.")));
    }
    return unpairedAnswer(session.unpair(), session.state().credential->origin);
}

// The store's failure outranks the session's state. A configError answers serverUnreachable
// although the computer is paired, so a script can tell it from notPaired; both states without a
// pairing give the same code.
ExitCode AgentCommands::statusCode() const {
    const SessionController& session = m_sources.session;
    if (session.secureStoreUnavailable()) return ExitCode::secureStoreUnavailable;
    switch (session.state().status) {
        case SessionStatus::ready:
            return ExitCode::ok;
        case SessionStatus::unauthenticated:
        case SessionStatus::pairError:
            return ExitCode::notPaired;
        case SessionStatus::configError:
            return ExitCode::serverUnreachable;
        default:
            return ExitCode::failure;  // still starting or pairing
    }
}

QCoro::Task<Json> AgentCommands::printersStatus() {
    // Whose printers: the configuration loaded, otherwise the last one this
    // computer loaded from the same TPV (nothing was asked of those).
    const SessionState& state = m_sources.session.state();
    QList<Printer> list;
    Json from = nullptr;
    Json savedAt = nullptr;
    if (state.config) {
        // A copy: the session may load another configuration while the printers are being asked,
        // and the rows must be those that were asked about.
        list = state.config->printers;
        from = "tpv";
        if (m_sources.health != nullptr) {
            // The printers are asked now instead of repeating the last check; printersJson then
            // reads from the monitor what they answered.
            return finishWith(
                this, m_sources.health->askNow(this, PrinterProbeTimeouts{}.hold + std::chrono::milliseconds(500)),
                [this, list, from, savedAt] { return printersJson(m_sources, list, from, savedAt); }, Json::object());
        }
    } else if (state.credential && m_sources.printerCache != nullptr) {
        std::optional<PrinterCacheStore::Cached> cached;
        try {
            cached = m_sources.printerCache->read();
        } catch (const VireoError&) {
            // Unreadable: listed as none known.
        }
        // The cache counts only for the TPV of the present pairing. If it was saved from server A
        // and the computer is now paired with B, the list stays empty and the text says that no
        // printer is known, instead of naming those of A.
        if (cached && cached->server == state.credential->origin) {
            list = cached->printers;
            from = "cache";
            savedAt = text(cached->savedAt);
        }
    }
    return answerNow(printersJson(m_sources, list, from, savedAt));
}

QCoro::Task<Json> AgentCommands::bridgeStatus() {
    // Without a store there can still be a running bridge, so it is asked all the same, with no
    // stored share.
    if (m_sources.bridgeStore == nullptr) return answerNow(bridgeJson(m_sources, std::nullopt));
    return finishWith(
        this, storedShare(*m_sources.bridgeStore),
        [this](const std::optional<WindowsBridgeStore::Share>& stored) { return bridgeJson(m_sources, stored); },
        Json(nullptr));
}

QCoro::Task<Json> AgentCommands::status() {
    // A copy, so that the keys below describe one moment of the session. The credential's token is
    // in this state too and is deliberately not among the keys, since the status is printed and
    // goes into the bundle.
    const SessionState state = m_sources.session.state();
    Json json = Json::object();
    json["version"] = text(QCoreApplication::applicationVersion());
    json["session"] = text(sessionStatusName(state.status));
    json["paired"] = state.credential.has_value();
    json["secure_store_available"] = !m_sources.session.secureStoreUnavailable();
    json["server"] = state.credential ? Json(text(state.credential->origin)) : Json(nullptr);
    json["center"] = state.credential ? Json(text(state.credential->centerName)) : Json(nullptr);
    json["agent"] = state.credential ? Json(text(state.credential->agentName)) : Json(nullptr);
    json["error"] = optionalText(state.errorMessage);
    json["agent_version"] = text(kAgentVersion);
    if (state.config) {
        // Two pairs that start with a string: the Json initialiser list makes an object of them,
        // not an array of arrays.
        json["tpv"] = Json{{"generation", state.config->generation},
                           {"min_agent_version", text(state.config->minAgentVersion)}};
    } else {
        json["tpv"] = nullptr;
    }
    // Each part in turn; once the commands are gone, the status ends with
    // the parts it has.
    return finishWith(
        this, printersStatus(),
        [this, json](Json printers) mutable {
            // The three keys of printersJson are moved to the top level, where statusText looks
            // for them. The bridge, in contrast, keeps its own object under "bridge".
            for (auto& [key, value] : printers.items()) json[key] = std::move(value);
            return finishWith(
                this, bridgeStatus(),
                [this, json](Json bridge) mutable {
                    json["bridge"] = std::move(bridge);
                    return finishWith(
                        this, readFiles(m_sources.queue, m_sources.activity),
                        [json](const StoredFiles& files) mutable {
                            addFiles(json, files);
                            return json;
                        },
                        json);
                },
                json);
        },
        json);
}

// Words the object made by status() and asks nothing itself, so text and JSON cannot disagree.
// Each part has a line even when there is nothing to tell; only the TPV's lines, the error and the
// notes are left out when empty.
QString AgentCommands::statusText(const Json& status) {
    QStringList lines;
    lines << tr("Estado: %1").arg(statusLabel(textOf(status, "session")));
    if (status.value("paired", false)) {
        lines << tr("TPV: %1").arg(textOf(status, "server"));
        lines << tr("Centro: %1").arg(textOf(status, "center"));
        lines << tr("Equipo: %1").arg(textOf(status, "agent"));
    }
    if (!textOf(status, "error").isEmpty()) lines << tr("Error: %1").arg(textOf(status, "error"));
    const Json printers = status.value("printers", Json::array());
    const QString from = textOf(status, "printers_from");
    if (printers.empty()) {
        lines << AgentCommands::tr("Impresoras: ninguna conocida");
    } else if (from == QLatin1String("cache")) {
        // The time is that of the saved list, and the heading says that nothing was checked. The
        // rows below then carry no health.
        lines << AgentCommands::tr("Impresoras (de la última configuración cargada, %1; sin comprobar):")
                     .arg(shortTime(textOf(status, "printers_saved_at")));
    } else {
        lines << AgentCommands::tr("Impresoras:");
    }
    for (const Json& printer : printers) {
        QString line = QStringLiteral("  %1 — %2:%3")
                           .arg(textOf(printer, "name"), textOf(printer, "host"))
                           .arg(printer.value("port", qint64(0)));
        // A printer switched off shows that instead of its health. A line reads, for example, "
        // Cocina — tickets:9100 · sin papel", with the time of the check in brackets when there is
        // one.
        if (!printer.value("active", true)) {
            line += QStringLiteral(" · ") + AgentCommands::tr("desactivada");
        } else if (from != QLatin1String("cache")) {
            line += QStringLiteral(" · ") + healthLabel(textOf(printer, "health"));
            const QString at = shortTime(textOf(printer, "checked_at"));
            if (!at.isEmpty()) line += QStringLiteral(" (%1)").arg(at);
        }
        lines << line;
    }
    const Json bridge = status.value("bridge", Json(nullptr));
    if (bridge.is_null()) {
        lines << AgentCommands::tr("Impresora USB compartida: ninguna");
    } else {
        const QString state = textOf(bridge, "state");
        // The name is missing when the bridge reports an error without a stored share; "(ninguna)"
        // then fills its place.
        const QString shared = AgentCommands::tr("%1 en el puerto %2")
                                   .arg(textOf(bridge, "printer").isEmpty() ? AgentCommands::tr("(ninguna)")
                                                                            : textOf(bridge, "printer"))
                                   .arg(bridge.value("port", qint64(0)));
        QString why;
        if (state == QLatin1String("serving")) {
            why = AgentCommands::tr("compartiendo");
            const QString printerState = textOf(bridge, "printer_state");
            // The printer's state is added only when it has something to say: unknown (null, read
            // as empty) and ready both leave just "compartiendo".
            if (!printerState.isEmpty() && printerState != QLatin1String("ready")) {
                why += QStringLiteral(" · ") + healthLabel(printerState);
            }
        } else if (state == QLatin1String("agent_not_running")) {
            why = AgentCommands::tr("sin compartir: el agente no está en marcha");
        } else if (!textOf(bridge, "error").isEmpty()) {
            why = AgentCommands::tr("sin compartir: %1").arg(textOf(bridge, "error"));
        } else {
            why = AgentCommands::tr("sin compartir");
        }
        lines << AgentCommands::tr("Impresora USB compartida: %1 · %2").arg(shared, why);
        // Once is enough: a refused share's error already says it.
        const QString note = textOf(bridge, "raw_note");
        if (!note.isEmpty() && !why.contains(note)) lines << QStringLiteral("  ") + AgentCommands::tr("Nota: %1").arg(note);
        // Empty unless a printer is being served and the firewall was asked, so none of the
        // warnings below appears for a share that is stopped.
        const QString firewall = textOf(bridge, "firewall");
        const qint64 port = bridge.value("port", qint64(0));
        if (firewall == QLatin1String("blocked_by_rule") || firewall == QLatin1String("not_allowed")) {
            // arg replaces both %1 with the port: for 9100 the command shown ends in
            // "--firewall-allow 9100".
            lines << QStringLiteral("  ") +
                         AgentCommands::tr("El firewall de Windows no deja que otros equipos lleguen al puerto %1; "
                                           "como administrador, vireo-agent --firewall-allow %1 lo permite.")
                             .arg(port);
        } else if (firewall == QLatin1String("block_all_inbound")) {
            lines << QStringLiteral("  ") +
                         AgentCommands::tr("El firewall de Windows bloquea todas las conexiones entrantes en esta red: "
                                           "otros equipos no llegan a la impresora.");
        } else if (firewall == QLatin1String("public_network")) {
            lines << QStringLiteral("  ") +
                         AgentCommands::tr("Windows trata esta red como pública y su firewall no deja que otros "
                                           "equipos lleguen a la impresora.");
        }
        // Taken as Json and tested, because the key exists with null when nothing is known, and
        // value() with a number as default would throw on that null. Null counts as 0 and gives no
        // line.
        const Json stuckValue = bridge.value("jobs_in_error", Json(nullptr));
        const int stuck = stuckValue.is_number_integer() ? stuckValue.get<int>() : 0;
        if (stuck > 0) {
            // tr puts the count in place of %n and picks the plural form by it, so 3 gives "3
            // documentos en error".
            lines << QStringLiteral("  ") +
                         AgentCommands::tr("%n documentos en error en la cola del sistema: nada de lo que va detrás "
                                           "se imprime hasta que se borren o se reinicien.",
                                           "", stuck);
        }
    }
    const Json pending = status.value("pending_job", Json(nullptr));
    if (pending.is_null()) {
        lines << AgentCommands::tr("Trabajo pendiente: ninguno");
    } else if (pending.contains("error")) {
        lines << tr("Trabajo pendiente: no se pudo leer (%1)").arg(textOf(pending, "error"));
    } else {
        lines << AgentCommands::tr("Trabajo pendiente: %1 (%2)")
                     .arg(textOf(pending, "job_id"), stageLabel(textOf(pending, "stage")));
    }
    const Json last = status.value("last_job", Json(nullptr));
    if (last.is_null()) {
        lines << AgentCommands::tr("Último trabajo: ninguno");
    } else {
        lines << AgentCommands::tr("Último trabajo: %1 en %2, %3 (%4)")
                     .arg(textOf(last, "job_id"), textOf(last, "printer"), resultLabel(textOf(last, "result")),
                          shortTime(textOf(last, "at")));
    }
    const Json tpv = status.value("tpv", Json(nullptr));
    if (tpv.is_object()) {
        lines << AgentCommands::tr("Configuración del TPV: generación %1, admite agentes desde la versión %2")
                     .arg(tpv.value("generation", qint64(0)))
                     .arg(textOf(tpv, "min_agent_version"));
    }
    const QString version = textOf(status, "version");
    const QString announced = textOf(status, "agent_version");
    // One version when both agree or none is announced; the second is named only when the agent
    // presents itself to the TPV with another.
    lines << (announced.isEmpty() || announced == version
                  ? tr("Versión: %1").arg(version)
                  : tr("Versión: %1 (se presenta al TPV como %2)").arg(version, announced));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Gathers in order the status and the logs' folder, then the pending record, and writes the file
// last. The inputs are handed from step to step by value, so nothing half collected is kept in
// this object.
QCoro::Task<void> AgentCommands::exportDiagnostics(QString file) {
    auto started = diagnosticsStart(status(), m_sources.logger);
    return refusedWhenGone(finishWith(
        this, std::move(started),
        [this, file](DiagnosticsStart start) {
            DiagnosticsBundle::Inputs inputs;
            inputs.status = std::move(start.status);
            inputs.logsDirectory = std::move(start.logsDirectory);
            inputs.activityFile = m_sources.activity.filePath();
            inputs.queueDirectory = QFileInfo(m_sources.queue.filePath()).absolutePath();
            inputs.version = QCoreApplication::applicationVersion();
            // Nothing secret is read into the bundle; these are masked besides,
            // should a log line ever have carried one.
            const SessionState& state = m_sources.session.state();
            // Only a paired session has a token; the update password is added in either case.
            if (state.credential) inputs.secrets << state.credential->token;
            inputs.secrets << m_sources.settings.updatePassword;
            return finishWith(
                this, pendingRecord(m_sources.queue),
                [this, file, inputs](const std::optional<PendingJobRecord>& pending) mutable {
                    // The last secret has to be added before the write on the next line, because
                    // the bundle takes the inputs over there. The lambda is mutable for this: it
                    // adds to its own copy and then moves it out.
                    if (pending) inputs.secrets << pending->job.claimToken;
                    DiagnosticsBundle(std::move(inputs)).write(file);
                    m_sources.logger.info(kTag, QStringLiteral("diagnóstico guardado en ") + file);
                    return true;
                },
                false);
        },
        false));
}

}  // namespace vireo
