/*
 * Ties agents, pairing codes, jobs and configuration together behind one mutex, which each public
 * operation takes for its work on shared state. An agent's request is first matched to a known
 * token, then checked, and then passed on to m_jobs or m_config, which are only touched with the
 * lock held. Configuration writes share one path, configWrite, which fixes the order of the
 * checks. Times come from the clock given to the constructor, so whoever supplies it controls when
 * codes expire and which time the job calls see.
 */
#include "sim_state.h"

#include <algorithm>
#include <random>
#include <set>
#include <utility>

#include "escpos.h"
#include "request_validation.h"
#include "ticket_preview.h"

namespace tpvsim {
namespace {

SimReply unauthenticated() {
    return SimReply::error(401, "AGENT_UNAUTHENTICATED", "Agente no autenticado. Vuelve a vincular el equipo.");
}

}  // namespace

// The fixture must be a JSON object, because value() throws on anything else. An empty object
// gives centre 1 named "Centro", generation 1 and no agents.
SimState::SimState(Json fixture, SimClock now)
    : m_now(std::move(now)),
      m_config(fixture.contains("center") ? fixture["center"] : Json{{"id", 1}, {"name", "Centro"}},
               fixture.contains("config") ? fixture["config"] : Json::object(), fixture.value("generation", 1)) {
    for (const Json& agent : fixture.value("agents", Json::array())) {
        m_agents.push_back({agent["id"].get<int>(), agent["name"].get<std::string>(), agent["token"].get<std::string>()});
        // Agents 4 and 9 in the fixture make the next paired agent at least 10, whatever their
        // order.
        m_nextAgent = std::max(m_nextAgent, m_agents.back().id + 1);  // paired agents come after the fixture's
    }
}

void SimState::addAgent(int id, const std::string& name, const std::string& token) {
    std::lock_guard lock(m_mutex);
    m_agents.push_back({id, name, token});
}

void SimState::revokeToken(const std::string& token) {
    std::lock_guard lock(m_mutex);
    // An unknown token removes nothing and is not an error. Once removed, a token is refused by
    // agentFor on its next use.
    std::erase_if(m_agents, [&](const Agent& agent) { return agent.token == token; });
}

std::string SimState::createPairingCode(int ttlSeconds) {
    static const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";  // nothing to misread
    std::random_device device;
    std::string code;
    for (int i = 0; i < 8; ++i) {
        if (i == 4) code += '-';
        // The 32 is the length of the alphabet, so the two must change together. The dash goes in
        // before the fifth character, giving the form "ABCD-2345".
        code += alphabet[device() % 32];
    }
    std::lock_guard lock(m_mutex);
    m_pairingCodes[code] = m_now() + std::chrono::seconds(ttlSeconds);
    return code;
}

int SimState::agentCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_agents.size());
}

std::string SimState::enqueueJob(int printerId, const std::string& bytesB64, int copies, const std::string& action) {
    std::lock_guard lock(m_mutex);
    return m_jobs.enqueue(printerId, bytesB64, copies, action);
}

Json SimState::jobs() const {
    std::lock_guard lock(m_mutex);
    return m_jobs.list();
}

Json SimState::starts() const {
    std::lock_guard lock(m_mutex);
    return m_jobs.starts();
}

Json SimState::results() const {
    std::lock_guard lock(m_mutex);
    return m_jobs.results();
}

void SimState::setClaimTtl(std::chrono::milliseconds ttl) {
    std::lock_guard lock(m_mutex);
    m_jobs.setClaimTtl(ttl);
}

void SimState::setAgentVersionOk(bool ok) {
    std::lock_guard lock(m_mutex);
    // While this is false, poll hands out no jobs and tells the agent so in "agent_version_ok".
    m_agentVersionOk = ok;
}

// Needs no token or If-Match, so it can move the generation under an agent's feet. The agent sees
// the new number in its next poll, and a write based on the old one gets a 412.
int SimState::changeConfig(const Json& sections) {
    std::lock_guard lock(m_mutex);
    return m_config.change(sections);
}

int SimState::generation() const {
    std::lock_guard lock(m_mutex);
    return m_config.generation();
}

Json SimState::config() const {
    std::lock_guard lock(m_mutex);
    // The returned copy is made before the lock is released, so the caller can read it while other
    // threads write.
    return m_config.sections();
}

SimReply SimState::pair(const Json& body, const std::string& origin) {
    // Looks only at the body, so it needs no lock. A malformed request does not use up the code.
    if (const std::string problem = validation::pair(body); !problem.empty()) return SimReply::invalid(problem);
    std::lock_guard lock(m_mutex);
    const auto it = m_pairingCodes.find(body["code"].get<std::string>());
    // A code still works at the exact instant it expires. Unknown and expired codes get the same
    // answer.
    if (it == m_pairingCodes.end() || it->second < m_now()) {
        return SimReply::error(422, "PAIRING_CODE_INVALID", "El código de vinculación no es válido o ha caducado.");
    }
    m_pairingCodes.erase(it);  // single use
    // The id is taken and the counter moved on in one step under the lock, so two pairings at once
    // cannot get the same id.
    const Agent agent{m_nextAgent++, body["name"].get<std::string>(), randomHex(32)};
    m_agents.push_back(agent);
    return {201, Json{{"data",
                       {{"token", agent.token}, {"agent_id", agent.id}, {"agent_name", agent.name},
                        {"center_id", m_config.center()["id"]}, {"center_name", m_config.center()["name"]},
                        {"origin", origin}}}}};
}

SimReply SimState::unpair(const std::string& token) {
    std::lock_guard lock(m_mutex);
    // Unpairing twice with the same token therefore gives a 401 the second time.
    if (agentFor(token) == nullptr) return unauthenticated();
    std::erase_if(m_agents, [&](const Agent& agent) { return agent.token == token; });
    return {200, Json{{"data", {{"revoked", true}}}}};
}

SimReply SimState::agentConfig(const std::string& token) {
    std::lock_guard lock(m_mutex);
    const Agent* agent = agentFor(token);
    // The agent pointer leads into m_agents, which is why the lock is held until the reply is
    // built.
    if (agent == nullptr) return unauthenticated();
    return {200, Json{{"data", m_config.forAgent(agent->id, agent->name)}}};
}

// Claims at most one job for the printers the agent lists. The token is checked before the body,
// so an unknown agent gets a 401 even with a malformed request. Beside the reply goes the id of
// the claimed job, empty when there is none or on an error.
SimState::PollReply SimState::poll(const std::string& token, const Json& body) {
    std::lock_guard lock(m_mutex);
    if (agentFor(token) == nullptr) return {unauthenticated(), {}};
    if (const std::string problem = validation::poll(body); !problem.empty()) return {SimReply::invalid(problem), {}};
    std::set<int> printers;
    for (const Json& id : body["printer_ids"]) {
        // Entries that are not integers are skipped without an error, and the set drops
        // duplicates: [3, 3, "x"] asks for printer 3 only.
        if (id.is_number_integer()) printers.insert(id.get<int>());
    }
    // Read once, so that the claim and the times in the reply refer to the same instant.
    const auto now = m_now();
    // An agent too old for the server gets no work.
    const SimJob* job = m_agentVersionOk ? m_jobs.claimNext(printers, now) : nullptr;
    const Json data{{"job", job != nullptr ? job->toPollJson(now) : Json(nullptr)},
                    {"generation", m_config.generation()},
                    {"agent_version_ok", m_agentVersionOk}};
    // The job pointer comes from m_jobs, so its id is copied out while the lock is still held.
    return {{200, Json{{"data", data}}}, job != nullptr ? job->id : std::string()};
}

SimReply SimState::start(const std::string& token, const std::string& jobId, const std::string& claimToken) {
    std::lock_guard lock(m_mutex);
    if (agentFor(token) == nullptr) return unauthenticated();
    // Only the agent is checked here; whether the job exists and the claim token fits is left to
    // m_jobs. result() below divides the work in the same way.
    return m_jobs.start(jobId, claimToken, m_now());
}

SimReply SimState::result(const std::string& token, const std::string& jobId, const std::string& claimToken,
                          const Json& body) {
    std::lock_guard lock(m_mutex);
    if (agentFor(token) == nullptr) return unauthenticated();
    return m_jobs.result(jobId, claimToken, body, m_now());
}

SimReply SimState::createPrinter(const std::string& token, const std::string& ifMatch, const Json& body) {
    // The body is validated before configWrite takes the lock, but a problem is only reported
    // after the token and generation checks. The lambda may capture by reference because
    // configWrite runs it before returning, and it reads the clock under the lock.
    return configWrite(token, ifMatch, validation::printer(body),
                       [&](const Agent& agent) { return m_config.createPrinter(body, agent.id, m_now()); });
}

SimReply SimState::updatePrinter(const std::string& token, const std::string& ifMatch, int printerId,
                                 const Json& body) {
    return configWrite(token, ifMatch, validation::printer(body),
                       [&](const Agent&) { return m_config.updatePrinter(printerId, body, m_now()); });
}

SimReply SimState::deletePrinter(const std::string& token, const std::string& ifMatch, int printerId) {
    // There is no body to validate, so the problem is passed as empty.
    return configWrite(token, ifMatch, {}, [&](const Agent&) { return m_config.deletePrinter(printerId); });
}

SimReply SimState::updateSettings(const std::string& token, const std::string& ifMatch, const Json& body) {
    return configWrite(token, ifMatch, validation::settings(body),
                       [&](const Agent&) { return m_config.updateSettings(body); });
}

SimReply SimState::createTemplate(const std::string& token, const std::string& ifMatch, const Json& body) {
    return configWrite(token, ifMatch, validation::printTemplate(body),
                       [&](const Agent&) { return m_config.createTemplate(body); });
}

SimReply SimState::updateTemplate(const std::string& token, const std::string& ifMatch, int templateId,
                                  const Json& body) {
    return configWrite(token, ifMatch, validation::printTemplate(body),
                       [&](const Agent&) { return m_config.updateTemplate(templateId, body); });
}

// Queues a test page as an ordinary job, which an agent then collects through poll. It takes no
// If-Match because the configuration is only read.
SimReply SimState::testPrinter(const std::string& token, int printerId, const Json& body) {
    std::lock_guard lock(m_mutex);
    if (agentFor(token) == nullptr) return unauthenticated();
    if (const std::string problem = validation::printerTest(body); !problem.empty()) return SimReply::invalid(problem);
    const Json* printer = m_config.printer(printerId);
    if (printer == nullptr) return SimReply::error(404, "PRINTER_NOT_FOUND", "Impresora no encontrada.");
    // The page is built from the printer's stored settings and kept as base64, the form in which
    // toPollJson sends it.
    const std::string jobId = m_jobs.enqueue(printerId, escpos::base64Encode(preview::printerTestPage(*printer)),
                                             body["copies"].get<int>(), body["action"].get<std::string>());
    return {201, Json{{"data", {{"job_id", jobId}}}}};
}

// Renders the snapshot sent in the body, not the stored template, so unsaved edits can be
// previewed; the template id only has to exist. The checks run in order: token, snapshot,
// template, then printer.
SimReply SimState::previewTemplate(const std::string& token, int templateId, const Json& body) {
    std::lock_guard lock(m_mutex);
    if (agentFor(token) == nullptr) return unauthenticated();
    if (const std::string problem = validation::preview(body); !problem.empty()) return SimReply::invalid(problem);
    if (!m_config.hasTemplate(templateId)) return SimReply::error(404, "TEMPLATE_NOT_FOUND", "Plantilla no encontrada.");
    if (const std::string problem = validation::previewPrinter(body); !problem.empty()) {
        return SimReply::invalid(problem);
    }
    // Stays null when the body names no printer, and renderTemplate is then called without one. An
    // id that is given but unknown is a 404.
    const Json* printer = nullptr;
    if (body.contains("printer_id")) {
        printer = m_config.printer(body["printer_id"].get<int>());
        if (printer == nullptr) return SimReply::error(404, "PRINTER_NOT_FOUND", "Impresora no encontrada.");
    }
    return {200, Json{{"data", preview::renderTemplate(body["snapshot"], printer)}}};
}

// Takes no token and returns nothing: it only has m_jobs note the attempt. recordRefusedResult
// does the same for results.
void SimState::recordRefusedStart(const std::string& jobId, const std::string& claimToken) {
    std::lock_guard lock(m_mutex);
    m_jobs.recordRefusedStart(jobId, claimToken);
}

void SimState::recordRefusedResult(const std::string& jobId, const std::string& claimToken, const Json& body) {
    std::lock_guard lock(m_mutex);
    m_jobs.recordRefusedResult(jobId, claimToken, body);
}

// Call with the mutex held. The pointer leads into m_agents, so adding or removing an agent may
// invalidate it.
const SimState::Agent* SimState::agentFor(const std::string& token) const {
    // An empty token is refused before the search, so a request without one cannot match an agent
    // stored with an empty token.
    if (token.empty()) return nullptr;
    const auto it = std::find_if(m_agents.begin(), m_agents.end(), [&](const Agent& a) { return a.token == token; });
    return it != m_agents.end() ? &*it : nullptr;
}

// The common path of the configuration writes: 401 for an unknown token, 412 for an outdated
// generation, 422 for a bad body, and only then the change, which may still answer 404. At
// generation 7, a bad body sent with "cfg-6" gets the 412, so the client reloads first.
SimReply SimState::configWrite(const std::string& token, const std::string& ifMatch, const std::string& problem,
                               const std::function<SimReply(const Agent&)>& change) {
    std::lock_guard lock(m_mutex);
    const Agent* agent = agentFor(token);
    if (agent == nullptr) return unauthenticated();
    if (!m_config.etagMatches(ifMatch)) {
        return SimReply::error(412, "GENERATION_CONFLICT",
                               "La configuración ha cambiado en otro equipo. Recarga y vuelve a intentarlo.");
    }
    if (!problem.empty()) return SimReply::invalid(problem);
    // Runs under the same lock as the generation check, so no other write can slip in between. For
    // that reason `change` must not call SimState's locking methods.
    return change(*agent);
}

}  // namespace tpvsim
