#pragma once

#include <string>

#include "sim_json.h"

namespace tpvsim {

// What one API operation answers: the HTTP status and the JSON body. Error
// bodies are the server's envelope without "request_id", which belongs to the
// request and is added when the reply is written out.
struct SimReply {
    int status = 200;
    Json body;

    static SimReply error(int status, const std::string& code, const std::string& message, bool retryable = false);
    // 422 with VALIDATION_ERROR, naming what is wrong.
    static SimReply invalid(const std::string& what);

    bool isError() const { return status >= 400; }
};

}  // namespace tpvsim
