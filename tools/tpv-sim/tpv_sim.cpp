#include "tpv_sim.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tpvsim {
namespace {

std::string requestIdOf(const httplib::Request& req) {
    const std::string given = req.get_header_value("X-Request-ID");
    return given.empty() ? "sim-request" : given;
}

void sendJson(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void sendError(httplib::Response& res, const httplib::Request& req, int status, const std::string& code,
               const std::string& message, bool retryable) {
    sendJson(res, status,
             Json{{"message", message}, {"code", code}, {"retryable", retryable}, {"request_id", requestIdOf(req)}});
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

TpvSim::TpvSim(Json fixture) : m_fixture(std::move(fixture)) {
    if (!m_fixture.contains("agents")) m_fixture["agents"] = Json::array();
    if (!m_fixture.contains("generation")) m_fixture["generation"] = 1;
}

TpvSim::~TpvSim() { stop(); }

Json TpvSim::loadFixture(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open fixture " + path);
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str());
}

bool TpvSim::start(const std::string& host, int port) {
    stop();
    m_host = host;
    m_server = std::make_unique<httplib::Server>();
    routes();
    if (!m_server->bind_to_port(host.c_str(), port)) {
        m_server.reset();
        return false;
    }
    m_thread = std::thread([server = m_server.get()] { server->listen_after_bind(); });
    while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void TpvSim::stop() {
    if (!m_server) return;
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
    m_server.reset();
}

bool TpvSim::running() const { return m_server != nullptr; }

void TpvSim::addAgent(int id, const std::string& name, const std::string& token) {
    std::lock_guard lock(m_mutex);
    m_fixture["agents"].push_back(Json{{"id", id}, {"name", name}, {"token", token}});
}

void TpvSim::revokeToken(const std::string& token) {
    std::lock_guard lock(m_mutex);
    auto& agents = m_fixture["agents"];
    for (auto it = agents.begin(); it != agents.end();) {
        it = (*it)["token"] == token ? agents.erase(it) : it + 1;
    }
}

int TpvSim::generation() const {
    std::lock_guard lock(m_mutex);
    return m_fixture["generation"].get<int>();
}

int TpvSim::requestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

Json TpvSim::lastRequestHeaders() const {
    std::lock_guard lock(m_mutex);
    return m_lastHeaders;
}

std::string TpvSim::origin() const { return "http://" + m_host; }

void TpvSim::routes() {
    auto& server = *m_server;

    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        std::lock_guard lock(m_mutex);
        ++m_requests;
        m_lastHeaders = Json::object();
        for (const auto& [name, value] : req.headers) m_lastHeaders[lower(name)] = value;
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server.Get("/api/v1/hardware/config", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const std::string auth = req.get_header_value("Authorization");
        const Json* agent = nullptr;
        for (const Json& candidate : m_fixture["agents"]) {
            if (auth == "Bearer " + candidate["token"].get<std::string>()) agent = &candidate;
        }
        if (agent == nullptr) {
            sendError(res, req, 401, "AGENT_UNAUTHENTICATED", "Agente no autenticado.", false);
            return;
        }
        const Json& config = m_fixture["config"];
        Json printerIds = Json::array();
        for (const Json& printer : config["printers"]) printerIds.push_back(printer["id"]);
        Json data = {
            {"agent", {{"id", (*agent)["id"]}, {"name", (*agent)["name"]}}},
            {"center", m_fixture["center"]},
            {"printers", config["printers"]},
            {"templates", config["templates"]},
            {"print_settings", config["print_settings"]},
            {"cash_registers", config["cash_registers"]},
            {"printer_ids", printerIds},
            {"generation", m_fixture["generation"]},
            {"min_agent_version", config.value("min_agent_version", "1.0.0")},
        };
        sendJson(res, 200, Json{{"data", data}});
    });

    server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (res.status == 404) sendError(res, req, 404, "NOT_FOUND", "Ruta no encontrada.", false);
    });
}

}  // namespace tpvsim
