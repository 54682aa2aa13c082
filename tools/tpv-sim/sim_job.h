#pragma once

#include <chrono>
#include <string>

#include "sim_json.h"

namespace tpvsim {

// Where a job is in its life on the server. Only the poll moves a job from
// queued to claimed, and back when its claim runs out before a start.
enum class JobState { queued, claimed, started, finished };

// The word a state is shown as in the admin interface's job list.
const char* jobStateName(JobState state);

// One print job the server holds for its printers.
struct SimJob {
    using Clock = std::chrono::system_clock;

    std::string id;
    int printerId = 0;
    std::string action;
    int copies = 1;
    std::string bytesB64;
    JobState state = JobState::queued;
    std::string claimToken;
    Clock::time_point claimExpires;
    std::string resultEventId;

    // As the poll hands it out, created now.
    Json toPollJson(Clock::time_point now) const;
    // As the admin interface lists it.
    Json toListJson() const;
};

}  // namespace tpvsim
