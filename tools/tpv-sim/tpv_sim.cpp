/*
 * Runs the simulator's HTTP servers and forwards the direct calls of tests to the objects behind
 * them. State, faults and log are built once in the constructor and survive a stop() and start(),
 * while servers, routes and threads are made anew for each run. start() installs the routes, binds
 * the sockets and then launches the listening threads; stop() undoes this, and both start() and
 * the destructor call it. Jobs, agents and configuration go to SimState, faults to FaultInjector,
 * and the timeline and request queries to RequestLog.
 */
#include "tpv_sim.h"

#include <httplib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "admin_routes.h"
#include "escpos.h"
#include "fault_injector.h"
#include "hardware_routes.h"
#include "request_log.h"
#include "sim_state.h"

namespace tpvsim {
namespace {

// Listens on a thread of its own; returns once the server accepts connections.
std::thread serveInBackground(httplib::Server& server) {
    // listen_after_bind() blocks until the server is stopped, hence the thread; the caller must
    // have bound the port first.
    std::thread thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return thread;
}

}  // namespace

TpvSim::TpvSim(Json fixture)
    : m_state(std::make_unique<SimState>(std::move(fixture))),
      m_faults(std::make_unique<FaultInjector>()),
      m_log(std::make_unique<RequestLog>()) {}

TpvSim::~TpvSim() { stop(); }

Json TpvSim::loadFixture(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open fixture " + path);
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str());
}

void TpvSim::setKeepAliveTimeout(int seconds) { m_keepAliveSeconds = seconds; }

bool TpvSim::start(const std::string& host, int port, int adminPort) {
    // An earlier run must be joined first, because assigning over a joinable std::thread
    // terminates the program.
    stop();
    m_host = host;
    m_server = std::make_unique<httplib::Server>();
    m_routes = std::make_unique<HardwareRoutes>(*m_state, *m_faults, *m_log, origin());
    m_routes->install(*m_server);
    m_server->set_keep_alive_timeout(m_keepAliveSeconds);
    // Answers go out at once (no Nagle delay), as from a production server.
    m_server->set_tcp_nodelay(true);
    // Binding happens here, not on the thread, so a port already in use can be reported as false.
    if (!m_server->bind_to_port(host.c_str(), port)) {
        m_server.reset();
        return false;
    }
    if (adminPort > 0) {
        m_admin = std::make_unique<httplib::Server>();
        m_adminRoutes = std::make_unique<AdminRoutes>(*this);
        m_adminRoutes->install(*m_admin);
        if (!m_admin->bind_to_port(host.c_str(), adminPort)) {
            // Neither thread has been launched yet, so dropping the two servers is enough; the API
            // thread starts only after both binds succeed.
            m_admin.reset();
            m_server.reset();
            return false;
        }
        m_adminThread = serveInBackground(*m_admin);
    }
    m_thread = serveInBackground(*m_server);
    return true;
}

void TpvSim::stop() {
    // Both servers are told to stop before either join, because a listening thread returns only
    // then. The servers are destroyed after their threads and before the routes installed on them.
    for (auto* server : {&m_server, &m_admin}) {
        if (*server) (*server)->stop();
    }
    if (m_thread.joinable()) m_thread.join();
    if (m_adminThread.joinable()) m_adminThread.join();
    m_server.reset();
    m_admin.reset();
    m_routes.reset();
    m_adminRoutes.reset();
}

// A non-null server marks a running simulator, which is why start() resets it on each failure.
bool TpvSim::running() const { return m_server != nullptr; }

std::string TpvSim::origin() const { return "http://" + m_host; }

void TpvSim::addAgent(int id, const std::string& name, const std::string& token) { m_state->addAgent(id, name, token); }

void TpvSim::revokeToken(const std::string& token) { m_state->revokeToken(token); }

std::string TpvSim::createPairingCode(int ttlSeconds) { return m_state->createPairingCode(ttlSeconds); }

int TpvSim::agentCount() const { return m_state->agentCount(); }

std::string TpvSim::enqueueJob(int printerId, const std::string& bytes, int copies, const std::string& action) {
    return m_state->enqueueJob(printerId, escpos::base64Encode(bytes), copies, action);
}

std::string TpvSim::enqueueJobB64(int printerId, const std::string& bytesB64, int copies) {
    return m_state->enqueueJob(printerId, bytesB64, copies, "print.raw");
}

Json TpvSim::jobs() const { return m_state->jobs(); }

Json TpvSim::starts() const { return m_state->starts(); }

Json TpvSim::results() const { return m_state->results(); }

void TpvSim::setClaimTtl(std::chrono::milliseconds ttl) { m_state->setClaimTtl(ttl); }

void TpvSim::setAgentVersionOk(bool ok) { m_state->setAgentVersionOk(ok); }

int TpvSim::changeConfig(const Json& sections) { return m_state->changeConfig(sections); }

int TpvSim::generation() const { return m_state->generation(); }

Json TpvSim::config() const { return m_state->config(); }

void TpvSim::setFault(const std::string& endpoint, Fault fault) { m_faults->set(endpoint, std::move(fault)); }

void TpvSim::clearFaults() { m_faults->clear(); }

Json TpvSim::timeline() const { return m_log->timeline(); }

int TpvSim::requestCount() const { return m_log->requestCount(); }

Json TpvSim::lastRequestHeaders() const { return m_log->lastHeaders(); }

}  // namespace tpvsim
