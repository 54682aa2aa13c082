#include "core/services/job_runner.h"

#include <QTimer>

#include "core/network/api_exception.h"
#include "core/network/hardware_repository.h"
#include "core/network/job_notifier.h"
#include "core/services/app_logger.h"
#include "core/storage/job_queue_store.h"
#include "core/utils/errors.h"
#include "core/utils/ids.h"
#include "core/utils/unhandled.h"

namespace vireo {
namespace {

const QString kTag = QStringLiteral("JobRunner");

bool abandonsResult(const ApiException& e) {
    static const QStringList permanent{QStringLiteral("JOB_EXPIRED"), QStringLiteral("CLAIM_INVALID"),
                                       QStringLiteral("PRINTER_NOT_LINKED")};
    return !e.retryable() || (e.code() && permanent.contains(*e.code()));
}

// Holds the gate for the length of one cycle or recovery.
class GateHold {
public:
    explicit GateHold(JobCycleGate& gate) : m_gate(gate), m_held(gate.tryEnter()) {}
    ~GateHold() {
        if (m_held) m_gate.leave();
    }
    bool held() const { return m_held; }

private:
    JobCycleGate& m_gate;
    bool m_held;
};

}  // namespace

std::shared_ptr<JobRunner> JobRunner::create(std::shared_ptr<HardwareRepository> repository, JobQueueStore& store,
                                             std::unique_ptr<PollingJobNotifier> ticks, ThermalPrinterClient printer,
                                             JobRunnerContext context, AppLogger& logger,
                                             std::shared_ptr<JobCycleGate> gate, JobRunnerOptions options) {
    // Deleted on the event loop, never inside one of its own signal emissions.
    return std::shared_ptr<JobRunner>(new JobRunner(std::move(repository), store, std::move(ticks), printer,
                                                    std::move(context), logger, std::move(gate), options),
                                      [](JobRunner* runner) { runner->deleteLater(); });
}

JobRunner::JobRunner(std::shared_ptr<HardwareRepository> repository, JobQueueStore& store,
                     std::unique_ptr<PollingJobNotifier> ticks, ThermalPrinterClient printer, JobRunnerContext context,
                     AppLogger& logger, std::shared_ptr<JobCycleGate> gate, JobRunnerOptions options)
    : m_repository(std::move(repository)),
      m_store(store),
      m_ticks(std::move(ticks)),
      m_printer(printer),
      m_context(std::move(context)),
      m_logger(logger),
      m_gate(std::move(gate)),
      m_options(options) {
    qRegisterMetaType<JobActivityUpdate>();
}

JobRunner::~JobRunner() = default;

void JobRunner::start() {
    if (m_disposed) return;
    disconnect(m_subscription);
    m_subscription = connect(m_ticks.get(), &PollingJobNotifier::tick, this, &JobRunner::onTick);
    m_ticks->start();
}

void JobRunner::dispose() {
    m_disposed = true;
    disconnect(m_subscription);
    m_ticks->dispose();
}

void JobRunner::checkpoint(JobCheckpoint step, const QString& jobId) {
    if (m_checkpoint) m_checkpoint(step, jobId);
}

void JobRunner::emitActivity(JobActivityUpdate update) {
    QTimer::singleShot(0, this, [this, update = std::move(update)] {
        if (!m_disposed) Q_EMIT activity(update);
    });
}

void JobRunner::onTick() { spawn(runCycle(), QStringLiteral("JobRunner.tick")); }

QCoro::Task<void> JobRunner::runCycle() {
    const auto self = shared_from_this();
    bool handedJob = false;
    {
        GateHold hold(*m_gate);
        if (!hold.held()) co_return;  // a cycle is running: this tick is dropped, not queued
        std::exception_ptr failure;
        try {
            handedJob = co_await cycleSteps();  // left false by a failed cycle, whatever it got
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) co_await m_logger.error(kTag, QStringLiteral("fallo en tick de poll"), ErrorInfo::from(failure));
    }
    // The gate is free again here. The next cycle starts on a later turn of
    // the event loop, through the same gate as a tick: a tick that comes
    // first takes the cycle's place, and a gate closed for shutdown keeps it
    // out.
    if (handedJob && m_options.burstDrain && !m_disposed) {
        QTimer::singleShot(0, this, [this] {
            if (!m_disposed) onTick();
        });
    }
}

QCoro::Task<bool> JobRunner::cycleSteps() {
    std::optional<PendingJobRecord> record = co_await readRecord();
    // A job whose cycle failed after its record was written (bytes that do
    // not decode, a store error) is settled before anything else, so that a
    // new job's record never overwrites it unreported.
    if (record && record->stage == PendingJobStage::started) {
        co_await settleStarted(*record);
        record = co_await readRecord();
    } else if (record && record->stage == PendingJobStage::reserved) {
        co_await settleReserved(*record);
        record = co_await readRecord();
    }
    // An undelivered result holds back every new job.
    if (record && record->stage == PendingJobStage::resultKnown) {
        co_await finishAndReport(*record);
        co_return false;
    }

    const std::optional<qint64> generation = m_context.currentGeneration();
    const PollResult polled = co_await m_repository->poll(generation, m_context.printerIds());
    if (!polled.agentVersionOk) co_return false;
    if (!generation || polled.generation != *generation) {
        m_context.onGenerationChanged(polled.generation);
        co_return false;
    }
    if (!polled.job) co_return false;
    co_await processJob(*polled.job);
    co_return true;
}

QCoro::Task<void> JobRunner::processJob(HardwareJob job) {
    const PendingJobRecord reserved{job, PendingJobStage::reserved};
    co_await m_store.save(reserved);
    checkpoint(JobCheckpoint::reserved, job.id);

    const std::optional<PrinterEndpoint> endpoint = m_context.endpointFor(job.printerId);
    if (!endpoint) {
        co_await reportWithoutStart(job);
        co_return;
    }

    std::optional<ApiException> refused;
    try {
        co_await m_repository->startJob(job.id, job.claimToken);
    } catch (const ApiException& e) {
        refused = e;
    }
    if (refused && !refused->code()) {
        // No answer of the server's own (a time-out, a cut connection, a
        // gateway's page): the start may have been recorded all the same,
        // and a job the server holds as started is never offered again. No
        // byte went out, so it is told "failed", as after a restart here.
        m_logger.warn(kTag, QStringLiteral("sin respuesta del TPV al start del job %1 (%2); se informa como fallido, "
                                           "sin imprimir.")
                                .arg(job.id, refused->message()));
        co_await finishAndReport(reserved.withResult(std::nullopt, kUnconfirmedStartMessage,
                                                     newEventId(QStringLiteral("evt")), JobResultStatus::failed));
        co_return;
    }
    if (refused) {
        m_logger.warn(kTag, QStringLiteral("start rechazado (%1) para job %2, se descarta localmente.")
                                .arg(refused->code().value_or(QStringLiteral("null")), job.id));
        co_await m_store.clear();
        co_return;
    }

    // Only from here on may bytes reach the printer.
    const PendingJobRecord started{job, PendingJobStage::started};
    std::optional<ErrorInfo> unsaved;
    try {
        co_await m_store.save(started);
    } catch (const IoError&) {
        unsaved = ErrorInfo::from(std::current_exception());
    }
    if (unsaved) {
        // The server holds the job as started; nothing was written, so it
        // is told "failed" rather than left without a result.
        co_await m_logger.error(kTag, QStringLiteral("no se pudo guardar el inicio del job %1; no se imprime").arg(job.id),
                                *unsaved);
        co_await finishAndReport(reserved.withResult(QStringLiteral("AGENT_STORAGE_FAILED"), kUnsavedStartMessage,
                                                     newEventId(QStringLiteral("evt")), JobResultStatus::failed));
        co_return;
    }
    checkpoint(JobCheckpoint::started, job.id);
    JobActivityUpdate printing = JobActivityUpdate::printing(job);
    emitActivity(std::move(printing));
    m_logger.info(kTag, QStringLiteral("job %1 iniciado en impresora %2 (%3:%4)")
                            .arg(job.id)
                            .arg(job.printerId)
                            .arg(endpoint->host)
                            .arg(endpoint->port));

    // A status question in flight on this printer ends within a couple of
    // seconds; the ticket goes out after it, never interleaved with it.
    co_await m_gate->printerLines().take(*endpoint);
    std::optional<PhysicalWriteResult> written;
    {
        PrinterLineHold line(m_gate->printerLines(), *endpoint);
        written = co_await m_printer.writeRaw(job.bytesB64, job.copies, endpoint->host, endpoint->port);
    }
    QString line = QStringLiteral("job %1 resultado físico: %2").arg(job.id, jobResultStatusName(written->outcome));
    if (written->detail) line += QStringLiteral(" (%1)").arg(*written->detail);
    m_logger.info(kTag, line);
    checkpoint(JobCheckpoint::written, job.id);

    co_await finishAndReport(started.withResult(written->errorCode, written->detail, newEventId(QStringLiteral("evt")),
                                                written->outcome));
}

QCoro::Task<void> JobRunner::reportWithoutStart(HardwareJob job) {
    std::optional<ErrorInfo> failure;
    try {
        co_await m_repository->reportJobResult(job.id, job.claimToken, QStringLiteral("PRINTER_NOT_LINKED"),
                                               kNotLinkedMessage, newEventId(QStringLiteral("evt")),
                                               JobResultStatus::failed);
    } catch (const ApiException&) {
        failure = ErrorInfo::from(std::current_exception());
    }
    if (failure) co_await m_logger.error(kTag, QStringLiteral("no se pudo informar fallo previo a start"), *failure);
    co_await m_store.clear();
}

QCoro::Task<void> JobRunner::finishAndReport(PendingJobRecord record) {
    const JobResultStatus outcome = record.outcome.value_or(JobResultStatus::uncertain);
    std::optional<ApiException> failure;
    try {
        co_await m_repository->reportJobResult(record.job.id, record.job.claimToken, record.errorCode,
                                               record.errorMessage, record.eventId.value_or(QString()), outcome);
    } catch (const ApiException& e) {
        failure = e;
    }
    if (!failure) {
        JobActivityUpdate accepted = JobActivityUpdate::resultAccepted(record.job, outcome, record.errorCode);
        emitActivity(std::move(accepted));
        co_await m_store.clear();
        co_return;
    }
    if (!abandonsResult(*failure)) {
        m_logger.warn(kTag, QStringLiteral("no se pudo confirmar el resultado a Laravel, se reintentará: ") +
                                failure->textForm());
        co_await m_store.save(record);  // same event id on every attempt
        checkpoint(JobCheckpoint::retrySaved, record.job.id);
        co_return;
    }
    co_await m_logger.error(
        kTag,
        QStringLiteral("Laravel rechazó el resultado de forma permanente (%1); se abandona localmente. El trabajo %2 "
                       "queda huérfano y necesita resolución manual desde el TPV.")
            .arg(failure->code().value_or(QStringLiteral("null")), record.job.id),
        ErrorInfo::from(std::make_exception_ptr(*failure)));
    co_await m_store.clear();
}

QCoro::Task<void> JobRunner::settleStarted(PendingJobRecord record) {
    // Never written again: the printer may already have printed it.
    co_await finishAndReport(
        record.withResult(std::nullopt, kRecoveredMessage, newEventId(QStringLiteral("recover")),
                          JobResultStatus::uncertain));
}

QCoro::Task<void> JobRunner::settleReserved(PendingJobRecord record) {
    // The start may have reached the server, but no byte went out: bytes are
    // written only once `started` is on disk.
    co_await finishAndReport(record.withResult(std::nullopt, kNotStartedMessage, newEventId(QStringLiteral("recover")),
                                               JobResultStatus::failed));
}

QCoro::Task<std::optional<PendingJobRecord>> JobRunner::readRecord() {
    std::optional<ErrorInfo> damage;
    try {
        co_return co_await m_store.read();
    } catch (const SchemaError&) {
        damage = ErrorInfo::from(std::current_exception());
    }
    co_await settleDamaged(*damage);
    // Settling may have left a readable record to retry its report.
    co_return co_await m_store.read();
}

QCoro::Task<void> JobRunner::settleDamaged(ErrorInfo damage) {
    const JobQueueStore::SetAside aside = m_store.setAside();
    // Built before the await: GCC 12 mishandles temporaries of a conditional
    // expression inside a co_await.
    const QString where =
        aside.path.isEmpty() ? QStringLiteral("borrado") : QStringLiteral("apartado en ") + aside.path;
    const QString message = QStringLiteral("registro de trabajo pendiente dañado; %1").arg(where);
    co_await m_logger.error(kTag, message, damage);
    // What can still be read of it names the job, which may have printed:
    // the server is told "uncertain", never asked to print it again.
    Json saved;
    try {
        saved = json::parse(aside.text);
    } catch (const FormatError&) {
        co_return;
    }
    const Json* job = saved.is_object() && saved.contains("job") ? &saved["job"] : nullptr;
    if (job == nullptr || !job->is_object()) co_return;
    std::optional<QString> id;
    std::optional<QString> claimToken;
    try {
        id = json::optionalString(*job, "id");
        claimToken = json::optionalString(*job, "claim_token");
    } catch (const SchemaError&) {
        co_return;
    }
    if (!id || !claimToken) co_return;
    const QString eventId = newEventId(QStringLiteral("recover"));
    std::optional<HardwareJob> whole;
    try {
        whole = HardwareJob::fromJson(*job);
    } catch (const VireoError&) {
    }
    if (whole) {
        // A whole job gets a proper record, reported with the usual retries.
        const PendingJobRecord record = PendingJobRecord{*whole, PendingJobStage::started}.withResult(
            std::nullopt, kDamagedRecordMessage, eventId, JobResultStatus::uncertain);
        co_await m_store.save(record);
        co_await finishAndReport(record);
        co_return;
    }
    std::optional<ErrorInfo> failure;
    try {
        co_await m_repository->reportJobResult(*id, *claimToken, std::nullopt, kDamagedRecordMessage, eventId,
                                               JobResultStatus::uncertain);
    } catch (const ApiException&) {
        failure = ErrorInfo::from(std::current_exception());
    }
    if (failure) {
        co_await m_logger.error(kTag, QStringLiteral("no se pudo informar el job %1 del registro dañado").arg(*id),
                                *failure);
    }
}

QCoro::Task<void> JobRunner::recoverOnStartup() {
    const auto self = shared_from_this();
    GateHold hold(*m_gate);
    // A cycle of an earlier runner still owns the record: it settles it itself.
    if (!hold.held()) co_return;
    const std::optional<PendingJobRecord> record = co_await readRecord();
    if (!record) co_return;
    m_logger.info(kTag, QStringLiteral("recuperando trabajo pendiente tras reinicio: job %1, etapa %2")
                            .arg(record->job.id, pendingJobStageName(record->stage)));
    switch (record->stage) {
        case PendingJobStage::reserved: co_await settleReserved(*record); break;
        case PendingJobStage::started: co_await settleStarted(*record); break;
        case PendingJobStage::resultKnown: co_await finishAndReport(*record); break;
    }
}

}  // namespace vireo
