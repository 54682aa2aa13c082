#pragma once

#include <string>

#include "sim_json.h"
#include "sim_reply.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace tpvsim::http {

// The client's "X-Request-ID", echoed in error envelopes.
std::string requestIdOf(const httplib::Request& req);
// The token of "Authorization: Bearer …"; empty when there is none.
std::string bearerToken(const httplib::Request& req);
// The body as JSON: an empty object for no body, a discarded value when it is not JSON.
Json bodyOf(const httplib::Request& req);

void sendJson(httplib::Response& res, int status, const Json& body);
// Writes a reply; an error envelope gets the request's id.
void send(const httplib::Request& req, httplib::Response& res, SimReply reply);

}  // namespace tpvsim::http
