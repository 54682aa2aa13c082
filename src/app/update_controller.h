#pragma once

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

#include "core/services/update_checker.h"

namespace vireo {

class AppLogger;

enum class UpdateInstallError { verification, installBlocked, other };

// What the window knows of updates in this run; never stored.
struct UpdateState {
    std::optional<UpdateInfo> available;  // the newer version the last successful finding named
    bool downloading = false;
    double progress = 0.0;  // may pass 1 when the manifest's size is wrong; readers clamp
    std::optional<UpdateInstallError> installError;
};

// Holds the update state of the application and runs the checks and the
// installation. One per application.
class UpdateController final : public QObject {
    Q_OBJECT

public:
    UpdateController(std::unique_ptr<UpdateChecker> checker, AppLogger& logger, QObject* parent = nullptr);
    ~UpdateController() override;

    const UpdateState& state() const { return m_state; }

    // The automatic check: logs what it finds or why it failed; never throws.
    QCoro::Task<void> check();
    // The operator's check: a finding is kept as for the automatic one;
    // failures reach the caller unlogged.
    QCoro::Task<std::optional<UpdateInfo>> checkManually();
    // Downloads and starts the available update; on success the application
    // ends. A failure is kept in installError and the update stays available.
    QCoro::Task<void> installNow();

Q_SIGNALS:
    void stateChanged();

private:
    void setAvailable(const UpdateInfo& info);
    void setProgress(double fraction);
    void beginInstall();
    void endInstall(std::optional<UpdateInstallError> error);

    std::unique_ptr<UpdateChecker> m_checker;
    AppLogger& m_logger;
    UpdateState m_state;
};

}  // namespace vireo
