/*
 * Records traffic under one mutex: the writers update the members while holding it, and the
 * readers return copies made under it, so a caller can inspect a result while requests keep
 * arriving.
 */
#include "request_log.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace tpvsim {
namespace {

std::string lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

std::int64_t RequestLog::nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RequestLog::noteRequest(const httplib::Request& req) {
    std::lock_guard lock(m_mutex);
    ++m_requests;
    // Starting from an empty object drops the previous request's headers.
    m_lastHeaders = Json::object();
    for (const auto& [name, value] : req.headers) m_lastHeaders[lower(name)] = value;
}

void RequestLog::noteJobRequest(const std::string& endpoint, const std::string& jobId, std::int64_t arrivedUs) {
    // Read before taking the lock, so that waiting for the mutex does not lengthen the measured
    // time.
    const std::int64_t answeredUs = nowUs();
    std::lock_guard lock(m_mutex);
    m_timeline.push_back(
        Json{{"endpoint", endpoint}, {"job_id", jobId}, {"arrived_us", arrivedUs}, {"answered_us", answeredUs}});
}

int RequestLog::requestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

Json RequestLog::lastHeaders() const {
    std::lock_guard lock(m_mutex);
    return m_lastHeaders;
}

Json RequestLog::timeline() const {
    std::lock_guard lock(m_mutex);
    return m_timeline;
}

}  // namespace tpvsim
