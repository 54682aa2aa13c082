/*
 * Keeps print jobs in arrival order and moves each from queued to claimed, started and finished.
 * claimNext hands out a job with a fresh token and a deadline, and start and result must then show
 * that same token. Each attempt, accepted or not, is added to a history that tests can read. The
 * current time is passed in by the caller, so deadlines depend on that value alone.
 */
#include "job_queue.h"

#include <utility>

#include "request_validation.h"
#include "sim_time.h"

namespace tpvsim {
namespace {

SimReply notFound() { return SimReply::error(404, "JOB_NOT_FOUND", "Trabajo no encontrado."); }
SimReply claimInvalid() { return SimReply::error(409, "CLAIM_INVALID", "La reserva del trabajo no es válida."); }

}  // namespace

void JobQueue::setClaimTtl(std::chrono::milliseconds ttl) { m_claimTtl = ttl; }

std::string JobQueue::enqueue(int printerId, std::string bytesB64, int copies, std::string action) {
    SimJob job;
    job.id = "job-" + std::to_string(m_nextJob++);
    job.printerId = printerId;
    job.action = std::move(action);
    job.copies = copies;
    job.bytesB64 = std::move(bytesB64);
    // May move the stored jobs, so a pointer from claimNext or find must not be kept across an
    // enqueue.
    m_jobs.push_back(std::move(job));
    return m_jobs.back().id;
}

// Jobs are scanned from the oldest, and the scan stops at the first match; expired claims further
// back wait for a later call.
const SimJob* JobQueue::claimNext(const std::set<int>& printers, Clock::time_point now) {
    for (SimJob& job : m_jobs) {
        if (job.state == JobState::claimed && job.claimExpires < now) job.state = JobState::queued;
        if (job.state != JobState::queued || printers.count(job.printerId) == 0) continue;
        job.state = JobState::claimed;
        // A new token for each claim makes the previous holder's token invalid once the job is
        // handed out again.
        job.claimToken = randomHex(16);
        job.claimExpires = now + m_claimTtl;
        return &job;
    }
    return nullptr;
}

SimReply JobQueue::start(const std::string& jobId, const std::string& claimToken, Clock::time_point now) {
    SimJob* job = find(jobId);
    Json record{{"job_id", jobId}, {"claim_token", claimToken}, {"accepted", false}};
    SimReply reply;
    if (job == nullptr) {
        // The first failing check decides the answer. An empty token is refused by itself, so a
        // request without one cannot match a job that has no token yet.
        reply = notFound();
    } else if (claimToken.empty() || claimToken != job->claimToken) {
        reply = claimInvalid();
    } else if (job->claimExpires < now) {
        reply = SimReply::error(410, "JOB_EXPIRED", "La reserva del trabajo ha caducado.");
    } else if (job->state != JobState::claimed && job->state != JobState::started) {
        reply = SimReply::error(409, "CLAIM_INVALID", "El trabajo ya no está reservado.");
    } else {
        job->state = JobState::started;
        record["accepted"] = true;
        reply = {200, Json{{"data", {{"id", job->id}, {"state", jobStateName(JobState::started)}}}}};
    }
    m_starts.push_back(std::move(record));
    return reply;
}

SimReply JobQueue::result(const std::string& jobId, const std::string& claimToken, const Json& body,
                          Clock::time_point now) {
    Json record{{"job_id", jobId}, {"claim_token", claimToken}, {"body", body}, {"accepted", false}, {"counted", false}};
    SimReply reply;
    SimJob* job = find(jobId);
    // Validation comes first because event_id is read below without further checks. A malformed
    // body therefore gets the validation error even when the job does not exist.
    if (const std::string problem = validation::result(body); !problem.empty()) {
        reply = SimReply::invalid(problem);
    } else if (job == nullptr) {
        reply = notFound();
    } else if (claimToken.empty() || claimToken != job->claimToken) {
        reply = claimInvalid();
    } else {
        reply = finish(*job, body["event_id"].get<std::string>(), now, record);
    }
    m_results.push_back(std::move(record));
    return reply;
}

// The result of a job whose claim is right; `record` says whether it counted.
SimReply JobQueue::finish(SimJob& job, const std::string& eventId, Clock::time_point now, Json& record) {
    // Checked before the deadline, so a repeated event is accepted however late it comes.
    if (job.state == JobState::finished) {
        // The same event again is a retry of what was accepted: welcome, not counted twice.
        if (eventId != job.resultEventId) {
            return SimReply::error(409, "RESULT_ALREADY_REPORTED", "El resultado de este trabajo ya se recibió.");
        }
        record["accepted"] = true;
        return {200, Json{{"data", {{"id", job.id}, {"duplicate", true}}}}};
    }
    // The claim is the lease to start; a started job's result is always welcome.
    if (job.state != JobState::started && job.claimExpires < now) {
        return SimReply::error(410, "JOB_EXPIRED", "La reserva del trabajo ha caducado.", true);
    }
    job.state = JobState::finished;
    job.resultEventId = eventId;
    record["accepted"] = true;
    record["counted"] = true;
    return {200, Json{{"data", {{"id", job.id}, {"duplicate", false}}}}};
}

// Touches only the history: the job keeps its state and claim, so the client's retry can still
// succeed.
void JobQueue::recordRefusedStart(const std::string& jobId, const std::string& claimToken) {
    m_starts.push_back(Json{{"job_id", jobId}, {"claim_token", claimToken}, {"accepted", false}, {"fault", true}});
}

void JobQueue::recordRefusedResult(const std::string& jobId, const std::string& claimToken, const Json& body) {
    m_results.push_back(Json{{"job_id", jobId}, {"claim_token", claimToken}, {"accepted", false}, {"fault", true},
                             {"body", body}, {"counted", false}});
}

Json JobQueue::list() const {
    Json list = Json::array();
    for (const SimJob& job : m_jobs) list.push_back(job.toListJson());
    return list;
}

SimJob* JobQueue::find(const std::string& id) {
    for (SimJob& job : m_jobs) {
        if (job.id == id) return &job;
    }
    return nullptr;
}

}  // namespace tpvsim
