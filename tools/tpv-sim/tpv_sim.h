#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fault.h"
#include "sim_json.h"

namespace httplib {
class Server;
}  // namespace httplib

namespace tpvsim {

class AdminRoutes;
class FaultInjector;
class HardwareRoutes;
class RequestLog;
class SimState;

// A stand-in for the POS server's hardware API: a real HTTP server on a
// loopback address (port 8443 like the real one) serving one centre, plus an
// admin interface on its own port for tests and demos. Tests may also drive
// it directly through the methods below; every method is thread-safe.
//
// The server's rules live in SimState; this class puts them on the network
// (HardwareRoutes, AdminRoutes) with faults injected around every route.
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

    // Serves the API on host:port and, when adminPort > 0, the admin
    // interface on host:adminPort. False when an address cannot be bound.
    bool start(const std::string& host, int port = 8443, int adminPort = 0);
    // How long an idle keep-alive connection stays open, in seconds; taken
    // at the next start. Short by default, because an idle connection holds
    // up stop() for that long; a production server keeps them far longer.
    void setKeepAliveTimeout(int seconds);
    void stop();
    bool running() const;
    std::string origin() const;

    // Agents and pairing.
    void addAgent(int id, const std::string& name, const std::string& token);
    void revokeToken(const std::string& token);
    std::string createPairingCode(int ttlSeconds = 600);
    int agentCount() const;

    // Jobs: the poll hands them out in order, one per poll.
    std::string enqueueJob(int printerId, const std::string& bytes, int copies = 1,
                           const std::string& action = "print.raw");
    // The payload as given, even when it is not valid Base64.
    std::string enqueueJobB64(int printerId, const std::string& bytesB64, int copies = 1);
    Json jobs() const;
    Json starts() const;   // every start received, accepted or not
    Json results() const;  // every result received; "counted" false for repeats
    void setClaimTtl(std::chrono::milliseconds ttl);
    void setAgentVersionOk(bool ok);

    // The configuration, changed "from another computer": replaces the given
    // sections ("printers", "templates", "print_settings", "cash_registers")
    // and bumps the generation.
    int changeConfig(const Json& sections);
    int generation() const;
    Json config() const;

    // Faults by endpoint: "pair", "unpair", "poll", "start", "result", "config",
    // "printers", "printer_test", "settings", "templates", "preview".
    void setFault(const std::string& endpoint, Fault fault);
    void clearFaults();

    // When each poll (that handed out a job), start and result arrived and was
    // answered, in microseconds of the steady clock: {"endpoint", "job_id",
    // "arrived_us", "answered_us"}. For benchmarks.
    Json timeline() const;

    int requestCount() const;
    Json lastRequestHeaders() const;  // names lower-cased

private:
    std::unique_ptr<SimState> m_state;
    std::unique_ptr<FaultInjector> m_faults;
    std::unique_ptr<RequestLog> m_log;
    std::string m_host;
    int m_keepAliveSeconds = 1;
    std::unique_ptr<HardwareRoutes> m_routes;
    std::unique_ptr<AdminRoutes> m_adminRoutes;
    std::unique_ptr<httplib::Server> m_server;
    std::unique_ptr<httplib::Server> m_admin;
    std::thread m_thread;
    std::thread m_adminThread;
};

}  // namespace tpvsim
