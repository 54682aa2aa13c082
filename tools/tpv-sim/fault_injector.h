#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "fault.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace tpvsim {

// Makes endpoints misbehave on demand. Every route handler is wrapped once;
// the wrapper takes the endpoint's fault for this request and either answers
// in the handler's place (an error envelope, a body that is not JSON, a
// connection cut before the body) or, for a delay, waits and then lets the
// handler serve. Thread-safe.
class FaultInjector final {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // Told about a request that a fault answered instead of the handler.
    using Refused = std::function<void(const httplib::Request&)>;

    void set(const std::string& endpoint, Fault fault);
    void clear();

    Handler wrap(const std::string& endpoint, Handler handler, Refused refused = {});

private:
    // The endpoint's fault for one request; a fault with `times` left counts down.
    std::optional<Fault> take(const std::string& endpoint);

    std::mutex m_mutex;
    std::map<std::string, Fault> m_faults;
};

}  // namespace tpvsim
