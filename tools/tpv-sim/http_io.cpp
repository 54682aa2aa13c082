/*
 * Reads tokens, ids and JSON bodies out of HTTP requests and writes JSON replies, holding no state
 * of its own.
 */
#include "http_io.h"

#include <httplib.h>

#include <utility>

namespace tpvsim::http {

std::string requestIdOf(const httplib::Request& req) {
    const std::string given = req.get_header_value("X-Request-ID");
    return given.empty() ? "sim-request" : given;
}

std::string bearerToken(const httplib::Request& req) {
    static const std::string scheme = "Bearer ";
    const std::string auth = req.get_header_value("Authorization");
    // Searching backwards from position 0 tests the prefix only. "Bearer abc" gives "abc"; another
    // scheme or a different case gives an empty token.
    return auth.rfind(scheme, 0) == 0 ? auth.substr(scheme.size()) : std::string();
}

Json bodyOf(const httplib::Request& req) {
    if (req.body.empty()) return Json::object();
    // The last argument turns exceptions off, so callers must be ready for a discarded value.
    return Json::parse(req.body, nullptr, false);
}

void sendJson(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void send(const httplib::Request& req, httplib::Response& res, SimReply reply) {
    if (reply.isError()) reply.body["request_id"] = requestIdOf(req);
    sendJson(res, reply.status, reply.body);
}

}  // namespace tpvsim::http
