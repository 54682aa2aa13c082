/*
 * Plays a network printer on one background thread, which polls the listener, the accepted sockets
 * and a wake pipe. start() opens the listener and the pipe before launching run(); stop() and
 * setMode() write to the pipe so the loop reacts at once. Bytes go from readFrom() to received(),
 * which records them and answers status questions, and ended() closes the socket and may save the
 * ticket to a file. Each connection has one index into four parallel vectors guarded by m_mutex,
 * while mode, health and the stop flag are atomics.
 */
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
#include <thread>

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
    // The small buffer has to be set before connections arrive, so run() compares this flag with
    // the mode and replaces the listener on entering or leaving stall.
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
    // With port 0 the system picks a port; storing it makes a later reopening by run() bind the
    // same one.
    m_port = ntohs(address.sin_port);
    return true;
}

void VirtualPrinter::closeListener() {
    if (m_listenFd >= 0) ::close(m_listenFd);
    m_listenFd = -1;
}

bool VirtualPrinter::start(const std::string& host, int port) {
    // Recorded connections are not cleared, so a restart adds to the earlier ones.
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
    // The flag is set before the byte is written, so the woken loop sees it; without the byte,
    // poll() could sleep up to a second. The pipe is closed only after the join, since the thread
    // reads from it.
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
    // Waits until run() reports the mode as applied, for at most 2000 sleeps of a millisecond;
    // with no thread running, the mode is just stored for the next start().
    for (int i = 0; i < 2000 && m_appliedMode != mode; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::optional<VirtualPrinter::Health> VirtualPrinter::healthFromName(const std::string& name) {
    if (name == "ready") return Health::ready;
    if (name == "near_end") return Health::nearEnd;
    if (name == "paper_out") return Health::paperOut;
    if (name == "cover_open") return Health::coverOpen;
    if (name == "error") return Health::error;
    if (name == "silent") return Health::silent;
    return std::nullopt;
}

std::string VirtualPrinter::healthName(Health health) {
    switch (health) {
        case Health::ready: return "ready";
        case Health::nearEnd: return "near_end";
        case Health::paperOut: return "paper_out";
        case Health::coverOpen: return "cover_open";
        case Health::error: return "error";
        case Health::silent: return "silent";
    }
    return "ready";
}

std::optional<VirtualPrinter::Mode> VirtualPrinter::modeFromName(const std::string& name) {
    for (const Mode mode : {Mode::normal, Mode::refuse, Mode::stall, Mode::reset, Mode::slow}) {
        if (modeName(mode) == name) return mode;
    }
    return std::nullopt;
}

std::string VirtualPrinter::modeName(Mode mode) {
    switch (mode) {
        case Mode::normal: return "normal";
        case Mode::refuse: return "refuse";
        case Mode::stall: return "stall";
        case Mode::reset: return "reset";
        case Mode::slow: return "slow";
    }
    return "normal";
}

char VirtualPrinter::statusAnswer(Health health, int n) {
    // Bits 1 and 4 are always set. Printer status: bit 3 offline. Offline
    // cause: bit 2 cover open, bit 5 stopped at paper end, bit 6 error.
    // Paper sensor: bits 2-3 near end, bits 5-6 out.
    constexpr char base = 0x12;
    // Paper out answers 0x1A to n = 1, 0x32 to n = 2 and 0x7E to n = 4. Near end leaves the
    // printer online and shows only for n = 4, as 0x1E.
    const bool offline = health == Health::paperOut || health == Health::coverOpen || health == Health::error;
    switch (n) {
        case 1: return static_cast<char>(base | (offline ? 0x08 : 0));
        case 2:
            if (health == Health::paperOut) return base | 0x20;
            if (health == Health::coverOpen) return base | 0x04;
            if (health == Health::error) return base | 0x40;
            return base;
        case 4:
            if (health == Health::paperOut) return base | 0x6C;
            if (health == Health::nearEnd) return base | 0x0C;
            return base;
        default: return base;
    }
}

std::vector<std::string> VirtualPrinter::connections() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> printed;
    for (size_t i = 0; i < m_connections.size(); ++i) {
        // A connection with fewer than two bytes is not classified yet and is listed as a ticket,
        // so an entry may disappear once it proves to be a status question.
        if (!m_statusOnly[i]) printed.push_back(m_connections[i]);
    }
    return printed;
}

std::vector<bool> VirtualPrinter::closed() const {
    std::lock_guard lock(m_mutex);
    std::vector<bool> printed;
    for (size_t i = 0; i < m_closed.size(); ++i) {
        if (!m_statusOnly[i]) printed.push_back(m_closed[i]);
    }
    return printed;
}

size_t VirtualPrinter::statusConnections() const {
    std::lock_guard lock(m_mutex);
    size_t count = 0;
    for (const bool status : m_statusOnly) count += status ? 1 : 0;
    return count;
}

void VirtualPrinter::received(int fd, size_t index, const char* bytes, size_t count) {
    std::string questions;
    {
        std::lock_guard lock(m_mutex);
        std::string& kept = m_connections[index];
        kept.append(bytes, count);
        // Decided once, on the accumulated bytes, so a request split after its first byte is still
        // recognised.
        if (!m_classified[index] && kept.size() >= 2) {
            m_classified[index] = true;
            m_statusOnly[index] = kept[0] == 0x10 && kept[1] == 0x04;
        }
        if (!m_statusOnly[index]) return;
        // Answered as they come; an incomplete request waits for its last byte.
        const size_t whole = kept.size() - kept.size() % 3;
        questions = kept.substr(0, whole);
        kept.erase(0, whole);
    }
    // The questions were copied out so that the socket writes happen without m_mutex, and one
    // health value answers the whole batch.
    const Health health = m_health;
    if (health == Health::silent) return;
    for (size_t i = 0; i + 2 < questions.size(); i += 3) {
        if (questions[i] != 0x10 || questions[i + 1] != 0x04) continue;
        const char answer = statusAnswer(health, questions[i + 2]);
        [[maybe_unused]] const auto n = ::write(fd, &answer, 1);
    }
}

bool VirtualPrinter::isTicket(size_t index) const {
    std::lock_guard lock(m_mutex);
    return m_classified[index] && !m_statusOnly[index];
}

bool VirtualPrinter::readFrom(int fd, size_t index) {
    const Mode mode = m_mode;
    size_t limit = 65536;
    if (mode == Mode::slow) limit = kSlowChunk;
    if (mode == Mode::reset) {
        size_t kept = 0;
        bool status = false;
        {
            std::lock_guard lock(m_mutex);
            kept = m_connections[index].size();
            status = m_statusOnly[index];
        }
        // Read in step with kResetAfter until the connection shows what it is.
        if (!status && kept >= kResetAfter) {
            // Reached when the socket is ready again after the limit; testing this first also
            // keeps the subtraction below from wrapping after a switch from another mode.
            ended(fd, index, true);
            return false;
        }
        // With 40 bytes kept, at most 24 more are read, so the record stops at exactly 64.
        if (!status) limit = kResetAfter - kept;
    }
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, limit);
    // Zero is the sender's orderly close and a negative value an error; both end the connection,
    // and false tells run() to forget the descriptor.
    if (n <= 0) {
        ended(fd, index, false);
        return false;
    }
    received(fd, index, buffer, static_cast<size_t>(n));
    // This sleeps on the only thread, so the other connections wait as well.
    if (mode == Mode::slow && isTicket(index)) std::this_thread::sleep_for(std::chrono::milliseconds(kSlowPauseMs));
    return true;
}

void VirtualPrinter::ended(int fd, size_t index, bool reset) {
    if (reset) {
        // No lingering: the close sends RST at once, as a printer that reboots does.
        const linger abort{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::close(fd);
    std::lock_guard lock(m_mutex);
    // Set for our own resets too. The lock is held until the file below is closed, so a caller
    // that sees the connection as closed does not find a half-written file.
    m_closed[index] = true;
    if (m_directory.empty() || m_statusOnly[index]) return;
    // Numbered as connections() lists them: status questions do not count.
    size_t number = 0;
    // With a status question at index 0 and tickets at 1 and 2, index 2 gives number 2 and
    // conn-0002.bin.
    for (size_t i = 0; i <= index; ++i) number += m_statusOnly[i] ? 0 : 1;
    char name[32];
    std::snprintf(name, sizeof name, "/conn-%04zu.bin", number);
    std::ofstream out(m_directory + name, std::ios::binary);
    out << m_connections[index];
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
        // A listener just closed for a change of buffer size is reopened here on the same port; a
        // failed attempt is repeated on the next pass.
        if (m_mode != Mode::refuse && m_listenFd < 0) openListener();
        // Published after the listener has been adjusted, because setMode() waits for this value.
        m_appliedMode = m_mode.load();

        std::vector<pollfd> fds{{m_wakePipe[0], POLLIN, 0}};
        if (m_listenFd >= 0) fds.push_back({m_listenFd, POLLIN, 0});
        // Stalled sockets are left out: nothing reads them, and a readable one would make poll()
        // return at once in a tight loop.
        if (m_mode != Mode::stall) {
            for (const auto& [fd, index] : clients) fds.push_back({fd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 1000) <= 0) continue;

        // The list is a snapshot, so `clients` can change during the loop. The listener comes
        // before the clients, so accept4() cannot reuse a descriptor closed in this same pass.
        for (const pollfd& p : fds) {
            if (p.revents == 0) continue;
            if (p.fd == m_wakePipe[0]) {
                char drain[16];
                [[maybe_unused]] const auto n = ::read(m_wakePipe[0], drain, sizeof drain);
            } else if (p.fd == m_listenFd) {
                const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) continue;
                std::lock_guard lock(m_mutex);
                // Entries are only appended, so the index stays valid; the four vectors must grow
                // together.
                clients[client] = m_connections.size();
                m_connections.emplace_back();
                m_closed.push_back(false);
                m_statusOnly.push_back(false);
                m_classified.push_back(false);
            } else if (!readFrom(p.fd, clients[p.fd])) {
                clients.erase(p.fd);
            }
        }
    }
    // Connections still open at stop() bypass ended(): they are not marked closed and no file is
    // written for them.
    for (const auto& [fd, index] : clients) ::close(fd);
}

}  // namespace tpvsim
