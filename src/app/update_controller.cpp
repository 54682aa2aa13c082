#include "app/update_controller.h"

#include <QCoreApplication>
#include <QDateTime>

#include "core/services/app_logger.h"
#include "core/services/job_runner.h"
#include "core/utils/error_info.h"

namespace vireo {
namespace {

const QString kTag = QStringLiteral("UpdateController");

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
    std::optional<UpdateInfo> found;
    try {
        found = co_await m_checker->checkForUpdate();
    } catch (...) {
        const ErrorInfo error = ErrorInfo::from(std::current_exception());
        m_logger.warn(kTag, QStringLiteral("chequeo de actualización (automático) falló: ") + error.text);
        co_return;
    }
    if (!found) co_return;
    m_logger.info(kTag, QStringLiteral("actualización disponible: v") + found->version);
    setAvailable(*found);
}

QCoro::Task<std::optional<UpdateInfo>> UpdateController::checkManually() {
    std::optional<UpdateInfo> found = co_await m_checker->checkForUpdate();
    if (found) setAvailable(*found);
    co_return found;
}

QCoro::Task<void> UpdateController::installNow() {
    if (!m_state.available) co_return;
    const UpdateInfo info = *m_state.available;
    beginInstall();
    const std::function<void(double)> onProgress = [this](double fraction) { setProgress(fraction); };
    // The installer ends the agent: it waits for the ticket being printed.
    const UpdateChecker::BeforeStart beforeStart = [this, version = info.version] { return prepareStart(version); };
    std::optional<UpdateInstallError> failure;
    try {
        co_await m_checker->downloadAndInstall(info, onProgress, beforeStart);
    } catch (const UpdateVerificationException&) {
        m_logger.warn(kTag, QStringLiteral("verificación sha256 falló para v") + info.version +
                                QStringLiteral(" — descarga descartada"));
        failure = UpdateInstallError::verification;
    } catch (const UpdateInstallBlocked& error) {
        m_logger.warn(kTag, QStringLiteral("instalación de v") + info.version +
                                QStringLiteral(" bloqueada: ") + error.message());
        failure = UpdateInstallError::installBlocked;
    } catch (...) {
        const ErrorInfo error = ErrorInfo::from(std::current_exception());
        m_logger.warn(kTag, QStringLiteral("fallo al instalar actualización v") + info.version +
                                QStringLiteral(": ") + error.text);
        failure = UpdateInstallError::other;
    }
    if (failure) forgetStart();
    // The agent goes on: so does printing.
    if (failure && m_closedJobCycles) {
        m_jobCycles->reopen();
        m_closedJobCycles = false;
    }
    endInstall(failure);
}

QCoro::Task<void> UpdateController::prepareStart(QString version) {
    co_await closeJobCycles(version);
    // Recorded last, once the job cycle is over: a record means an
    // installer was about to start.
    recordStart(version);
}

QCoro::Task<void> UpdateController::closeJobCycles(QString version) {
    if (!m_jobCycles) co_return;
    m_closedJobCycles = true;
    if (m_jobCycles->busy()) {
        m_logger.info(kTag, QStringLiteral("esperando a que termine el trabajo en curso para instalar v") + version);
    }
    co_await m_jobCycles->closeForShutdown();
}

void UpdateController::recordStart(const QString& version) {
    if (m_record == nullptr) return;
    try {
        m_record->recordStart({m_runningVersion, version, QDateTime::currentDateTimeUtc()});
    } catch (...) {
        // The update goes ahead; only its report at the next start is lost.
        m_logger.warn(kTag, QStringLiteral("no se pudo anotar el inicio de la actualización a v") + version +
                                QStringLiteral(": ") + ErrorInfo::from(std::current_exception()).text);
    }
}

void UpdateController::forgetStart() {
    if (m_record == nullptr) return;
    try {
        m_record->forget();
    } catch (...) {
        m_logger.warn(kTag, QStringLiteral("no se pudo borrar la anotación de la actualización: ") +
                                ErrorInfo::from(std::current_exception()).text);
    }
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
    m_state.installError.reset();
    Q_EMIT stateChanged();
}

void UpdateController::endInstall(std::optional<UpdateInstallError> error) {
    m_state.downloading = false;
    m_state.installError = error;
    Q_EMIT stateChanged();
}

}  // namespace vireo
