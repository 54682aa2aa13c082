#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tpvsim {

// A stand-in for a network thermal printer: listens on a loopback port like
// a raw port-9100 printer and keeps each connection's bytes, in memory and in
// a file per connection ("conn-0001.bin", …) when a directory is given. It
// can misbehave on demand: refuse connections, accept and never read, cut a
// ticket off with a reset after its first bytes, or read a few bytes at a
// time with pauses, as a printer busy with its paper does.
// A connection that opens with a real-time status request (DLE EOT n) is a
// status question, not a ticket: it is answered from health() and kept out
// of connections().
class VirtualPrinter {
public:
    // reset: takes the first kResetAfter bytes of a ticket, then closes with
    // a reset (RST) and keeps what it took. slow: takes kSlowChunk bytes of
    // each ticket every kSlowPause. Status questions are answered in both.
    enum class Mode { normal, refuse, stall, reset, slow };
    static constexpr size_t kResetAfter = 64;
    static constexpr size_t kSlowChunk = 16;
    static constexpr int kSlowPauseMs = 10;
    // What the status answers say; `silent` accepts the questions and never answers.
    enum class Health { ready, nearEnd, paperOut, coverOpen, error, silent };

    // "ready", "near_end", "paper_out", "cover_open", "error", "silent".
    static std::optional<Health> healthFromName(const std::string& name);
    static std::string healthName(Health health);
    // The one-byte answer to DLE EOT n in that state.
    static char statusAnswer(Health health, int n);
    // "normal", "refuse", "stall", "reset", "slow".
    static std::optional<Mode> modeFromName(const std::string& name);
    static std::string modeName(Mode mode);

    explicit VirtualPrinter(std::string outputDirectory = {});
    ~VirtualPrinter();

    VirtualPrinter(const VirtualPrinter&) = delete;
    VirtualPrinter& operator=(const VirtualPrinter&) = delete;

    // Port 0 picks a free one; see port().
    bool start(const std::string& host, int port = 0);
    void stop();
    // Returns once the listener follows the new mode.
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    int port() const { return m_port; }
    void setHealth(Health health) { m_health = health; }
    Health health() const { return m_health; }

    // The bytes of every connection so far, in the order they were opened.
    std::vector<std::string> connections() const;
    // Whether each of those connections has been closed by the sender.
    std::vector<bool> closed() const;
    // Every connection's bytes joined, as the paper would show them.
    std::string allBytes() const;
    // How many connections were status questions.
    size_t statusConnections() const;

private:
    void run();
    bool openListener();
    void closeListener();
    // Classifies a connection by its first two bytes, then answers what it asks.
    void received(int fd, size_t index, const char* bytes, size_t count);
    // Reads what the mode lets it from one connection; false once it ended.
    bool readFrom(int fd, size_t index);
    // The connection is over: by its sender, or by a reset of ours.
    void ended(int fd, size_t index, bool reset);
    bool isTicket(size_t index) const;

    std::string m_directory;
    std::string m_host;
    int m_port = 0;
    int m_listenFd = -1;
    bool m_listenerStalls = false;
    int m_wakePipe[2] = {-1, -1};
    std::atomic<Mode> m_mode{Mode::normal};
    std::atomic<Mode> m_appliedMode{Mode::normal};
    std::atomic<Health> m_health{Health::ready};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_connections;
    std::vector<bool> m_closed;
    std::vector<bool> m_statusOnly;
    std::vector<bool> m_classified;
};

}  // namespace tpvsim
