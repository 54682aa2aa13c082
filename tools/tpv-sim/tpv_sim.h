#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tpvsim {

using Json = nlohmann::ordered_json;

// How an endpoint misbehaves, for the next `times` requests (-1: until cleared).
struct Fault {
    enum class Kind { error, delay, drop, notJson };
    Kind kind = Kind::error;
    int status = 500;
    std::string code = "SIM_FAULT";
    std::string message = "Fallo simulado.";
    bool retryable = true;
    int delayMs = 0;  // for delay: then the request is served normally
    int times = -1;
};

// A stand-in for the POS server's hardware API: a real HTTP server on a
// loopback address (port 8443 like the real one) serving one centre, plus an
// admin interface on its own port for tests and demos. Tests may also drive
// it directly through the methods below; every method is thread-safe.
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
    struct Job {
        std::string id;
        int printerId;
        std::string action;
        int copies;
        std::string bytesB64;
        std::string state = "queued";  // queued, claimed, started, finished
        std::string claimToken;
        std::chrono::system_clock::time_point claimExpires;
        std::string resultEventId;
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&, const Json* agent)>;

    void routes();
    void adminRoutes();
    void serve(const std::string& method, const std::string& pattern, const std::string& endpoint,
               bool needsAgent, Handler handler);
    std::optional<Fault> takeFault(const std::string& endpoint);
    const Json* agentFor(const httplib::Request& req) const;
    bool checkIfMatch(const httplib::Request& req, httplib::Response& res);
    Json configFor(const Json& agent) const;
    int bump();
    Job* findJob(const std::string& id);
    std::string enqueueLocked(int printerId, const std::string& bytes, int copies, const std::string& action);
    Json renderPreview(const Json& snapshot, const Json* printer) const;

    mutable std::mutex m_mutex;
    Json m_fixture;
    std::map<std::string, std::chrono::system_clock::time_point> m_pairingCodes;
    std::vector<Job> m_jobs;
    Json m_starts = Json::array();
    Json m_results = Json::array();
    Json m_timeline = Json::array();
    std::string m_lastHandedOut;  // the job the poll being answered hands out
    std::map<std::string, Fault> m_faults;
    std::chrono::milliseconds m_claimTtl{120000};
    bool m_agentVersionOk = true;
    int m_nextJob = 1;
    int m_nextAgent = 100;
    int m_requests = 0;
    Json m_lastHeaders = Json::object();
    std::string m_host;
    std::unique_ptr<httplib::Server> m_server;
    std::unique_ptr<httplib::Server> m_admin;
    std::thread m_thread;
    std::thread m_adminThread;
};

}  // namespace tpvsim
