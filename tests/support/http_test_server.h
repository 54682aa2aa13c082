#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vireo::test {

// What a test server saw of one request.
struct SeenRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    bool hasHeader(const std::string& name) const;
    std::string header(const std::string& name) const;
};

// A real HTTP server on a loopback address, on its own thread, answering
// every request with one handler that the test sets.
class HttpTestServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    HttpTestServer();
    ~HttpTestServer();

    // Plain HTTP, or HTTPS when a certificate and key file are given.
    bool start(const std::string& host, int port, const std::string& certFile = {}, const std::string& keyFile = {});
    void stop();
    void setHandler(Handler handler);
    std::vector<SeenRequest> requests() const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    Handler m_handler;
    std::vector<SeenRequest> m_requests;
};

}  // namespace vireo::test
