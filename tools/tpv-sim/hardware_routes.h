#pragma once

#include <string>

#include "fault_injector.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tpvsim {

class RequestLog;
class SimState;

// The API under /api/v1/hardware. Each handler reads the request (body,
// path, headers), calls the state's operation and writes its reply; faults
// are put around every handler by the injector, one endpoint name per route.
class HardwareRoutes final {
public:
    // `origin` is what a pairing answers as the server's address.
    HardwareRoutes(SimState& state, FaultInjector& faults, RequestLog& log, std::string origin);

    void install(httplib::Server& server);

private:
    using Method = void (HardwareRoutes::*)(const httplib::Request&, httplib::Response&);
    void add(httplib::Server& server, const std::string& method, const std::string& path, const std::string& endpoint,
             Method handler, FaultInjector::Refused refused = {});

    void pair(const httplib::Request& req, httplib::Response& res);
    void unpair(const httplib::Request& req, httplib::Response& res);
    void config(const httplib::Request& req, httplib::Response& res);
    void poll(const httplib::Request& req, httplib::Response& res);
    void start(const httplib::Request& req, httplib::Response& res);
    void result(const httplib::Request& req, httplib::Response& res);
    void createPrinter(const httplib::Request& req, httplib::Response& res);
    void updatePrinter(const httplib::Request& req, httplib::Response& res);
    void deletePrinter(const httplib::Request& req, httplib::Response& res);
    void testPrinter(const httplib::Request& req, httplib::Response& res);
    void updateSettings(const httplib::Request& req, httplib::Response& res);
    void createTemplate(const httplib::Request& req, httplib::Response& res);
    void updateTemplate(const httplib::Request& req, httplib::Response& res);
    void previewTemplate(const httplib::Request& req, httplib::Response& res);

    SimState& m_state;
    FaultInjector& m_faults;
    RequestLog& m_log;
    std::string m_origin;
};

}  // namespace tpvsim
