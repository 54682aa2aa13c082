#include "app/agent_commands.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>

#include "app/session_controller.h"
#include "core/models/pending_job_record.h"
#include "core/services/app_logger.h"
#include "core/services/diagnostics_bundle.h"
#include "core/storage/activity_log_store.h"
#include "core/storage/job_queue_store.h"
#include "core/utils/errors.h"
#include "core/utils/origin.h"

namespace vireo {
namespace {

const QString kTag = QStringLiteral("AgentCommands");

std::string text(const QString& value) {
    return value.toStdString();
}
Json optionalText(const std::optional<QString>& value) {
    return json::fromOptional(value);
}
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
    return AgentCommands::tr("arrancando");
}

QString resultLabel(const QString& result) {
    if (result == QLatin1String("sent")) return AgentCommands::tr("impreso");
    if (result == QLatin1String("failed")) return AgentCommands::tr("fallido");
    return AgentCommands::tr("incierto");
}

QString stageLabel(const QString& stage) {
    if (stage == QLatin1String("reserved")) return AgentCommands::tr("reservado");
    if (stage == QLatin1String("started")) return AgentCommands::tr("iniciado");
    return AgentCommands::tr("resultado conocido");
}

// Each text printed ends its line.
QString asLines(const QString& text) {
    return text.isEmpty() || text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n');
}

AgentCommands::Answer answer(ExitCode code, const QString& output, const QString& error = {}) {
    AgentCommands::Answer a;
    a.code = code;
    a.output = asLines(output);
    a.error = asLines(error);
    return a;
}

}  // namespace

Json AgentCommands::Answer::toJson() const {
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

AgentCommands::AgentCommands(Sources sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)) {}

AgentCommands::~AgentCommands() = default;

QByteArray AgentCommands::requestFor(const CommandLine& command) {
    Json arguments = Json::array();
    for (const QString& argument : command.toArguments()) arguments.push_back(text(argument));
    Json request = Json::object();
    request["arguments"] = std::move(arguments);
    return json::dump(request);
}

QCoro::Task<QByteArray> AgentCommands::answerRequest(QByteArray request) {
    CommandLine command;
    try {
        const Json parsed = json::parse(request);
        json::expectObject(parsed, "request");
        QStringList arguments;
        for (const Json& argument : json::requireArray(parsed, "arguments")) {
            if (!argument.is_string())
                throw SchemaError(QStringLiteral("argumento que no es texto"));
            arguments << QString::fromStdString(argument.get<std::string>());
        }
        command = CommandLine::parse(arguments);
    } catch (const VireoError& e) {
        command.error = e.message();
    }
    if (!command.needsSession()) {
        const QString reason =
            command.error.isEmpty() ? tr("Esta orden no la ejecuta el agente.") : command.error;
        co_return json::dump(answer(ExitCode::badArguments, {}, reason).toJson());
    }
    m_sources.logger.info(
        kTag, QStringLiteral("orden recibida por el canal local: ") + command.actionName());
    const Answer done = co_await run(std::move(command));
    co_return json::dump(done.toJson());
}

QCoro::Task<void> AgentCommands::settle() {
    // A command waits for what the session is doing by itself (reading the
    // stored pairing, the first configuration fetch, a pairing from the
    // window) and then works on where it ended.
    const QPointer<AgentCommands> alive(this);
    SessionController& session = m_sources.session;
    while (alive && (session.state().status == SessionStatus::bootstrapping ||
                     session.state().status == SessionStatus::loadingConfig ||
                     session.state().status == SessionStatus::pairing)) {
        co_await qCoro(&session, &SessionController::stateChanged);
    }
}

QCoro::Task<AgentCommands::Answer> AgentCommands::run(CommandLine command) {
    co_await settle();
    switch (command.action) {
        case CommandLine::Action::pair:
            co_return co_await pair(command);
        case CommandLine::Action::unpair:
            co_return co_await unpair();
        case CommandLine::Action::status: {
            const Json json = co_await status();
            const QString shown = command.json
                                      ? QString::fromUtf8(json::dump(json)) + QLatin1Char('\n')
                                      : statusText(json);
            co_return answer(statusCode(), shown);
        }
        case CommandLine::Action::diagnostics: {
            std::optional<QString> failure;
            try {
                co_await exportDiagnostics(command.file);
            } catch (const VireoError& e) {
                failure = e.message();
            }
            if (failure) {
                co_return answer(
                    ExitCode::failure, {},
                    AgentCommands::tr("No se pudo crear el diagnóstico: %1").arg(*failure));
            }
            co_return answer(ExitCode::ok, AgentCommands::tr("Diagnóstico guardado en %1")
                                               .arg(QDir::toNativeSeparators(command.file)));
        }
        default:
            break;
    }
    co_return answer(ExitCode::badArguments, {},
                     AgentCommands::tr("Esta orden no la ejecuta el agente."));
}

QCoro::Task<AgentCommands::Answer> AgentCommands::pair(const CommandLine& command) {
    SessionController& session = m_sources.session;
    if (session.secureStoreUnavailable()) {
        co_return answer(
            ExitCode::secureStoreUnavailable, {},
            AgentCommands::tr(
                "No se puede vincular: el almacén seguro del sistema no está disponible."));
    }
    const SessionStatus before = session.state().status;
    if (before != SessionStatus::unauthenticated && before != SessionStatus::pairError) {
        if (session.state().credential) {
            co_return answer(
                ExitCode::alreadyPaired, {},
                AgentCommands::tr(
                    "Este equipo ya está vinculado con %1. Desvincúlalo antes (--unpair).")
                    .arg(session.state().credential->origin));
        }
        co_return answer(ExitCode::failure, {},
                         AgentCommands::tr("El agente está ocupado; inténtalo de nuevo."));
    }
    const QString origin = normalizeOrigin(command.serverUrl);
    const QPointer<AgentCommands> alive(this);
    const PairOutcome outcome =
        co_await session.pairWithOutcome(command.agentName, command.code, origin);
    if (!alive) co_return answer(ExitCode::failure, {});
    // The session keeps the code out of its message.
    const QString reason = session.state().errorMessage.value_or(QString());
    switch (outcome) {
        case PairOutcome::paired: {
            const auto& credential = session.state().credential;
            const QString centre = credential ? credential->centerName : QString();
            const QString agent = credential ? credential->agentName : command.agentName;
            co_return answer(
                ExitCode::ok,
                AgentCommands::tr("Equipo vinculado con «%1» como «%2».").arg(centre, agent));
        }
        case PairOutcome::refused:
            co_return answer(ExitCode::pairingRefused, {},
                             AgentCommands::tr("El TPV rechazó la vinculación: %1").arg(reason));
        case PairOutcome::unreachable:
            co_return answer(
                ExitCode::serverUnreachable, {},
                AgentCommands::tr("Sin respuesta del TPV en %1: %2").arg(origin, reason));
        case PairOutcome::secureStoreUnavailable:
            co_return answer(ExitCode::secureStoreUnavailable, {}, reason);
        case PairOutcome::invalidAnswer:
        case PairOutcome::superseded:
            break;
    }
    co_return answer(ExitCode::failure, {},
                     AgentCommands::tr("No se pudo vincular: %1").arg(reason));
}

QCoro::Task<AgentCommands::Answer> AgentCommands::unpair() {
    SessionController& session = m_sources.session;
    if (session.secureStoreUnavailable()) {
        co_return answer(
            ExitCode::secureStoreUnavailable, {},
            AgentCommands::tr(
                "No se puede desvincular: el almacén seguro del sistema no está disponible."));
    }
    if (!session.state().credential) {
        co_return answer(ExitCode::notPaired, {},
                         AgentCommands::tr("Este equipo no está vinculado."));
    }
    const QString origin = session.state().credential->origin;
    co_await session.unpair();
    co_return answer(ExitCode::ok, AgentCommands::tr("Equipo desvinculado de %1.").arg(origin));
}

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

QCoro::Task<Json> AgentCommands::status() {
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
    Json printers = Json::array();
    if (state.config) {
        for (const Printer& printer : state.config->printers) {
            Json row = Json::object();
            row["id"] = printer.id;
            row["name"] = text(printer.name);
            row["host"] = text(printer.host);
            row["port"] = printer.port;
            printers.push_back(std::move(row));
        }
    }
    json["printers"] = std::move(printers);

    // The files as they are on disk: a record or a log that cannot be read
    // says so instead of ending the status.
    const QPointer<AgentCommands> alive(this);
    std::optional<PendingJobRecord> pending;
    std::optional<QString> pendingError;
    try {
        pending = co_await m_sources.queue.read();
    } catch (const VireoError& e) {
        pendingError = e.message();
    }
    QList<JobActivityEntry> activity;
    try {
        activity = co_await m_sources.activity.readAll();
    } catch (const VireoError&) {
        // An unreadable activity file reads as no job yet.
    }
    if (!alive) co_return json;
    if (pending) {
        Json row = Json::object();
        row["job_id"] = text(pending->job.id);
        row["stage"] = text(pendingJobStageName(pending->stage));
        json["pending_job"] = std::move(row);
    } else if (pendingError) {
        Json row = Json::object();
        row["error"] = text(*pendingError);
        json["pending_job"] = std::move(row);
    } else {
        json["pending_job"] = nullptr;
    }
    if (!activity.isEmpty()) {
        const JobActivityEntry& last = activity.first();  // newest first
        Json row = Json::object();
        row["job_id"] = text(last.jobId);
        row["printer"] = text(last.printerName);
        row["result"] = text(jobResultStatusName(last.status));
        row["at"] = text(last.occurredAt.toQDateTime().toString(Qt::ISODate));
        json["last_job"] = std::move(row);
    } else {
        json["last_job"] = nullptr;
    }
    co_return json;
}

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
    if (printers.empty()) {
        lines << AgentCommands::tr("Impresoras: ninguna conocida");
    } else {
        lines << AgentCommands::tr("Impresoras:");
        for (const Json& printer : printers) {
            lines << QStringLiteral("  %1 — %2:%3")
                         .arg(textOf(printer, "name"), textOf(printer, "host"))
                         .arg(printer.value("port", qint64(0)));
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
        const QDateTime at = QDateTime::fromString(textOf(last, "at"), Qt::ISODate);
        lines << AgentCommands::tr("Último trabajo: %1 en %2, %3 (%4)")
                     .arg(textOf(last, "job_id"), textOf(last, "printer"),
                          resultLabel(textOf(last, "result")),
                          QLocale().toString(at, QLocale::ShortFormat));
    }
    lines << tr("Versión: %1").arg(textOf(status, "version"));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QCoro::Task<void> AgentCommands::exportDiagnostics(QString file) {
    const QPointer<AgentCommands> alive(this);
    DiagnosticsBundle::Inputs inputs;
    inputs.status = co_await status();
    inputs.logsDirectory = co_await m_sources.logger.logsDirectoryPath();
    if (!alive) throw StateError(kNoSessionMessage);
    inputs.activityFile = m_sources.activity.filePath();
    inputs.queueDirectory = QFileInfo(m_sources.queue.filePath()).absolutePath();
    inputs.version = QCoreApplication::applicationVersion();
    // Nothing secret is read into the bundle; these are masked besides, should
    // a log line ever have carried one.
    const SessionState& state = m_sources.session.state();
    if (state.credential) inputs.secrets << state.credential->token;
    inputs.secrets << m_sources.settings.updatePassword;
    std::optional<PendingJobRecord> pending;
    try {
        pending = co_await m_sources.queue.read();
    } catch (const VireoError&) {
        // Its text is masked by the bundle itself.
    }
    if (!alive) throw StateError(kNoSessionMessage);
    if (pending) inputs.secrets << pending->job.claimToken;
    DiagnosticsBundle(std::move(inputs)).write(file);
    m_sources.logger.info(kTag, QStringLiteral("diagnóstico guardado en ") + file);
}

}  // namespace vireo
