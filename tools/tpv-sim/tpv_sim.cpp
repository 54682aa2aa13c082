#include "tpv_sim.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "escpos.h"

namespace tpvsim {
namespace {

using Clock = std::chrono::system_clock;

std::string requestIdOf(const httplib::Request& req) {
    const std::string given = req.get_header_value("X-Request-ID");
    return given.empty() ? "sim-request" : given;
}

void sendJson(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void sendError(httplib::Response& res, const httplib::Request& req, int status, const std::string& code,
               const std::string& message, bool retryable = false) {
    sendJson(res, status,
             Json{{"message", message}, {"code", code}, {"retryable", retryable}, {"request_id", requestIdOf(req)}});
}

void validationError(httplib::Response& res, const httplib::Request& req, const std::string& what) {
    sendError(res, req, 422, "VALIDATION_ERROR", "Datos no válidos: " + what + ".");
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Unguessable: tokens and claim tokens come from the system's random source.
std::string randomHex(size_t bytes) {
    std::random_device device;
    std::string out;
    static const char* digits = "0123456789abcdef";
    for (size_t i = 0; i < bytes; ++i) {
        const auto b = static_cast<unsigned>(device() & 0xFF);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string isoUtc(Clock::time_point at) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06lldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(micros % 1000000));
    return text;
}

Json bodyOf(const httplib::Request& req) {
    if (req.body.empty()) return Json::object();
    return Json::parse(req.body, nullptr, false);  // discarded value when not JSON
}

bool isInt(const Json& object, const char* key) { return object.contains(key) && object[key].is_number_integer(); }
bool isBool(const Json& object, const char* key) { return object.contains(key) && object[key].is_boolean(); }
bool isText(const Json& object, const char* key) { return object.contains(key) && object[key].is_string(); }
bool isOneOf(const Json& object, const char* key, std::set<std::string> values) {
    return isText(object, key) && values.count(object[key].get<std::string>()) > 0;
}

// The body of a printer write; empty when valid, else what is wrong.
std::string printerProblem(const Json& b) {
    if (!b.is_object()) return "cuerpo";
    if (!isText(b, "name") || b["name"].get<std::string>().empty()) return "name";
    if (!isOneOf(b, "function", {"caja", "cocina", "barra"})) return "function";
    if (!isText(b, "host") || b["host"].get<std::string>().empty()) return "host";
    if (!isInt(b, "port") || b["port"] < 1 || b["port"] > 65535) return "port";
    for (const char* key : {"width_mm", "columns", "default_copies"}) {
        if (!isInt(b, key) || b[key] < 1) return key;
    }
    for (const char* key : {"left_margin_dots", "right_margin_dots", "footer_blank_lines"}) {
        if (!isInt(b, key) || b[key] < 0) return key;
    }
    for (const char* key : {"drawer_enabled", "cut_enabled", "logo_enabled", "paused"}) {
        if (!isBool(b, key)) return key;
    }
    if (!isOneOf(b, "profile", {"solo_texto", "termica", "termica_logo"})) return "profile";
    return {};
}

std::string templateProblem(const Json& b) {
    if (!b.is_object()) return "cuerpo";
    if (!isText(b, "name") || b["name"].get<std::string>().empty()) return "name";
    if (!isOneOf(b, "document_type", {"ticket", "receipt"})) return "document_type";
    if (!isOneOf(b, "media", {"thermal_50", "thermal_58", "thermal_80"})) return "media";
    for (const char* key : {"header1", "header2", "footer1", "footer2"}) {
        if (b.contains(key) && !b[key].is_string() && !b[key].is_null()) return key;
    }
    if (!b.contains("copies") || !b["copies"].is_object() || !isInt(b["copies"], "ticket") ||
        !isInt(b["copies"], "receipt")) {
        return "copies";
    }
    return {};
}

std::string settingsProblem(const Json& b) {
    if (!b.is_object()) return "cuerpo";
    if (b.contains("default_printer_id") && !b["default_printer_id"].is_null() &&
        !b["default_printer_id"].is_number_integer()) {
        return "default_printer_id";
    }
    if (!isText(b, "default_channel")) return "default_channel";
    if (!isBool(b, "drawer_on_cash")) return "drawer_on_cash";
    if (!isBool(b, "drawer_on_card")) return "drawer_on_card";
    if (!isOneOf(b, "partial_receipt", {"always", "ask", "never"})) return "partial_receipt";
    if (!isText(b, "locale")) return "locale";
    if (!b.contains("register_overrides") || !b["register_overrides"].is_object()) return "register_overrides";
    for (const auto& [key, value] : b["register_overrides"].items()) {
        if (key.empty() || !std::all_of(key.begin(), key.end(), ::isdigit) || !value.is_number_integer()) {
            return "register_overrides";
        }
    }
    return {};
}

std::string escapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Number of UTF-8 characters (for column alignment).
size_t width(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string spread(const std::string& left, const std::string& right, size_t columns) {
    const size_t used = width(left) + width(right);
    return left + std::string(used < columns ? columns - used : 1, ' ') + right;
}

}  // namespace

TpvSim::TpvSim(Json fixture) : m_fixture(std::move(fixture)) {
    if (!m_fixture.contains("agents")) m_fixture["agents"] = Json::array();
    if (!m_fixture.contains("generation")) m_fixture["generation"] = 1;
    if (!m_fixture.contains("center")) m_fixture["center"] = Json{{"id", 1}, {"name", "Centro"}};
    Json& config = m_fixture["config"];
    for (const char* list : {"printers", "templates", "cash_registers"}) {
        if (!config.contains(list)) config[list] = Json::array();
    }
    if (!config.contains("print_settings")) {
        config["print_settings"] = Json{{"id", 1}, {"center_id", m_fixture["center"]["id"]}};
    }
    for (const Json& agent : m_fixture["agents"]) m_nextAgent = std::max(m_nextAgent, agent["id"].get<int>() + 1);
}

TpvSim::~TpvSim() { stop(); }

Json TpvSim::loadFixture(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open fixture " + path);
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str());
}

bool TpvSim::start(const std::string& host, int port, int adminPort) {
    stop();
    m_host = host;
    m_server = std::make_unique<httplib::Server>();
    routes();
    // Idle keep-alive connections hold up stop() for this long.
    m_server->set_keep_alive_timeout(1);
    // Answers go out at once (no Nagle delay), as from a production server.
    m_server->set_tcp_nodelay(true);
    if (!m_server->bind_to_port(host.c_str(), port)) {
        m_server.reset();
        return false;
    }
    if (adminPort > 0) {
        m_admin = std::make_unique<httplib::Server>();
        adminRoutes();
        if (!m_admin->bind_to_port(host.c_str(), adminPort)) {
            m_admin.reset();
            m_server.reset();
            return false;
        }
        m_adminThread = std::thread([server = m_admin.get()] { server->listen_after_bind(); });
        while (!m_admin->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_thread = std::thread([server = m_server.get()] { server->listen_after_bind(); });
    while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void TpvSim::stop() {
    for (auto* pair : {&m_server, &m_admin}) {
        if (*pair) (*pair)->stop();
    }
    if (m_thread.joinable()) m_thread.join();
    if (m_adminThread.joinable()) m_adminThread.join();
    m_server.reset();
    m_admin.reset();
}

bool TpvSim::running() const { return m_server != nullptr; }

std::string TpvSim::origin() const { return "http://" + m_host; }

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

int TpvSim::agentCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_fixture["agents"].size());
}

std::string TpvSim::createPairingCode(int ttlSeconds) {
    static const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";  // nothing to misread
    std::random_device device;
    std::string code;
    for (int i = 0; i < 8; ++i) {
        if (i == 4) code += '-';
        code += alphabet[device() % 32];
    }
    std::lock_guard lock(m_mutex);
    m_pairingCodes[code] = Clock::now() + std::chrono::seconds(ttlSeconds);
    return code;
}

std::string TpvSim::enqueueJob(int printerId, const std::string& bytes, int copies, const std::string& action) {
    std::lock_guard lock(m_mutex);
    return enqueueLocked(printerId, bytes, copies, action);
}

std::string TpvSim::enqueueLocked(int printerId, const std::string& bytes, int copies, const std::string& action) {
    Job job;
    job.id = "job-" + std::to_string(m_nextJob++);
    job.printerId = printerId;
    job.action = action;
    job.copies = copies;
    job.bytesB64 = escpos::base64Encode(bytes);
    m_jobs.push_back(job);
    return job.id;
}

std::string TpvSim::enqueueJobB64(int printerId, const std::string& bytesB64, int copies) {
    std::lock_guard lock(m_mutex);
    const std::string id = enqueueLocked(printerId, "", copies, "print.raw");
    m_jobs.back().bytesB64 = bytesB64;
    return id;
}

Json TpvSim::jobs() const {
    std::lock_guard lock(m_mutex);
    Json list = Json::array();
    for (const Job& job : m_jobs) {
        list.push_back({{"id", job.id}, {"printer_id", job.printerId}, {"action", job.action},
                        {"copies", job.copies}, {"state", job.state}, {"event_id", job.resultEventId}});
    }
    return list;
}

Json TpvSim::starts() const {
    std::lock_guard lock(m_mutex);
    return m_starts;
}

Json TpvSim::results() const {
    std::lock_guard lock(m_mutex);
    return m_results;
}

void TpvSim::setClaimTtl(std::chrono::milliseconds ttl) {
    std::lock_guard lock(m_mutex);
    m_claimTtl = ttl;
}

void TpvSim::setAgentVersionOk(bool ok) {
    std::lock_guard lock(m_mutex);
    m_agentVersionOk = ok;
}

int TpvSim::changeConfig(const Json& sections) {
    std::lock_guard lock(m_mutex);
    for (const char* key : {"printers", "templates", "print_settings", "cash_registers"}) {
        if (sections.contains(key)) m_fixture["config"][key] = sections[key];
    }
    return bump();
}

int TpvSim::generation() const {
    std::lock_guard lock(m_mutex);
    return m_fixture["generation"].get<int>();
}

Json TpvSim::config() const {
    std::lock_guard lock(m_mutex);
    return m_fixture["config"];
}

void TpvSim::setFault(const std::string& endpoint, Fault fault) {
    std::lock_guard lock(m_mutex);
    m_faults[endpoint] = std::move(fault);
}

void TpvSim::clearFaults() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

Json TpvSim::timeline() const {
    std::lock_guard lock(m_mutex);
    return m_timeline;
}

int TpvSim::requestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

Json TpvSim::lastRequestHeaders() const {
    std::lock_guard lock(m_mutex);
    return m_lastHeaders;
}

int TpvSim::bump() {
    const int next = m_fixture["generation"].get<int>() + 1;
    m_fixture["generation"] = next;
    return next;
}

std::optional<Fault> TpvSim::takeFault(const std::string& endpoint) {
    const auto it = m_faults.find(endpoint);
    if (it == m_faults.end()) return std::nullopt;
    Fault fault = it->second;
    if (it->second.times > 0 && --it->second.times == 0) m_faults.erase(it);
    return fault;
}

const Json* TpvSim::agentFor(const httplib::Request& req) const {
    const std::string auth = req.get_header_value("Authorization");
    for (const Json& agent : m_fixture["agents"]) {
        if (auth == "Bearer " + agent["token"].get<std::string>()) return &agent;
    }
    return nullptr;
}

bool TpvSim::checkIfMatch(const httplib::Request& req, httplib::Response& res) {
    const std::string expected = "cfg-" + std::to_string(m_fixture["generation"].get<int>());
    if (req.get_header_value("If-Match") == expected) return true;
    sendError(res, req, 412, "GENERATION_CONFLICT",
              "La configuración ha cambiado en otro equipo. Recarga y vuelve a intentarlo.");
    return false;
}

TpvSim::Job* TpvSim::findJob(const std::string& id) {
    for (Job& job : m_jobs) {
        if (job.id == id) return &job;
    }
    return nullptr;
}

Json TpvSim::configFor(const Json& agent) const {
    const Json& config = m_fixture["config"];
    Json printerIds = Json::array();
    for (const Json& printer : config["printers"]) {
        bool served = !printer.contains("served_by");
        if (!served) {
            for (const Json& by : printer["served_by"]) served = served || by["id"] == agent["id"];
        }
        if (served) printerIds.push_back(printer["id"]);
    }
    return {
        {"agent", {{"id", agent["id"]}, {"name", agent["name"]}}},
        {"center", m_fixture["center"]},
        {"printers", config["printers"]},
        {"templates", config["templates"]},
        {"print_settings", config["print_settings"]},
        {"cash_registers", config["cash_registers"]},
        {"printer_ids", printerIds},
        {"generation", m_fixture["generation"]},
        {"min_agent_version", config.value("min_agent_version", "1.0.0")},
    };
}

Json TpvSim::renderPreview(const Json& snapshot, const Json* printer) const {
    const std::string media = snapshot["media"].get<std::string>();
    size_t columns = media == "thermal_50" ? 28 : media == "thermal_58" ? 32 : 48;
    if (printer != nullptr) columns = static_cast<size_t>((*printer).value("columns", 42));
    const bool receipt = snapshot["document_type"] == "receipt";

    std::vector<escpos::TicketLine> lines;
    auto text = [&](const char* key) {
        return snapshot.contains(key) && snapshot[key].is_string() ? snapshot[key].get<std::string>() : std::string();
    };
    if (!text("header1").empty()) lines.push_back({text("header1"), true, true});
    if (!text("header2").empty()) lines.push_back({text("header2"), false, true});
    lines.push_back({receipt ? "RECIBO DE PAGO" : "TICKET 0042  Mesa 5", false, true});
    lines.push_back({std::string(columns, '-')});
    lines.push_back({spread("2 x Café con leche", "3,60", columns)});
    lines.push_back({spread("1 x Tostada con tomate", "2,80", columns)});
    lines.push_back({spread("1 x Zumo de naranja", "3,20", columns)});
    lines.push_back({std::string(columns, '-')});
    lines.push_back({spread("TOTAL", "9,60 €", columns), true});
    if (receipt) lines.push_back({spread("Pagado con tarjeta", "9,60 €", columns)});
    if (!text("footer1").empty()) lines.push_back({text("footer1"), false, true});
    if (!text("footer2").empty()) lines.push_back({text("footer2"), false, true});

    std::string plain;
    std::string html = "<div class=\"ticket\" style=\"font-family:monospace;white-space:pre\">";
    for (const auto& line : lines) {
        plain += line.text + "\n";
        std::string shown = escapeHtml(line.text);
        if (line.bold) shown = "<b>" + shown + "</b>";
        html += line.centered ? "<div style=\"text-align:center\">" + shown + "</div>" : "<div>" + shown + "</div>";
    }
    html += "</div>";
    const bool cut = printer == nullptr || (*printer).value("cut_enabled", true);
    const int feed = printer != nullptr ? (*printer).value("footer_blank_lines", 3) : 3;
    return {{"html", html},
            {"text", plain},
            {"bytes_b64", escpos::base64Encode(escpos::buildTicket(lines, cut, feed))},
            {"width_chars", columns}};
}

void TpvSim::serve(const std::string& method, const std::string& pattern, const std::string& endpoint,
                   bool needsAgent, Handler handler) {
    auto wrapped = [this, endpoint, needsAgent, handler](const httplib::Request& req, httplib::Response& res) {
        std::optional<Fault> fault;
        {
            std::lock_guard lock(m_mutex);
            fault = takeFault(endpoint);
        }
        if (fault && fault->kind != Fault::Kind::delay && (endpoint == "start" || endpoint == "result")) {
            // Refused starts and results count as received too.
            std::lock_guard lock(m_mutex);
            Json record{{"job_id", req.matches.size() > 1 ? std::string(req.matches[1]) : std::string()},
                        {"claim_token", req.get_header_value("X-Claim-Token")},
                        {"accepted", false},
                        {"fault", true}};
            if (endpoint == "result") {
                record["body"] = bodyOf(req);
                record["counted"] = false;
                m_results.push_back(record);
            } else {
                m_starts.push_back(record);
            }
        }
        if (fault) {
            switch (fault->kind) {
                case Fault::Kind::error:
                    sendJson(res, fault->status,
                             Json{{"message", fault->message}, {"code", fault->code},
                                  {"retryable", fault->retryable}, {"request_id", requestIdOf(req)}});
                    return;
                case Fault::Kind::notJson:
                    res.status = fault->status;
                    res.set_content("<html><body>Bad Gateway</body></html>", "text/html");
                    return;
                case Fault::Kind::drop:
                    // Headers go out, then the connection is cut before the body.
                    res.set_content_provider(
                        64, "application/json",
                        [](size_t, size_t, httplib::DataSink&) { return false; });
                    return;
                case Fault::Kind::delay:
                    std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
                    break;
            }
        }
        const auto micros = [] {
            return std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
        const auto arrived = micros();
        std::lock_guard lock(m_mutex);
        const Json* agent = needsAgent ? agentFor(req) : nullptr;
        if (needsAgent && agent == nullptr) {
            sendError(res, req, 401, "AGENT_UNAUTHENTICATED", "Agente no autenticado. Vuelve a vincular el equipo.");
            return;
        }
        handler(req, res, agent);
        std::string jobId;
        if (endpoint == "start" || endpoint == "result") {
            jobId = req.matches[1];
        } else if (endpoint == "poll") {
            jobId = std::exchange(m_lastHandedOut, std::string());
        }
        if (!jobId.empty()) {
            m_timeline.push_back(
                Json{{"endpoint", endpoint}, {"job_id", jobId}, {"arrived_us", arrived}, {"answered_us", micros()}});
        }
    };
    if (method == "GET") m_server->Get(pattern, wrapped);
    if (method == "POST") m_server->Post(pattern, wrapped);
    if (method == "PUT") m_server->Put(pattern, wrapped);
    if (method == "DELETE") m_server->Delete(pattern, wrapped);
}

void TpvSim::routes() {
    auto& server = *m_server;
    const std::string base = "/api/v1/hardware";

    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        std::lock_guard lock(m_mutex);
        ++m_requests;
        m_lastHeaders = Json::object();
        for (const auto& [name, value] : req.headers) m_lastHeaders[lower(name)] = value;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (res.status == 404 && res.body.empty()) sendError(res, req, 404, "NOT_FOUND", "Ruta no encontrada.");
    });

    serve("POST", base + "/pair", "pair", false, [this](const auto& req, auto& res, const Json*) {
        const Json body = bodyOf(req);
        if (!body.is_object() || !isText(body, "code") || !isText(body, "name") || !isText(body, "agent_version") ||
            !body.contains("platform") || !body["platform"].is_object()) {
            validationError(res, req, "code, name, agent_version, platform");
            return;
        }
        const auto it = m_pairingCodes.find(body["code"].get<std::string>());
        if (it == m_pairingCodes.end() || it->second < Clock::now()) {
            sendError(res, req, 422, "PAIRING_CODE_INVALID", "El código de vinculación no es válido o ha caducado.");
            return;
        }
        m_pairingCodes.erase(it);  // single use
        const int id = m_nextAgent++;
        const std::string token = randomHex(32);
        m_fixture["agents"].push_back(Json{{"id", id}, {"name", body["name"]}, {"token", token}});
        sendJson(res, 201,
                 Json{{"data",
                       {{"token", token}, {"agent_id", id}, {"agent_name", body["name"]},
                        {"center_id", m_fixture["center"]["id"]}, {"center_name", m_fixture["center"]["name"]},
                        {"origin", origin()}}}});
    });

    serve("POST", base + "/unpair", "unpair", true, [this](const auto&, auto& res, const Json* agent) {
        const std::string token = (*agent)["token"];
        auto& agents = m_fixture["agents"];
        for (auto it = agents.begin(); it != agents.end();) it = (*it)["token"] == token ? agents.erase(it) : it + 1;
        sendJson(res, 200, Json{{"data", {{"revoked", true}}}});
    });

    serve("GET", base + "/config", "config", true, [this](const auto&, auto& res, const Json* agent) {
        sendJson(res, 200, Json{{"data", configFor(*agent)}});
    });

    serve("POST", base + "/poll", "poll", true, [this](const auto& req, auto& res, const Json* agent) {
        const Json body = bodyOf(req);
        if (!body.is_object() || !isText(body, "agent_version") || !body.contains("platform") ||
            !body.contains("printer_ids") || !body["printer_ids"].is_array() || !body.contains("generation") ||
            !(body["generation"].is_null() || body["generation"].is_number_integer())) {
            validationError(res, req, "agent_version, platform, printer_ids, generation");
            return;
        }
        (void)agent;
        std::set<int> printers;
        for (const Json& id : body["printer_ids"]) {
            if (id.is_number_integer()) printers.insert(id.get<int>());
        }
        const auto now = Clock::now();
        Json job = nullptr;
        for (Job& candidate : m_jobs) {
            if (!m_agentVersionOk) break;  // an agent too old gets no work
            // A claim that ran out before the start makes the job available again.
            if (candidate.state == "claimed" && candidate.claimExpires < now) candidate.state = "queued";
            if (candidate.state != "queued" || printers.count(candidate.printerId) == 0) continue;
            candidate.state = "claimed";
            candidate.claimToken = randomHex(16);
            candidate.claimExpires = now + m_claimTtl;
            m_lastHandedOut = candidate.id;
            job = Json{{"id", candidate.id},
                       {"action", candidate.action},
                       {"printer_id", candidate.printerId},
                       {"copies", candidate.copies},
                       {"claim_token", candidate.claimToken},
                       {"claim_expires_at", isoUtc(candidate.claimExpires)},
                       {"payload", {{"bytes_b64", candidate.bytesB64}, {"encoding", "escpos"}}},
                       {"created_at", isoUtc(now)}};
            break;
        }
        sendJson(res, 200,
                 Json{{"data", {{"job", job}, {"generation", m_fixture["generation"]},
                                {"agent_version_ok", m_agentVersionOk}}}});
    });

    serve("POST", base + R"(/jobs/([^/]+)/start)", "start", true, [this](const auto& req, auto& res, const Json*) {
        Job* job = findJob(req.matches[1]);
        const std::string token = req.get_header_value("X-Claim-Token");
        Json record{{"job_id", std::string(req.matches[1])}, {"claim_token", token}, {"accepted", false}};
        if (job == nullptr) {
            sendError(res, req, 404, "JOB_NOT_FOUND", "Trabajo no encontrado.");
        } else if (token.empty() || token != job->claimToken) {
            sendError(res, req, 409, "CLAIM_INVALID", "La reserva del trabajo no es válida.");
        } else if (job->claimExpires < Clock::now()) {
            sendError(res, req, 410, "JOB_EXPIRED", "La reserva del trabajo ha caducado.");
        } else if (job->state != "claimed" && job->state != "started") {
            sendError(res, req, 409, "CLAIM_INVALID", "El trabajo ya no está reservado.");
        } else {
            job->state = "started";
            record["accepted"] = true;
            sendJson(res, 200, Json{{"data", {{"id", job->id}, {"state", "started"}}}});
        }
        m_starts.push_back(record);
    });

    serve("POST", base + R"(/jobs/([^/]+)/result)", "result", true, [this](const auto& req, auto& res, const Json*) {
        const Json body = bodyOf(req);
        Job* job = findJob(req.matches[1]);
        const std::string token = req.get_header_value("X-Claim-Token");
        Json record{{"job_id", std::string(req.matches[1])}, {"claim_token", token}, {"body", body},
                    {"accepted", false}, {"counted", false}};
        const auto done = [&] { m_results.push_back(record); };
        if (!body.is_object() || !isOneOf(body, "status", {"sent", "failed", "uncertain"}) ||
            !isText(body, "event_id") || !body.contains("error_code") || !body.contains("error_message")) {
            validationError(res, req, "status, event_id, error_code, error_message");
            return done();
        }
        if (job == nullptr) {
            sendError(res, req, 404, "JOB_NOT_FOUND", "Trabajo no encontrado.");
            return done();
        }
        if (token.empty() || token != job->claimToken) {
            sendError(res, req, 409, "CLAIM_INVALID", "La reserva del trabajo no es válida.");
            return done();
        }
        const std::string eventId = body["event_id"];
        if (job->state == "finished") {
            if (eventId == job->resultEventId) {  // a repeat of what was accepted
                record["accepted"] = true;
                sendJson(res, 200, Json{{"data", {{"id", job->id}, {"duplicate", true}}}});
            } else {
                sendError(res, req, 409, "RESULT_ALREADY_REPORTED", "El resultado de este trabajo ya se recibió.");
            }
            return done();
        }
        // The claim is the lease to start; a started job's result is always welcome.
        if (job->state != "started" && job->claimExpires < Clock::now()) {
            sendError(res, req, 410, "JOB_EXPIRED", "La reserva del trabajo ha caducado.", true);
            return done();
        }
        job->state = "finished";
        job->resultEventId = eventId;
        record["accepted"] = true;
        record["counted"] = true;
        sendJson(res, 200, Json{{"data", {{"id", job->id}, {"duplicate", false}}}});
        done();
    });

    // Configuration writes: all guarded by the generation.
    serve("POST", base + "/printers", "printers", true, [this](const auto& req, auto& res, const Json* agent) {
        if (!checkIfMatch(req, res)) return;
        const Json body = bodyOf(req);
        if (const std::string problem = printerProblem(body); !problem.empty()) return validationError(res, req, problem);
        Json& printers = m_fixture["config"]["printers"];
        int id = 1;
        for (const Json& p : printers) id = std::max(id, p["id"].get<int>() + 1);
        Json printer = body;
        printer["id"] = id;
        printer["center_id"] = m_fixture["center"]["id"];
        printer["paused_at"] = body["paused"].get<bool>() ? Json(isoUtc(Clock::now())) : Json(nullptr);
        printer["active"] = true;
        printer["served_by"] = Json::array({{{"id", (*agent)["id"]}}});
        printer.erase("paused");
        printers.push_back(printer);
        sendJson(res, 201, Json{{"data", printer}, {"meta", {{"generation", bump()}}}});
    });

    serve("PUT", base + R"(/printers/(\d+))", "printers", true, [this](const auto& req, auto& res, const Json*) {
        if (!checkIfMatch(req, res)) return;
        const Json body = bodyOf(req);
        if (const std::string problem = printerProblem(body); !problem.empty()) return validationError(res, req, problem);
        for (Json& printer : m_fixture["config"]["printers"]) {
            if (printer["id"] != std::stoi(req.matches[1])) continue;
            const bool paused = body["paused"];
            const Json pausedAt = paused ? (printer["paused_at"].is_string() ? printer["paused_at"] : Json(isoUtc(Clock::now())))
                                         : Json(nullptr);
            for (const auto& [key, value] : body.items()) printer[key] = value;
            printer.erase("paused");
            printer["paused_at"] = pausedAt;
            sendJson(res, 200, Json{{"data", printer}, {"meta", {{"generation", bump()}}}});
            return;
        }
        sendError(res, req, 404, "PRINTER_NOT_FOUND", "Impresora no encontrada.");
    });

    serve("DELETE", base + R"(/printers/(\d+))", "printers", true, [this](const auto& req, auto& res, const Json*) {
        if (!checkIfMatch(req, res)) return;
        Json& printers = m_fixture["config"]["printers"];
        for (auto it = printers.begin(); it != printers.end(); ++it) {
            if ((*it)["id"] == std::stoi(req.matches[1])) {
                printers.erase(it);
                sendJson(res, 200, Json{{"data", nullptr}, {"meta", {{"generation", bump()}}}});
                return;
            }
        }
        sendError(res, req, 404, "PRINTER_NOT_FOUND", "Impresora no encontrada.");
    });

    serve("POST", base + R"(/printers/(\d+)/test)", "printer_test", true, [this](const auto& req, auto& res, const Json*) {
        const Json body = bodyOf(req);
        if (!body.is_object() || !isText(body, "action") || !isInt(body, "copies")) {
            return validationError(res, req, "action, copies");
        }
        const int id = std::stoi(req.matches[1]);
        for (const Json& printer : m_fixture["config"]["printers"]) {
            if (printer["id"] != id) continue;
            const size_t columns = static_cast<size_t>(printer.value("columns", 42));
            const std::string bytes = escpos::buildTicket(
                {{"PRUEBA DE IMPRESIÓN", true, true},
                 {printer["name"].get<std::string>(), false, true},
                 {std::string(columns, '-')},
                 {spread("Ancho", std::to_string(columns) + " columnas", columns)},
                 {spread("Dirección", printer["host"].get<std::string>() + ":" + std::to_string(printer["port"].get<int>()), columns)},
                 {"Si lees esto, la impresora funciona.", false, true}},
                printer.value("cut_enabled", true), 3);
            const std::string jobId =
                enqueueLocked(id, bytes, body["copies"].get<int>(), body["action"].get<std::string>());
            sendJson(res, 201, Json{{"data", {{"job_id", jobId}}}});
            return;
        }
        sendError(res, req, 404, "PRINTER_NOT_FOUND", "Impresora no encontrada.");
    });

    serve("PUT", base + "/settings", "settings", true, [this](const auto& req, auto& res, const Json*) {
        if (!checkIfMatch(req, res)) return;
        const Json body = bodyOf(req);
        if (const std::string problem = settingsProblem(body); !problem.empty()) return validationError(res, req, problem);
        Json& settings = m_fixture["config"]["print_settings"];
        for (const auto& [key, value] : body.items()) settings[key] = value;
        sendJson(res, 200, Json{{"data", settings}, {"meta", {{"generation", bump()}}}});
    });

    serve("POST", base + "/templates", "templates", true, [this](const auto& req, auto& res, const Json*) {
        if (!checkIfMatch(req, res)) return;
        const Json body = bodyOf(req);
        if (const std::string problem = templateProblem(body); !problem.empty()) return validationError(res, req, problem);
        Json& templates = m_fixture["config"]["templates"];
        int id = 1;
        bool activeExists = false;
        for (const Json& t : templates) {
            id = std::max(id, t["id"].get<int>() + 1);
            activeExists = activeExists || (t.value("is_active", false) && t["document_type"] == body["document_type"]);
        }
        Json created = body;
        created["id"] = id;
        created["is_system"] = false;
        created["is_active"] = !activeExists;
        templates.push_back(created);
        sendJson(res, 201, Json{{"data", created}, {"meta", {{"generation", bump()}}}});
    });

    serve("PUT", base + R"(/templates/(\d+))", "templates", true, [this](const auto& req, auto& res, const Json*) {
        if (!checkIfMatch(req, res)) return;
        const Json body = bodyOf(req);
        if (const std::string problem = templateProblem(body); !problem.empty()) return validationError(res, req, problem);
        Json& templates = m_fixture["config"]["templates"];
        const int id = std::stoi(req.matches[1]);
        for (Json& t : templates) {
            if (t["id"] != id) continue;
            if (!t.value("is_system", false)) {
                for (const auto& [key, value] : body.items()) t[key] = value;
                sendJson(res, 200, Json{{"data", t}, {"meta", {{"generation", bump()}, {"duplicated_from_system", false}}}});
                return;
            }
            // System templates are never changed: the centre gets its own copy,
            // which takes over as the active one.
            int next = 1;
            for (const Json& other : templates) next = std::max(next, other["id"].get<int>() + 1);
            Json copy = body;
            copy["id"] = next;
            copy["is_system"] = false;
            copy["is_active"] = true;
            t["is_active"] = false;
            templates.push_back(copy);
            sendJson(res, 200, Json{{"data", copy}, {"meta", {{"generation", bump()}, {"duplicated_from_system", true}}}});
            return;
        }
        sendError(res, req, 404, "TEMPLATE_NOT_FOUND", "Plantilla no encontrada.");
    });

    serve("POST", base + R"(/templates/(\d+)/preview)", "preview", true, [this](const auto& req, auto& res, const Json*) {
        const Json body = bodyOf(req);
        if (!body.is_object() || !body.contains("snapshot")) return validationError(res, req, "snapshot");
        if (const std::string problem = templateProblem(body["snapshot"]); !problem.empty()) {
            return validationError(res, req, "snapshot." + problem);
        }
        bool known = false;
        for (const Json& t : m_fixture["config"]["templates"]) known = known || t["id"] == std::stoi(req.matches[1]);
        if (!known) return sendError(res, req, 404, "TEMPLATE_NOT_FOUND", "Plantilla no encontrada.");
        const Json* printer = nullptr;
        if (body.contains("printer_id")) {
            if (!body["printer_id"].is_number_integer()) return validationError(res, req, "printer_id");
            for (const Json& p : m_fixture["config"]["printers"]) {
                if (p["id"] == body["printer_id"]) printer = &p;
            }
            if (printer == nullptr) return sendError(res, req, 404, "PRINTER_NOT_FOUND", "Impresora no encontrada.");
        }
        sendJson(res, 200, Json{{"data", renderPreview(body["snapshot"], printer)}});
    });
}

void TpvSim::adminRoutes() {
    auto& admin = *m_admin;
    auto reply = [](httplib::Response& res, const Json& body) { sendJson(res, 200, body); };

    admin.Post("/admin/pairing-codes", [this, reply](const httplib::Request& req, httplib::Response& res) {
        const Json body = bodyOf(req);
        const int ttl = body.is_object() ? body.value("ttl_seconds", 600) : 600;
        reply(res, Json{{"code", createPairingCode(ttl)}, {"origin", origin()}});
    });
    admin.Post("/admin/jobs", [this, reply](const httplib::Request& req, httplib::Response& res) {
        const Json body = bodyOf(req);
        if (!body.is_object() || !isInt(body, "printer_id")) return validationError(res, req, "printer_id");
        std::string bytes;
        if (isText(body, "bytes_b64")) {
            if (!escpos::base64Decode(body["bytes_b64"], bytes)) return validationError(res, req, "bytes_b64");
        } else {
            const std::string text = body.value("text", std::string("Ticket de prueba"));
            std::vector<escpos::TicketLine> lines;
            std::stringstream in(text);
            for (std::string line; std::getline(in, line);) lines.push_back({line});
            bytes = escpos::buildTicket(lines, true, 3);
        }
        reply(res, Json{{"id", enqueueJob(body["printer_id"], bytes, body.value("copies", 1),
                                          body.value("action", std::string("print.raw")))}});
    });
    admin.Post("/admin/config", [this, reply](const httplib::Request& req, httplib::Response& res) {
        const Json body = bodyOf(req);
        if (!body.is_object()) return validationError(res, req, "cuerpo");
        reply(res, Json{{"generation", changeConfig(body)}});
    });
    admin.Post("/admin/faults", [this, reply](const httplib::Request& req, httplib::Response& res) {
        const Json body = bodyOf(req);
        if (!body.is_object() || !isText(body, "endpoint")) return validationError(res, req, "endpoint");
        Fault fault;
        const std::string kind = body.value("kind", std::string("error"));
        fault.kind = kind == "delay" ? Fault::Kind::delay
                     : kind == "drop" ? Fault::Kind::drop
                     : kind == "not_json" ? Fault::Kind::notJson
                                         : Fault::Kind::error;
        fault.status = body.value("status", fault.status);
        fault.code = body.value("code", fault.code);
        fault.message = body.value("message", fault.message);
        fault.retryable = body.value("retryable", fault.retryable);
        fault.delayMs = body.value("delay_ms", fault.delayMs);
        fault.times = body.value("times", fault.times);
        setFault(body["endpoint"], fault);
        reply(res, Json{{"ok", true}});
    });
    admin.Delete("/admin/faults", [this, reply](const httplib::Request&, httplib::Response& res) {
        clearFaults();
        reply(res, Json{{"ok", true}});
    });
    admin.Post("/admin/settings", [this, reply](const httplib::Request& req, httplib::Response& res) {
        const Json body = bodyOf(req);
        if (!body.is_object()) return validationError(res, req, "cuerpo");
        if (isBool(body, "agent_version_ok")) setAgentVersionOk(body["agent_version_ok"]);
        if (isInt(body, "claim_ttl_ms")) setClaimTtl(std::chrono::milliseconds(body["claim_ttl_ms"].get<int>()));
        reply(res, Json{{"ok", true}});
    });
    admin.Get("/admin/jobs", [this, reply](const httplib::Request&, httplib::Response& res) { reply(res, jobs()); });
    admin.Get("/admin/starts", [this, reply](const httplib::Request&, httplib::Response& res) { reply(res, starts()); });
    admin.Get("/admin/results", [this, reply](const httplib::Request&, httplib::Response& res) { reply(res, results()); });
    admin.Get("/admin/state", [this, reply](const httplib::Request&, httplib::Response& res) {
        reply(res, Json{{"generation", generation()}, {"agents", agentCount()}, {"config", config()}});
    });
}

}  // namespace tpvsim
