/*
 * Exposes the simulator's controls over HTTP under /admin, so that a client can create pairing
 * codes, queue jobs, inject faults, change settings and read back what happened. install() binds
 * each path to a handler; the handlers that change jobs, config, faults or settings check the body
 * first, then call the shared TpvSim and answer with JSON. A rejected body is answered through
 * invalid() and leaves the simulator untouched. The handlers keep nothing between requests.
 */
#include "admin_routes.h"

#include <httplib.h>

#include <chrono>
#include <string>

#include "escpos.h"
#include "http_io.h"
#include "request_validation.h"
#include "ticket_preview.h"
#include "tpv_sim.h"

namespace tpvsim {
namespace {

void ok(httplib::Response& res, const Json& body) { http::sendJson(res, 200, body); }

void invalid(const httplib::Request& req, httplib::Response& res, const std::string& problem) {
    http::send(req, res, SimReply::invalid(problem));
}

// Any name not listed, "error" included, becomes Kind::error, so a misspelt kind that gets past
// validation acts as an error fault.
Fault::Kind faultKind(const std::string& name) {
    if (name == "delay") return Fault::Kind::delay;
    if (name == "drop") return Fault::Kind::drop;
    if (name == "not_json") return Fault::Kind::notJson;
    return Fault::Kind::error;
}

}  // namespace

// Only a reference is kept, so the simulator must outlive this object.
AdminRoutes::AdminRoutes(TpvSim& sim) : m_sim(sim) {}

void AdminRoutes::install(httplib::Server& server) {
    // Turns a member function into the callable httplib expects. The callables capture this, so
    // the object must stay alive, at the same address, for as long as the server can dispatch
    // requests.
    const auto route = [this](void (AdminRoutes::*handler)(const httplib::Request&, httplib::Response&)) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) { (this->*handler)(req, res); };
    };
    server.Post("/admin/pairing-codes", route(&AdminRoutes::createPairingCode));
    server.Post("/admin/jobs", route(&AdminRoutes::enqueueJob));
    server.Post("/admin/config", route(&AdminRoutes::changeConfig));
    server.Post("/admin/faults", route(&AdminRoutes::setFault));
    server.Delete("/admin/faults", [this](const httplib::Request&, httplib::Response& res) {
        m_sim.clearFaults();
        ok(res, Json{{"ok", true}});
    });
    server.Post("/admin/settings", route(&AdminRoutes::changeSettings));
    server.Get("/admin/jobs", [this](const httplib::Request&, httplib::Response& res) { ok(res, m_sim.jobs()); });
    server.Get("/admin/starts", [this](const httplib::Request&, httplib::Response& res) { ok(res, m_sim.starts()); });
    server.Get("/admin/results", [this](const httplib::Request&, httplib::Response& res) { ok(res, m_sim.results()); });
    server.Get("/admin/state", route(&AdminRoutes::state));
}

void AdminRoutes::createPairingCode(const httplib::Request& req, httplib::Response& res) {
    const Json body = http::bodyOf(req);
    // value() works only on a JSON object, so the type is tested first; any other body gets the
    // same 600 seconds as an object without ttl_seconds.
    const int ttl = body.is_object() ? body.value("ttl_seconds", 600) : 600;
    ok(res, Json{{"code", m_sim.createPairingCode(ttl)}, {"origin", m_sim.origin()}});
}

// A job of raw bytes ("bytes_b64") or of plain text lines made into a ticket.
void AdminRoutes::enqueueJob(const httplib::Request& req, httplib::Response& res) {
    const Json body = http::bodyOf(req);
    // The validators return a problem text, empty when the body is acceptable. This has to precede
    // the reads below, which index and convert fields directly.
    if (const std::string problem = validation::adminJob(body); !problem.empty()) return invalid(req, res, problem);
    std::string bytes;
    // When both fields are sent, a string bytes_b64 wins and text is ignored.
    if (body.contains("bytes_b64") && body["bytes_b64"].is_string()) {
        // Undecodable base64 is refused with the field's name as the problem, before anything is
        // queued.
        if (!escpos::base64Decode(body["bytes_b64"], bytes)) return invalid(req, res, "bytes_b64");
    } else {
        bytes = preview::textTicket(body.value("text", std::string("Ticket de prueba")));
    }
    ok(res, Json{{"id", m_sim.enqueueJob(body["printer_id"], bytes, body.value("copies", 1),
                                         body.value("action", std::string("print.raw")))}});
}

void AdminRoutes::changeConfig(const httplib::Request& req, httplib::Response& res) {
    const Json body = http::bodyOf(req);
    if (const std::string problem = validation::object(body); !problem.empty()) return invalid(req, res, problem);
    ok(res, Json{{"generation", m_sim.changeConfig(body)}});
}

void AdminRoutes::setFault(const httplib::Request& req, httplib::Response& res) {
    const Json body = http::bodyOf(req);
    if (const std::string problem = validation::adminFault(body); !problem.empty()) return invalid(req, res, problem);
    // Starts from Fault's own defaults and passes each one as the fallback, so absent fields keep
    // them. For example, a body with kind "delay" and delay_ms 500 changes just those two and
    // leaves status, code and times as declared.
    Fault fault;
    fault.kind = faultKind(body.value("kind", std::string("error")));
    fault.status = body.value("status", fault.status);
    fault.code = body.value("code", fault.code);
    fault.message = body.value("message", fault.message);
    fault.retryable = body.value("retryable", fault.retryable);
    fault.delayMs = body.value("delay_ms", fault.delayMs);
    fault.times = body.value("times", fault.times);
    m_sim.setFault(body["endpoint"], fault);
    ok(res, Json{{"ok", true}});
}

void AdminRoutes::changeSettings(const httplib::Request& req, httplib::Response& res) {
    const Json body = http::bodyOf(req);
    if (const std::string problem = validation::object(body); !problem.empty()) return invalid(req, res, problem);
    // Each setting is applied independently, and one that is absent or of the wrong type is
    // skipped while the reply is still ok. A claim_ttl_ms of 1500 is applied, whereas 1500.5 or
    // "1500" leaves the current value.
    if (body.contains("agent_version_ok") && body["agent_version_ok"].is_boolean()) {
        m_sim.setAgentVersionOk(body["agent_version_ok"]);
    }
    if (body.contains("claim_ttl_ms") && body["claim_ttl_ms"].is_number_integer()) {
        m_sim.setClaimTtl(std::chrono::milliseconds(body["claim_ttl_ms"].get<int>()));
    }
    ok(res, Json{{"ok", true}});
}

void AdminRoutes::state(const httplib::Request&, httplib::Response& res) {
    ok(res, Json{{"generation", m_sim.generation()}, {"agents", m_sim.agentCount()}, {"config", m_sim.config()}});
}

}  // namespace tpvsim
