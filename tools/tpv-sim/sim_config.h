#pragma once

#include <chrono>
#include <string>

#include "sim_json.h"
#include "sim_reply.h"

namespace tpvsim {

// The centre's configuration document and its generation. Every write bumps
// the generation; writes arrive here already authenticated, checked against
// the generation and validated. Not thread-safe: SimState serialises the calls.
class SimConfig final {
public:
    using Clock = std::chrono::system_clock;

    // `sections`: {"printers", "templates", "print_settings", "cash_registers",
    // "min_agent_version"}; missing lists start empty.
    SimConfig(Json center, Json sections, int generation);

    int generation() const { return m_generation; }
    const Json& sections() const { return m_sections; }
    const Json& center() const { return m_center; }
    // Whether an "If-Match" value names the current generation.
    bool etagMatches(const std::string& ifMatch) const;

    // Replaces the given sections, as another computer would; the new generation.
    int change(const Json& sections);
    // What GET /config answers an agent: the document and the printers it serves.
    Json forAgent(int agentId, const std::string& agentName) const;

    const Json* printer(int id) const;
    bool hasTemplate(int id) const;

    SimReply createPrinter(const Json& body, int servedByAgentId, Clock::time_point now);
    SimReply updatePrinter(int id, const Json& body, Clock::time_point now);
    SimReply deletePrinter(int id);
    SimReply updateSettings(const Json& body);
    SimReply createTemplate(const Json& body);
    SimReply updateTemplate(int id, const Json& body);

private:
    int bump();
    // The reply of an accepted write: {"data", "meta": {"generation", extra...}}.
    SimReply written(int status, Json data, Json meta = Json::object());

    Json m_center;
    Json m_sections;
    int m_generation;
};

}  // namespace tpvsim
