#pragma once

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

#include "core/services/update_checker.h"
#include "core/storage/update_record_store.h"

namespace vireo {

class AppLogger;
class JobCycleGate;

enum class UpdateInstallError { verification, installBlocked, other };

// What the window knows of updates in this run; never stored.
struct UpdateState {
    std::optional<UpdateInfo> available;  // the newer version the last successful finding named
    bool downloading = false;
    double progress = 0.0;  // readers clamp it to 0..1 all the same
    std::optional<UpdateInstallError> installError;
    // What became of the update the previous run started, when there was one.
    std::optional<UpdateOutcome> lastUpdate;
};

// What the operator is told of the last update, in the interface language.
QString updateOutcomeTitle(const UpdateOutcome& outcome);
QString updateOutcomeText(const UpdateOutcome& outcome);

// Holds the update state of the application and runs the checks and the
// installation. One per application.
class UpdateController final : public QObject {
    Q_OBJECT

public:
    // With `jobCycles`, the installer starts only once no job cycle runs, and
    // none starts after it; without it (tests of the dialog) it starts at once.
    // With `record`, an installer about to start is recorded there, for the
    // next start to say what became of it.
    UpdateController(std::unique_ptr<UpdateChecker> checker, AppLogger& logger,
                     std::shared_ptr<JobCycleGate> jobCycles = nullptr, UpdateRecordStore* record = nullptr,
                     QObject* parent = nullptr);
    ~UpdateController() override;

    const UpdateState& state() const { return m_state; }

    // The automatic check: logs what it finds or why it failed; never throws.
    QCoro::Task<void> check();
    // The operator's check: a finding is kept as for the automatic one;
    // failures reach the caller unlogged. Once this controller has gone the
    // answer is none.
    QCoro::Task<std::optional<UpdateInfo>> checkManually();
    // Downloads the available update and, once the job cycle in flight has
    // ended, starts it; on success the application ends. A failure is kept in
    // installError, the update stays available and job cycles run again
    // (the failure is logged and the job cycles reopened even if this
    // controller has gone meanwhile).
    QCoro::Task<void> installNow();
    // At start: reads and forgets the record of the update the previous run
    // started, logs what became of it ("updated to X", "did not complete")
    // and keeps it in lastUpdate. Never throws.
    void reviewLastUpdate(const QString& runningVersion);

Q_SIGNALS:
    void stateChanged();

private:
    void setAvailable(const UpdateInfo& info);
    void setProgress(double fraction);
    void beginInstall();
    void endInstall(std::optional<UpdateInstallError> error);

    // Shared with the questions and the installation under way, which may
    // outlive this controller.
    std::shared_ptr<const UpdateChecker> m_checker;
    AppLogger& m_logger;
    std::shared_ptr<JobCycleGate> m_jobCycles;
    UpdateRecordStore* m_record;
    QString m_runningVersion;
    UpdateState m_state;
};

}  // namespace vireo
