/*
 * Turns a job into its two JSON forms: the full one for the agent that claims it, with the claim
 * and the bytes to print, and a short one for listing.
 */
#include "sim_job.h"

#include "sim_time.h"

namespace tpvsim {

const char* jobStateName(JobState state) {
    switch (state) {
        case JobState::queued: return "queued";
        case JobState::claimed: return "claimed";
        case JobState::started: return "started";
        case JobState::finished: return "finished";
    }
    return "queued";
}

// Expects the claim token and its expiry to be set already, as both are copied out.
Json SimJob::toPollJson(Clock::time_point now) const {
    return Json{{"id", id},
                {"action", action},
                {"printer_id", printerId},
                {"copies", copies},
                {"claim_token", claimToken},
                {"claim_expires_at", isoUtc(claimExpires)},
                {"payload", {{"bytes_b64", bytesB64}, {"encoding", "escpos"}}},
                {"created_at", isoUtc(now)}};
}

// The event id is an empty string while no result has set it.
Json SimJob::toListJson() const {
    return Json{{"id", id},           {"printer_id", printerId}, {"action", action},
                {"copies", copies},   {"state", jobStateName(state)}, {"event_id", resultEventId}};
}

}  // namespace tpvsim
