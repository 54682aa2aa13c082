#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "sim_json.h"

namespace httplib {
struct Request;
}

namespace tpvsim {

// What reached the API server and when, for tests and benchmarks: the number
// of requests, the last one's headers, and when job requests arrived and were
// answered. Thread-safe.
class RequestLog final {
public:
    // Microseconds of the steady clock.
    static std::int64_t nowUs();

    void noteRequest(const httplib::Request& req);
    void noteJobRequest(const std::string& endpoint, const std::string& jobId, std::int64_t arrivedUs);

    int requestCount() const;
    Json lastHeaders() const;  // names lower-cased
    Json timeline() const;     // [{"endpoint", "job_id", "arrived_us", "answered_us"}]

private:
    mutable std::mutex m_mutex;
    int m_requests = 0;
    Json m_lastHeaders = Json::object();
    Json m_timeline = Json::array();
};

}  // namespace tpvsim
