#include "virtual_printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <chrono>
#include <map>

namespace tpvsim {

VirtualPrinter::VirtualPrinter(std::string outputDirectory) : m_directory(std::move(outputDirectory)) {}

VirtualPrinter::~VirtualPrinter() { stop(); }

bool VirtualPrinter::openListener() {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) return false;
    const int yes = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    if (m_mode == Mode::stall) {
        // A small window, inherited by accepted connections: a stalled printer
        // backs the sender up after little data, as a jammed printer does.
        const int small = 4096;
        ::setsockopt(m_listenFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    m_listenerStalls = m_mode == Mode::stall;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    if (::inet_pton(AF_INET, m_host.c_str(), &address.sin_addr) != 1 ||
        ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 16) != 0) {
        closeListener();
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    return true;
}

void VirtualPrinter::closeListener() {
    if (m_listenFd >= 0) ::close(m_listenFd);
    m_listenFd = -1;
}

bool VirtualPrinter::start(const std::string& host, int port) {
    stop();
    m_host = host;
    m_port = port;
    if (!openListener()) return false;
    if (::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        closeListener();
        return false;
    }
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void VirtualPrinter::stop() {
    if (!m_thread.joinable()) return;
    m_stopping = true;
    const char byte = 's';
    [[maybe_unused]] const auto n = ::write(m_wakePipe[1], &byte, 1);
    m_thread.join();
    ::close(m_wakePipe[0]);
    ::close(m_wakePipe[1]);
    closeListener();
}

void VirtualPrinter::setMode(Mode mode) {
    m_mode = mode;
    if (!m_thread.joinable()) return;
    const char byte = 'm';
    [[maybe_unused]] const auto n = ::write(m_wakePipe[1], &byte, 1);
    for (int i = 0; i < 2000 && m_appliedMode != mode; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::vector<std::string> VirtualPrinter::connections() const {
    std::lock_guard lock(m_mutex);
    return m_connections;
}

std::vector<bool> VirtualPrinter::closed() const {
    std::lock_guard lock(m_mutex);
    return m_closed;
}

std::string VirtualPrinter::allBytes() const {
    std::string all;
    for (const std::string& bytes : connections()) all += bytes;
    return all;
}

void VirtualPrinter::run() {
    std::map<int, size_t> clients;  // socket → index in m_connections
    while (!m_stopping) {
        // The listener follows the mode: closed while refusing.
        if (m_listenFd >= 0 && (m_mode == Mode::refuse || m_listenerStalls != (m_mode == Mode::stall))) closeListener();
        if (m_mode != Mode::refuse && m_listenFd < 0) openListener();
        m_appliedMode = m_mode.load();

        std::vector<pollfd> fds{{m_wakePipe[0], POLLIN, 0}};
        if (m_listenFd >= 0) fds.push_back({m_listenFd, POLLIN, 0});
        if (m_mode != Mode::stall) {
            for (const auto& [fd, index] : clients) fds.push_back({fd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 1000) <= 0) continue;

        for (const pollfd& p : fds) {
            if (p.revents == 0) continue;
            if (p.fd == m_wakePipe[0]) {
                char drain[16];
                [[maybe_unused]] const auto n = ::read(m_wakePipe[0], drain, sizeof drain);
            } else if (p.fd == m_listenFd) {
                const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) continue;
                std::lock_guard lock(m_mutex);
                clients[client] = m_connections.size();
                m_connections.emplace_back();
                m_closed.push_back(false);
            } else {
                char buffer[65536];
                const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
                const size_t index = clients[p.fd];
                if (n > 0) {
                    std::lock_guard lock(m_mutex);
                    m_connections[index].append(buffer, static_cast<size_t>(n));
                    continue;
                }
                ::close(p.fd);
                clients.erase(p.fd);
                {
                    std::lock_guard lock(m_mutex);
                    m_closed[index] = true;
                }
                if (!m_directory.empty()) {
                    char name[32];
                    std::snprintf(name, sizeof name, "/conn-%04zu.bin", index + 1);
                    std::ofstream out(m_directory + name, std::ios::binary);
                    std::lock_guard lock(m_mutex);
                    out << m_connections[index];
                }
            }
        }
    }
    for (const auto& [fd, index] : clients) ::close(fd);
}

}  // namespace tpvsim
