/*
 * Keeps one fault per endpoint name and puts a wrapper around route handlers that looks the fault
 * up on each request. Tests change the map through set and clear while requests read it through
 * take, all under one mutex. The wrappers hold a pointer to the injector, so it has to outlive the
 * server they are installed on.
 */
#include "fault_injector.h"

#include <httplib.h>

#include <chrono>
#include <thread>
#include <utility>

#include "http_io.h"

namespace tpvsim {

void FaultInjector::set(const std::string& endpoint, Fault fault) {
    std::lock_guard lock(m_mutex);
    m_faults[endpoint] = std::move(fault);
}

void FaultInjector::clear() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

// Only a positive count goes down. With `times` at 2, the first request leaves 1, the second
// reaches 0 and removes the entry, and the third finds no fault. The caller gets a copy, since the
// entry may be gone by then.
std::optional<Fault> FaultInjector::take(const std::string& endpoint) {
    std::lock_guard lock(m_mutex);
    const auto it = m_faults.find(endpoint);
    if (it == m_faults.end()) return std::nullopt;
    Fault fault = it->second;
    if (it->second.times > 0 && --it->second.times == 0) m_faults.erase(it);
    return fault;
}

FaultInjector::Handler FaultInjector::wrap(const std::string& endpoint, Handler handler, Refused refused) {
    return [this, endpoint, handler = std::move(handler), refused = std::move(refused)](const httplib::Request& req,
                                                                                        httplib::Response& res) {
        const std::optional<Fault> fault = take(endpoint);
        if (!fault) return handler(req, res);
        if (fault->kind == Fault::Kind::delay) {
            // The lock was released inside take, so a long delay does not hold up other requests.
            std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
            return handler(req, res);
        }
        // Delays have returned by now, so this reports only requests whose handler will not run.
        // The callback is optional, and calling an empty one would throw.
        if (refused) refused(req);
        switch (fault->kind) {
            case Fault::Kind::error:
                // The envelope even when the status given is not an error one.
                http::sendJson(res, fault->status,
                               Json{{"message", fault->message}, {"code", fault->code},
                                    {"retryable", fault->retryable}, {"request_id", http::requestIdOf(req)}});
                return;
            case Fault::Kind::notJson:
                res.status = fault->status;
                res.set_content("<html><body>Bad Gateway</body></html>", "text/html");
                return;
            case Fault::Kind::drop:
                // Headers go out, then the connection is cut before the body.
                res.set_content_provider(64, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
                return;
            case Fault::Kind::delay:
                return;  // served above
        }
    };
}

}  // namespace tpvsim
