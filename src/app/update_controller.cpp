#include "app/update_controller.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

#include <exception>
#include <functional>

#include "core/services/app_logger.h"
#include "core/services/job_runner.h"
#include "core/utils/error_info.h"
#include "core/utils/finish_for.h"

namespace vireo {
namespace {

const QString kTag = QStringLiteral("UpdateController");

// The checker is given to each question (shared): its answer comes even if
// the controller goes first.
QCoro::Task<std::optional<UpdateInfo>> foundBy(std::shared_ptr<const UpdateChecker> checker) {
    QCoro::Task<std::optional<UpdateInfo>> asking = checker->checkForUpdate();
    co_return co_await std::move(asking);
}

// What the automatic check found, or why it failed.
struct Finding {
    std::optional<UpdateInfo> found;
    std::exception_ptr failure;
};

QCoro::Task<Finding> findingOf(std::shared_ptr<const UpdateChecker> checker) {
    Finding finding;
    try {
        QCoro::Task<std::optional<UpdateInfo>> asking = checker->checkForUpdate();
        finding.found = co_await std::move(asking);
    } catch (...) {
        finding.failure = std::current_exception();
    }
    co_return finding;
}

// What an installation needs from its start to its end, given to it rather
// than read from the controller: the download, the wait for the job cycle
// and the installer's start may outlive the controller, and a failure must
// still let printing go on.
struct InstallRun {
    std::shared_ptr<const UpdateChecker> checker;
    std::shared_ptr<JobCycleGate> jobCycles;
    UpdateRecordStore* record;
    AppLogger& logger;
    QString runningVersion;
    UpdateInfo info;
    bool closedJobCycles;  // only the installation that closed them reopens them
};

QCoro::Task<void> closeJobCycles(std::shared_ptr<InstallRun> run) {
    if (!run->jobCycles) co_return;
    run->closedJobCycles = true;
    if (run->jobCycles->busy()) {
        run->logger.info(kTag, QStringLiteral("esperando a que termine el trabajo en curso para instalar v") +
                                   run->info.version);
    }
    co_await run->jobCycles->closeForShutdown();
}

void recordStart(const InstallRun& run) {
    if (run.record == nullptr) return;
    try {
        run.record->recordStart({run.runningVersion, run.info.version, QDateTime::currentDateTimeUtc()});
    } catch (...) {
        // The update goes ahead; only its report at the next start is lost.
        run.logger.warn(kTag, QStringLiteral("no se pudo anotar el inicio de la actualización a v") +
                                  run.info.version + QStringLiteral(": ") +
                                  ErrorInfo::from(std::current_exception()).text);
    }
}

void forgetStart(const InstallRun& run) {
    if (run.record == nullptr) return;
    try {
        run.record->forget();
    } catch (...) {
        run.logger.warn(kTag, QStringLiteral("no se pudo borrar la anotación de la actualización: ") +
                                  ErrorInfo::from(std::current_exception()).text);
    }
}

// The installer ends the agent: it waits for the ticket being printed.
QCoro::Task<void> prepareStart(std::shared_ptr<InstallRun> run) {
    QCoro::Task<void> closing = closeJobCycles(run);
    co_await std::move(closing);
    // Recorded last, once the job cycle is over: a record means an
    // installer was about to start.
    recordStart(*run);
}

// Downloads, verifies and starts the installer; what went wrong, when it did
// (logged here: the log keeps it whatever became of the controller).
QCoro::Task<std::optional<UpdateInstallError>> installed(std::shared_ptr<InstallRun> run,
                                                         std::function<void(double)> onProgress) {
    const UpdateChecker::BeforeStart beforeStart = [run] { return prepareStart(run); };
    const QString version = run->info.version;
    std::optional<UpdateInstallError> failure;
    try {
        QCoro::Task<void> installing = run->checker->downloadAndInstall(run->info, onProgress, beforeStart);
        co_await std::move(installing);
    } catch (const UpdateVerificationException&) {
        run->logger.warn(kTag, QStringLiteral("verificación sha256 falló para v") + version +
                                   QStringLiteral(" — descarga descartada"));
        failure = UpdateInstallError::verification;
    } catch (const UpdateInstallBlocked& error) {
        run->logger.warn(kTag, QStringLiteral("instalación de v") + version + QStringLiteral(" bloqueada: ") +
                                   error.message());
        failure = UpdateInstallError::installBlocked;
    } catch (...) {
        const ErrorInfo error = ErrorInfo::from(std::current_exception());
        run->logger.warn(kTag, QStringLiteral("fallo al instalar actualización v") + version + QStringLiteral(": ") +
                                   error.text);
        failure = UpdateInstallError::other;
    }
    if (failure) forgetStart(*run);
    // The agent goes on: so does printing.
    if (failure && run->closedJobCycles) {
        run->jobCycles->reopen();
        run->closedJobCycles = false;
    }
    co_return failure;
}

}  // namespace

QString updateOutcomeTitle(const UpdateOutcome& outcome) {
    return outcome.completed ? UpdateController::tr("Vireo se ha actualizado")
                             : UpdateController::tr("La actualización no se completó");
}

QString updateOutcomeText(const UpdateOutcome& outcome) {
    if (outcome.completed) {
        return UpdateController::tr("Actualizado a la versión %1.").arg(outcome.runningVersion);
    }
    return UpdateController::tr("La actualización a la versión %1 no se completó; sigue en marcha la versión %2.")
        .arg(outcome.attempt.toVersion, outcome.runningVersion);
}

UpdateController::UpdateController(std::unique_ptr<UpdateChecker> checker, AppLogger& logger,
                                   std::shared_ptr<JobCycleGate> jobCycles, UpdateRecordStore* record,
                                   QObject* parent)
    : QObject(parent),
      m_checker(std::move(checker)),
      m_logger(logger),
      m_jobCycles(std::move(jobCycles)),
      m_record(record),
      m_runningVersion(QCoreApplication::applicationVersion()) {}

UpdateController::~UpdateController() = default;

QCoro::Task<void> UpdateController::check() {
    return finishFor(this, findingOf(m_checker), [this](const Finding& finding) {
        if (finding.failure) {
            const ErrorInfo error = ErrorInfo::from(finding.failure);
            m_logger.warn(kTag, QStringLiteral("chequeo de actualización (automático) falló: ") + error.text);
            return;
        }
        if (!finding.found) return;
        m_logger.info(kTag, QStringLiteral("actualización disponible: v") + finding.found->version);
        setAvailable(*finding.found);
    });
}

QCoro::Task<std::optional<UpdateInfo>> UpdateController::checkManually() {
    return finishWith(
        this, foundBy(m_checker),
        [this](const std::optional<UpdateInfo>& found) {
            if (found) setAvailable(*found);
            return found;
        },
        std::optional<UpdateInfo>());
}

QCoro::Task<void> UpdateController::installNow() {
    if (!m_state.available) return nothingToWaitFor();
    auto run = std::make_shared<InstallRun>(
        InstallRun{m_checker, m_jobCycles, m_record, m_logger, m_runningVersion, *m_state.available, false});
    beginInstall();
    // The download may outlive this controller: its progress is shown only
    // while there is a controller to show it.
    const QPointer<UpdateController> shown(this);
    std::function<void(double)> onProgress = [shown](double fraction) {
        if (shown) shown->setProgress(fraction);
    };
    return finishFor(this, installed(std::move(run), std::move(onProgress)),
                     [this](std::optional<UpdateInstallError> failure) { endInstall(failure); });
}

void UpdateController::reviewLastUpdate(const QString& runningVersion) {
    m_runningVersion = runningVersion;
    if (m_record == nullptr) return;
    std::optional<UpdateOutcome> outcome;
    try {
        outcome = m_record->take(runningVersion);
    } catch (...) {
        m_logger.warn(kTag, QStringLiteral("no se pudo leer la anotación de la última actualización: ") +
                                ErrorInfo::from(std::current_exception()).text);
        return;
    }
    if (!outcome) return;
    const QString started = outcome->attempt.startedAt.toLocalTime().toString(Qt::ISODate);
    if (outcome->completed) {
        m_logger.info(kTag, QStringLiteral("actualizado a v%1 (desde v%2, instalador iniciado %3)")
                                .arg(runningVersion, outcome->attempt.fromVersion, started));
    } else {
        m_logger.warn(kTag, QStringLiteral("la actualización a v%1 iniciada %2 no se completó; sigue v%3")
                                .arg(outcome->attempt.toVersion, started, runningVersion));
    }
    m_state.lastUpdate = outcome;
    Q_EMIT stateChanged();
}

void UpdateController::setAvailable(const UpdateInfo& info) {
    m_state.available = info;
    Q_EMIT stateChanged();
}

void UpdateController::setProgress(double fraction) {
    m_state.progress = fraction;
    Q_EMIT stateChanged();
}

void UpdateController::beginInstall() {
    m_state.downloading = true;
    m_state.progress = 0.0;
    // A new attempt drops the previous attempt's error before listeners are told.
    m_state.installError.reset();
    Q_EMIT stateChanged();
}

void UpdateController::endInstall(std::optional<UpdateInstallError> error) {
    m_state.downloading = false;
    // Without an error this clears the field; the available update is kept either way, so a failed
    // one can be tried again.
    m_state.installError = error;
    Q_EMIT stateChanged();
}

}  // namespace vireo
