#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "job_queue.h"
#include "sim_config.h"
#include "sim_json.h"
#include "sim_reply.h"
#include "sim_time.h"

namespace tpvsim {

// Everything the POS server double knows: agents, pairing codes, jobs and the
// configuration with its generation. Each API operation is a method that
// takes the request's parsed parts and answers a status and a body, so the
// server's rules can be driven without HTTP. Every method is thread-safe.
//
// `token` is the agent's bearer token; operations that need an agent answer
// 401 when it names none, before anything else is looked at. Configuration
// writes then check "If-Match" against the generation (412), then the body (422).
class SimState final {
public:
    // See TpvSim for the fixture's shape.
    explicit SimState(Json fixture, SimClock now = std::chrono::system_clock::now);

    SimState(const SimState&) = delete;
    SimState& operator=(const SimState&) = delete;

    // Agents and pairing.
    void addAgent(int id, const std::string& name, const std::string& token);
    void revokeToken(const std::string& token);
    std::string createPairingCode(int ttlSeconds);
    int agentCount() const;

    // Jobs.
    std::string enqueueJob(int printerId, const std::string& bytesB64, int copies, const std::string& action);
    Json jobs() const;
    Json starts() const;
    Json results() const;
    void setClaimTtl(std::chrono::milliseconds ttl);
    void setAgentVersionOk(bool ok);

    // Configuration.
    int changeConfig(const Json& sections);
    int generation() const;
    Json config() const;

    // The API. `origin` is the address the agent paired with, echoed back.
    SimReply pair(const Json& body, const std::string& origin);
    SimReply unpair(const std::string& token);
    SimReply agentConfig(const std::string& token);

    struct PollReply {
        SimReply reply;
        std::string jobId;  // the job handed out, if any
    };
    PollReply poll(const std::string& token, const Json& body);
    SimReply start(const std::string& token, const std::string& jobId, const std::string& claimToken);
    SimReply result(const std::string& token, const std::string& jobId, const std::string& claimToken,
                    const Json& body);

    SimReply createPrinter(const std::string& token, const std::string& ifMatch, const Json& body);
    SimReply updatePrinter(const std::string& token, const std::string& ifMatch, int printerId, const Json& body);
    SimReply deletePrinter(const std::string& token, const std::string& ifMatch, int printerId);
    SimReply testPrinter(const std::string& token, int printerId, const Json& body);
    SimReply updateSettings(const std::string& token, const std::string& ifMatch, const Json& body);
    SimReply createTemplate(const std::string& token, const std::string& ifMatch, const Json& body);
    SimReply updateTemplate(const std::string& token, const std::string& ifMatch, int templateId, const Json& body);
    SimReply previewTemplate(const std::string& token, int templateId, const Json& body);

    // A start or result that an injected fault answered: received all the same.
    void recordRefusedStart(const std::string& jobId, const std::string& claimToken);
    void recordRefusedResult(const std::string& jobId, const std::string& claimToken, const Json& body);

private:
    struct Agent {
        int id;
        std::string name;
        std::string token;
    };

    const Agent* agentFor(const std::string& token) const;
    // Authenticates, checks the generation and the body's `problem`, then
    // applies `change` under the lock.
    SimReply configWrite(const std::string& token, const std::string& ifMatch, const std::string& problem,
                         const std::function<SimReply(const Agent&)>& change);

    mutable std::mutex m_mutex;
    SimClock m_now;
    std::vector<Agent> m_agents;
    std::map<std::string, std::chrono::system_clock::time_point> m_pairingCodes;
    SimConfig m_config;
    JobQueue m_jobs;
    bool m_agentVersionOk = true;
    int m_nextAgent = 100;
};

}  // namespace tpvsim
