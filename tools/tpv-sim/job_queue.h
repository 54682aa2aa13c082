#pragma once

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "sim_job.h"
#include "sim_reply.h"

namespace tpvsim {

// The server's print jobs and their life: handed out in order by the poll,
// started and finished under the claim the poll gave, every start and result
// kept as it arrived. Not thread-safe: SimState serialises the calls.
class JobQueue final {
public:
    using Clock = std::chrono::system_clock;

    void setClaimTtl(std::chrono::milliseconds ttl);
    std::string enqueue(int printerId, std::string bytesB64, int copies, std::string action);

    // The first queued job for one of `printers`, now claimed; null when
    // there is none. A claim that ran out before its start gives its job back
    // to the queue on the way.
    const SimJob* claimNext(const std::set<int>& printers, Clock::time_point now);
    SimReply start(const std::string& jobId, const std::string& claimToken, Clock::time_point now);
    // `body` is the result as sent, checked here so that refused ones are kept too.
    SimReply result(const std::string& jobId, const std::string& claimToken, const Json& body, Clock::time_point now);

    // A start or result that a fault answered instead of the server.
    void recordRefusedStart(const std::string& jobId, const std::string& claimToken);
    void recordRefusedResult(const std::string& jobId, const std::string& claimToken, const Json& body);

    Json list() const;
    const Json& starts() const { return m_starts; }
    const Json& results() const { return m_results; }

private:
    SimJob* find(const std::string& id);
    SimReply finish(SimJob& job, const std::string& eventId, Clock::time_point now, Json& record);

    std::vector<SimJob> m_jobs;
    Json m_starts = Json::array();
    Json m_results = Json::array();
    std::chrono::milliseconds m_claimTtl{120000};
    int m_nextJob = 1;
};

}  // namespace tpvsim
