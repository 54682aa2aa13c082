/*
 * Connects the URLs of the hardware API to operations of SimState. install registers each route
 * through add, which wraps the handler with the fault injector, so a request passes the request
 * log, then a possible fault, and only then the handler. Handlers take the token, headers and body
 * from the request, and http::send writes the reply. The registered lambdas keep `this`, so this
 * object, like the state, injector and log it refers to, must live as long as the server handles
 * requests.
 */
#include "hardware_routes.h"

#include <httplib.h>

#include <utility>

#include "http_io.h"
#include "request_log.h"
#include "sim_state.h"

namespace tpvsim {
namespace {

const std::string kBase = "/api/v1/hardware";

// Group 1 of the route's pattern; group 0 would be the whole path. It may only be used on routes
// whose pattern has a group.
std::string pathPart(const httplib::Request& req) { return req.matches[1]; }
// Only for routes that capture \d+, since stoi throws on text that does not start with a number.
int pathId(const httplib::Request& req) { return std::stoi(req.matches[1]); }
// Empty when the header is absent, as with the claim token below; the state's operation gets that
// empty string and decides what it means.
std::string ifMatch(const httplib::Request& req) { return req.get_header_value("If-Match"); }
std::string claimToken(const httplib::Request& req) { return req.get_header_value("X-Claim-Token"); }

}  // namespace

HardwareRoutes::HardwareRoutes(SimState& state, FaultInjector& faults, RequestLog& log, std::string origin)
    : m_state(state), m_faults(faults), m_log(log), m_origin(std::move(origin)) {}

void HardwareRoutes::install(httplib::Server& server) {
    // Runs before a route is chosen, so requests to unknown paths are noted too. Returning
    // Unhandled lets the normal routing go on.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        m_log.noteRequest(req);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // The server calls this for error statuses set by handlers as well. The empty body tells
        // an unmatched path from a handler's own 404, whose envelope must not be replaced.
        if (res.status == 404 && res.body.empty()) {
            http::send(req, res, SimReply::error(404, "NOT_FOUND", "Ruta no encontrada."));
        }
    });

    // Starts and results that a fault answers still count as received.
    const FaultInjector::Refused startRefused = [this](const httplib::Request& req) {
        m_state.recordRefusedStart(pathPart(req), claimToken(req));
    };
    const FaultInjector::Refused resultRefused = [this](const httplib::Request& req) {
        m_state.recordRefusedResult(pathPart(req), claimToken(req), http::bodyOf(req));
    };

    add(server, "POST", "/pair", "pair", &HardwareRoutes::pair);
    add(server, "POST", "/unpair", "unpair", &HardwareRoutes::unpair);
    add(server, "GET", "/config", "config", &HardwareRoutes::config);
    add(server, "POST", "/poll", "poll", &HardwareRoutes::poll);
    add(server, "POST", R"(/jobs/([^/]+)/start)", "start", &HardwareRoutes::start, startRefused);
    add(server, "POST", R"(/jobs/([^/]+)/result)", "result", &HardwareRoutes::result, resultRefused);
    // The three printer routes share one endpoint name, and so one fault and one countdown: a
    // fault set for two requests may be used up by one POST and one DELETE. The template routes
    // share theirs in the same way.
    add(server, "POST", "/printers", "printers", &HardwareRoutes::createPrinter);
    add(server, "PUT", R"(/printers/(\d+))", "printers", &HardwareRoutes::updatePrinter);
    add(server, "DELETE", R"(/printers/(\d+))", "printers", &HardwareRoutes::deletePrinter);
    // Patterns must match the whole path, so this does not collide with the shorter printer routes
    // above.
    add(server, "POST", R"(/printers/(\d+)/test)", "printer_test", &HardwareRoutes::testPrinter);
    add(server, "PUT", "/settings", "settings", &HardwareRoutes::updateSettings);
    add(server, "POST", "/templates", "templates", &HardwareRoutes::createTemplate);
    add(server, "PUT", R"(/templates/(\d+))", "templates", &HardwareRoutes::updateTemplate);
    add(server, "POST", R"(/templates/(\d+)/preview)", "preview", &HardwareRoutes::previewTemplate);
}

// The injector knows handlers only as plain functions, so the member pointer is bound to this
// object first. A method other than the four below registers nothing, without an error.
void HardwareRoutes::add(httplib::Server& server, const std::string& method, const std::string& path,
                         const std::string& endpoint, Method handler, FaultInjector::Refused refused) {
    const FaultInjector::Handler served = m_faults.wrap(
        endpoint, [this, handler](const httplib::Request& req, httplib::Response& res) { (this->*handler)(req, res); },
        std::move(refused));
    const std::string pattern = kBase + path;
    if (method == "GET") server.Get(pattern, served);
    if (method == "POST") server.Post(pattern, served);
    if (method == "PUT") server.Put(pattern, served);
    if (method == "DELETE") server.Delete(pattern, served);
}

// The one handler that reads no bearer token, since pairing comes before the agent has one.
void HardwareRoutes::pair(const httplib::Request& req, httplib::Response& res) {
    http::send(req, res, m_state.pair(http::bodyOf(req), m_origin));
}

void HardwareRoutes::unpair(const httplib::Request& req, httplib::Response& res) {
    http::send(req, res, m_state.unpair(http::bearerToken(req)));
}

void HardwareRoutes::config(const httplib::Request& req, httplib::Response& res) {
    http::send(req, res, m_state.agentConfig(http::bearerToken(req)));
}

void HardwareRoutes::poll(const httplib::Request& req, httplib::Response& res) {
    // Taken before the state is called, so that the time noted is the arrival and does not include
    // the wait or the work inside.
    const auto arrived = RequestLog::nowUs();
    SimState::PollReply polled = m_state.poll(http::bearerToken(req), http::bodyOf(req));
    http::send(req, res, std::move(polled.reply));
    // Only `reply` was moved from, so jobId can still be read. A poll that hands out no job leaves
    // no job entry.
    if (!polled.jobId.empty()) m_log.noteJobRequest("poll", polled.jobId, arrived);
}

void HardwareRoutes::start(const httplib::Request& req, httplib::Response& res) {
    const auto arrived = RequestLog::nowUs();
    SimReply reply = m_state.start(http::bearerToken(req), pathPart(req), claimToken(req));
    // Read before the reply is moved away. Other refusals, such as an unknown job or a wrong
    // claim, are still noted for the job named in the path.
    const bool reachedJob = reply.status != 401;  // an unknown agent's request never gets to the job
    http::send(req, res, std::move(reply));
    if (reachedJob) m_log.noteJobRequest("start", pathPart(req), arrived);
}

void HardwareRoutes::result(const httplib::Request& req, httplib::Response& res) {
    const auto arrived = RequestLog::nowUs();
    SimReply reply = m_state.result(http::bearerToken(req), pathPart(req), claimToken(req), http::bodyOf(req));
    const bool reachedJob = reply.status != 401;
    http::send(req, res, std::move(reply));
    if (reachedJob) m_log.noteJobRequest("result", pathPart(req), arrived);
}

// Changes to printers, settings and templates pass If-Match along, so the state can compare it
// with the configuration the client last saw.
void HardwareRoutes::createPrinter(const httplib::Request& req, httplib::Response& res) {
    http::send(req, res, m_state.createPrinter(http::bearerToken(req), ifMatch(req), http::bodyOf(req)));
}

void HardwareRoutes::updatePrinter(const httplib::Request& req, httplib::Response& res) {
    http::send(req, res, m_state.updatePrinter(http::bearerToken(req), ifMatch(req), pathId(req), http::bodyOf(req)));
}

void HardwareRoutes::deletePrinter(const httplib::Request& req, httplib::Response& res) {
    http::send(req, res, m_state.deletePrinter(http::bearerToken(req), ifMatch(req), pathId(req)));
}

// Takes no If-Match, like the template preview.
void HardwareRoutes::testPrinter(const httplib::Request& req, httplib::Response& res) {
    http::send(req, res, m_state.testPrinter(http::bearerToken(req), pathId(req), http::bodyOf(req)));
}

void HardwareRoutes::updateSettings(const httplib::Request& req, httplib::Response& res) {
    http::send(req, res, m_state.updateSettings(http::bearerToken(req), ifMatch(req), http::bodyOf(req)));
}

void HardwareRoutes::createTemplate(const httplib::Request& req, httplib::Response& res) {
    http::send(req, res, m_state.createTemplate(http::bearerToken(req), ifMatch(req), http::bodyOf(req)));
}

void HardwareRoutes::updateTemplate(const httplib::Request& req, httplib::Response& res) {
    http::send(req, res,
               m_state.updateTemplate(http::bearerToken(req), ifMatch(req), pathId(req), http::bodyOf(req)));
}

void HardwareRoutes::previewTemplate(const httplib::Request& req, httplib::Response& res) {
    http::send(req, res, m_state.previewTemplate(http::bearerToken(req), pathId(req), http::bodyOf(req)));
}

}  // namespace tpvsim
