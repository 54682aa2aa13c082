#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

#include "core/models/job_activity.h"
#include "core/models/pending_job_record.h"
#include "core/models/printer.h"
#include "core/network/thermal_printer_client.h"
#include "core/services/job_checkpoint.h"
#include "core/services/job_cycle_gate.h"
#include "core/services/printer_lines.h"
#include "core/utils/error_info.h"

namespace vireo {

class AppLogger;
class HardwareRepository;
class JobQueueStore;
class PollingJobNotifier;

// What the runner reads from the session at every use, so that a reloaded
// configuration is seen by the next poll.
struct JobRunnerContext {
    std::function<std::optional<qint64>()> currentGeneration;
    std::function<QList<qint64>()> printerIds;
    std::function<std::optional<PrinterEndpoint>(qint64 printerId)> endpointFor;
    std::function<void(qint64 serverGeneration)> onGenerationChanged;
};

struct JobRunnerOptions {
    // After a cycle that was handed a job and ended without an error (the
    // job printed, refused or left for a later report alike), the next
    // cycle starts at once instead of at the next tick, so that a burst of
    // tickets prints back to back; a cycle that found no job, or failed,
    // waits for the tick again. Off: one job per tick.
    bool burstDrain = true;
};

// Polls the server for the next job, claims it, writes it to the printer and
// reports what physically happened, recording every step on disk first so
// that no ticket is ever printed twice. Owned through a shared pointer: a
// cycle in progress keeps its runner alive after dispose().
class JobRunner final : public QObject, public std::enable_shared_from_this<JobRunner> {
    Q_OBJECT

public:
    static std::shared_ptr<JobRunner> create(std::shared_ptr<HardwareRepository> repository, JobQueueStore& store,
                                             std::unique_ptr<PollingJobNotifier> ticks,
                                             ThermalPrinterClient printer, JobRunnerContext context,
                                             AppLogger& logger, std::shared_ptr<JobCycleGate> gate,
                                             JobRunnerOptions options = {});
    ~JobRunner() override;

    // Settles a record left by an earlier run: reserved is reported failed
    // (bytes only ever go out after started is on disk), started is reported
    // uncertain, resultKnown is reported again; a record that cannot be read
    // is set aside and, when its job can still be named, reported uncertain.
    QCoro::Task<void> recoverOnStartup();
    void start();
    void dispose();

    // Observer of the durable steps of a job, for diagnostics and the crash tests.
    using Checkpoint = std::function<void(JobCheckpoint step, const QString& jobId)>;
    void setCheckpoint(Checkpoint checkpoint) { m_checkpoint = std::move(checkpoint); }

Q_SIGNALS:
    // Delivered on a later turn of the event loop than the step that caused it.
    void activity(const vireo::JobActivityUpdate& update);

private:
    JobRunner(std::shared_ptr<HardwareRepository> repository, JobQueueStore& store,
              std::unique_ptr<PollingJobNotifier> ticks, ThermalPrinterClient printer, JobRunnerContext context,
              AppLogger& logger, std::shared_ptr<JobCycleGate> gate, JobRunnerOptions options);

    void onTick();
    QCoro::Task<void> runCycle();
    // True when the poll handed over a job and it was processed.
    QCoro::Task<bool> cycleSteps();
    QCoro::Task<void> processJob(HardwareJob job);
    QCoro::Task<void> reportWithoutStart(HardwareJob job);
    QCoro::Task<void> finishAndReport(PendingJobRecord record);
    QCoro::Task<void> settleStarted(PendingJobRecord record);
    QCoro::Task<void> settleReserved(PendingJobRecord record);
    QCoro::Task<std::optional<PendingJobRecord>> readRecord();
    QCoro::Task<void> settleDamaged(ErrorInfo damage);
    void emitActivity(JobActivityUpdate update);
    void checkpoint(JobCheckpoint step, const QString& jobId);

    std::shared_ptr<HardwareRepository> m_repository;
    JobQueueStore& m_store;
    std::unique_ptr<PollingJobNotifier> m_ticks;
    ThermalPrinterClient m_printer;
    JobRunnerContext m_context;
    AppLogger& m_logger;
    std::shared_ptr<JobCycleGate> m_gate;
    JobRunnerOptions m_options;
    Checkpoint m_checkpoint;
    QMetaObject::Connection m_subscription;
    bool m_disposed = false;
};

inline const QString kRecoveredMessage =
    QStringLiteral("El agente se reinició tras confirmar el inicio, sin conocer el resultado físico.");
inline const QString kNotLinkedMessage = QStringLiteral("Impresora no configurada en este equipo.");
inline const QString kNotStartedMessage =
    QStringLiteral("El agente se reinició antes de confirmar el inicio; no se imprimió.");
inline const QString kDamagedRecordMessage =
    QStringLiteral("El registro local del trabajo estaba dañado; no se conoce el resultado físico.");
inline const QString kUnconfirmedStartMessage =
    QStringLiteral("El TPV no respondió al inicio del trabajo; no se imprimió.");
inline const QString kUnsavedStartMessage =
    QStringLiteral("No se pudo guardar el registro local antes de imprimir; no se imprimió.");

}  // namespace vireo

Q_DECLARE_METATYPE(vireo::JobActivityUpdate)
