#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace tpvsim {

using Json = nlohmann::ordered_json;

// A stand-in for the POS server's hardware API: a real HTTP server on a
// loopback address, serving one centre loaded from a JSON fixture. Used by
// the integration tests (in-process) and by hand (the tpv-sim executable).
class TpvSim {
public:
    // The fixture: {"center": {...}, "agents": [{"id", "name", "token"}],
    // "config": {"printers", "templates", "print_settings", "cash_registers",
    // "min_agent_version"}, "generation": n}.
    explicit TpvSim(Json fixture);
    ~TpvSim();

    TpvSim(const TpvSim&) = delete;
    TpvSim& operator=(const TpvSim&) = delete;

    static Json loadFixture(const std::string& path);  // throws std::runtime_error

    // Binds host:port and serves on a background thread. False when the
    // address cannot be bound.
    bool start(const std::string& host, int port = 8443);
    void stop();
    bool running() const;

    // Thread-safe views and changes for tests.
    void addAgent(int id, const std::string& name, const std::string& token);
    void revokeToken(const std::string& token);
    int generation() const;
    int requestCount() const;
    Json lastRequestHeaders() const;  // of the latest request, names lower-cased

private:
    void routes();
    std::string origin() const;

    mutable std::mutex m_mutex;
    Json m_fixture;
    int m_requests = 0;
    Json m_lastHeaders = Json::object();
    std::string m_host;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
};

}  // namespace tpvsim
