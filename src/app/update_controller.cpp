/*
 * Keeps one update state and signals every change to it, so a listener reads the state again after
 * each signal. Both checks store a finding through the same setter, and installation starts from
 * that stored finding. During an installation the checker calls back twice over: progress goes
 * into the state, and the hook before the installer's start closes the job gate. A failed
 * installation reopens that gate if it was closed, then ends with the error in the state.
 */
#include "app/update_controller.h"

#include "core/services/app_logger.h"
#include "core/services/job_runner.h"
#include "core/utils/error_info.h"

namespace vireo {
namespace {

const QString kTag = QStringLiteral("UpdateController");

}  // namespace

UpdateController::UpdateController(std::unique_ptr<UpdateChecker> checker, AppLogger& logger,
                                   std::shared_ptr<JobCycleGate> jobCycles, QObject* parent)
    : QObject(parent), m_checker(std::move(checker)), m_logger(logger), m_jobCycles(std::move(jobCycles)) {}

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
    // Finding nothing leaves the state alone, so an update found earlier stays available and no
    // signal goes out.
    if (!found) co_return;
    m_logger.info(kTag, QStringLiteral("actualización disponible: v") + found->version);
    setAvailable(*found);
}

QCoro::Task<std::optional<UpdateInfo>> UpdateController::checkManually() {
    // No catch here: an exception leaves through the task before the state is touched.
    std::optional<UpdateInfo> found = co_await m_checker->checkForUpdate();
    if (found) setAvailable(*found);
    co_return found;
}

QCoro::Task<void> UpdateController::installNow() {
    if (!m_state.available) co_return;
    // A copy, because a check finishing while the download is suspended may replace the stored
    // finding.
    const UpdateInfo info = *m_state.available;
    beginInstall();
    const std::function<void(double)> onProgress = [this](double fraction) { setProgress(fraction); };
    // The installer ends the agent: it waits for the ticket being printed.
    const UpdateChecker::BeforeStart beforeStart = [this, version = info.version] { return closeJobCycles(version); };
    std::optional<UpdateInstallError> failure;
    try {
        co_await m_checker->downloadAndInstall(info, onProgress, beforeStart);
    } catch (const UpdateVerificationException&) {
        m_logger.warn(kTag, QStringLiteral("verificación sha256 falló para v") + info.version +
                                QStringLiteral(" — descarga descartada"));
        // Each handler only records the failure, so all outcomes reach the same clean-up and
        // endInstall below.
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
    // The agent goes on: so does printing.
    if (failure && m_closedJobCycles) {
        // Only after this installation closed the gate: a download that fails before the hook runs
        // has nothing to reopen. On success the gate stays closed.
        m_jobCycles->reopen();
        m_closedJobCycles = false;
    }
    endInstall(failure);
}

QCoro::Task<void> UpdateController::closeJobCycles(QString version) {
    if (!m_jobCycles) co_return;
    // Set before the wait, so that a failure during or after it still makes installNow reopen the
    // gate.
    m_closedJobCycles = true;
    if (m_jobCycles->busy()) {
        m_logger.info(kTag, QStringLiteral("esperando a que termine el trabajo en curso para instalar v") + version);
    }
    co_await m_jobCycles->closeForShutdown();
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
