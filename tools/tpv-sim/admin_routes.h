#pragma once

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tpvsim {

class TpvSim;

// The admin interface under /admin, on its own port: what tests and demos
// do "from the POS" (pairing codes, jobs, configuration changes, faults) and
// what they read back. Each route is a thin call of TpvSim's own methods.
class AdminRoutes final {
public:
    explicit AdminRoutes(TpvSim& sim);

    void install(httplib::Server& server);

private:
    void createPairingCode(const httplib::Request& req, httplib::Response& res);
    void enqueueJob(const httplib::Request& req, httplib::Response& res);
    void changeConfig(const httplib::Request& req, httplib::Response& res);
    void setFault(const httplib::Request& req, httplib::Response& res);
    void changeSettings(const httplib::Request& req, httplib::Response& res);
    void state(const httplib::Request& req, httplib::Response& res);

    TpvSim& m_sim;
};

}  // namespace tpvsim
