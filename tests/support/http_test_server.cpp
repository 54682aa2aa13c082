/*
 * Runs an HTTP or HTTPS server on a background thread, recording each routed request before
 * passing it to a replaceable handler. One mutex guards the record and the handler, which the
 * server's threads share with the caller's. stop(), also run by the destructor, ends the listening
 * thread before the server is freed.
 */
#include "support/http_test_server.h"

#include <httplib.h>

#include <strings.h>

namespace vireo::test {

bool SeenRequest::hasHeader(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return true;
    }
    return false;
}

// The first match wins; an absent header and an empty one both give "", and hasHeader() tells them
// apart.
std::string SeenRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    }
    return {};
}

HttpTestServer::HttpTestServer() = default;

HttpTestServer::~HttpTestServer() { stop(); }

bool HttpTestServer::start(const std::string& host, int port, const std::string& certFile,
                           const std::string& keyFile) {
    if (certFile.empty()) {
        m_server = std::make_unique<httplib::Server>();
    } else {
        m_server = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
        if (!m_server->is_valid()) return false;
    }
    // Idle keep-alive connections hold up stop() for this long.
    m_server->set_keep_alive_timeout(1);
    // Answers go out at once (no Nagle delay), as from a production server.
    m_server->set_tcp_nodelay(true);
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        Handler handler;
        {
            std::lock_guard lock(m_mutex);
            SeenRequest seen{req.method, req.path, {}, req.body};
            for (const auto& header : req.headers) seen.headers.push_back(header);
            m_requests.push_back(std::move(seen));
            // Copied under the lock but called after it, so a slow handler holds up neither
            // requests() nor setHandler() and may call both.
            handler = m_handler;
        }
        if (handler) handler(req, res);
    };
    for (const char* pattern : {".*"}) {
        m_server->Get(pattern, handle);
        m_server->Post(pattern, handle);
        m_server->Put(pattern, handle);
        m_server->Delete(pattern, handle);
    }
    // Bound before the thread exists, so a port already in use makes start() return false.
    if (!m_server->bind_to_port(host.c_str(), port)) return false;
    m_thread = std::thread([server = m_server.get()] { server->listen_after_bind(); });
    while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void HttpTestServer::stop() {
    if (!m_server) return;
    m_server->stop();
    // After a failed start() there is a server but no thread. The join must precede reset(),
    // because the thread holds a raw pointer to the server.
    if (m_thread.joinable()) m_thread.join();
    m_server.reset();
}

void HttpTestServer::setHandler(Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

std::vector<SeenRequest> HttpTestServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

}  // namespace vireo::test
