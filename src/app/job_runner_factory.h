#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/session_controller.h"

namespace vireo {

class AppLogger;
class JobCycleGate;
class JobQueueStore;
class JobRunner;

struct JobRunnerSettings {
    std::chrono::milliseconds tick{4000};
    std::chrono::milliseconds printerConnect{5000};
    std::chrono::milliseconds printerFlush{5000};
    // Jobs back to back after a cycle that was handed one (JobRunnerOptions);
    // unset: the installation's "job/burst_drain", read once when the
    // factory is made.
    std::optional<bool> burstDrain;
    // Called on each new runner before it starts (the crash tests observe it).
    std::function<void(JobRunner&)> configure;
};

// How the session starts its job runner: a fresh tick source and runner over
// the session's repository, reading the session state at every use, with its
// activity going to the session's activity feed; the recovery of an earlier
// run is settled before the first tick.
SessionRunnerFactory makeJobRunnerFactory(JobQueueStore& store, AppLogger& logger, std::shared_ptr<JobCycleGate> gate,
                                          JobRunnerSettings settings = {});

}  // namespace vireo
