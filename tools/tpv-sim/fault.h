#pragma once

#include <string>

namespace tpvsim {

// How an endpoint misbehaves, for the next `times` requests (-1: until cleared).
struct Fault {
    enum class Kind { error, delay, drop, notJson };
    Kind kind = Kind::error;
    int status = 500;
    std::string code = "SIM_FAULT";
    std::string message = "Fallo simulado.";
    bool retryable = true;
    int delayMs = 0;  // for delay: then the request is served normally
    int times = -1;
};

}  // namespace tpvsim
