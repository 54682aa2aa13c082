// Times the print bridge with a 1 MiB document, from the moment its client
// closes the connection:
//   1. to the spooler's call, over a spooler that only records (the bridge's
//      own cost: reading what is still in flight and handing it over);
//   2. through the CUPS spooler of a private daemon and a raw queue to the
//      last byte at the TCP listener the queue points at (skipped when CUPS
//      is not installed).
// The client and the listener run in threads of their own, as separate
// programs would, and take their times on the same steady clock. Every
// delivery is compared with what was sent: a changed one is an error.
//   bridge_latency [RUNS] [CUPS_RUNS]      (default 20, 5)
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/platform/raw_spooler.h"
#include "core/services/windows_print_bridge.h"
#include "support/await.h"
#include "support/private_cups.h"

using namespace vireo;
using Clock = std::chrono::steady_clock;

namespace {

constexpr qsizetype kDocumentBytes = 1024 * 1024;
const QString kQueue = QStringLiteral("vireo-bench");

// Bytes that repeat nowhere, so a chunk delivered twice or out of order shows.
QByteArray document() {
    QByteArray bytes(kDocumentBytes, '\0');
    QRandomGenerator generator(20261215);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / qsizetype(sizeof(quint32)));
    return bytes;
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Runs the event loop until `done` holds or the time is up; true when it holds.
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done()) return true;
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired()) loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

// A client program: connects, sends the document, and closes once the kernel
// holds every byte. Runs in its own thread; the returned moment is the close.
class Client final {
public:
    Client(quint16 port, QByteArray bytes)
        : m_thread([this, port, bytes = std::move(bytes)] { m_closedAt = send(port, bytes); }) {}
    ~Client() {
        if (m_thread.joinable()) m_thread.join();
    }

    // Waits for the thread; empty when the document could not be sent.
    std::optional<Clock::time_point> closedAt() {
        if (m_thread.joinable()) m_thread.join();
        return m_closedAt;
    }

private:
    static std::optional<Clock::time_point> send(quint16 port, const QByteArray& bytes) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        if (!socket.waitForConnected(5000)) return std::nullopt;
        socket.write(bytes);
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(30000)) return std::nullopt;
        }
        const Clock::time_point closing = Clock::now();
        socket.close();
        return closing;
    }

    std::optional<Clock::time_point> m_closedAt;
    std::thread m_thread;
};

// A spooler that only notes when it was called and with what. The bridge
// calls it from a thread of its own.
class RecordingSpooler final : public RawSpooler {
public:
    struct Call {
        Clock::time_point at;
        QByteArray bytes;
    };

    std::vector<InstalledPrinter> listInstalledPrinters() override { return {{kQueue.toStdString()}}; }

    bool sendRawBytes(const std::string&, std::string_view bytes) override {
        const Clock::time_point at = Clock::now();
        const std::lock_guard lock(m_mutex);
        m_calls.push_back({at, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))});
        return true;
    }
    std::size_t count() const {
        const std::lock_guard lock(m_mutex);
        return m_calls.size();
    }
    Call last() const {
        const std::lock_guard lock(m_mutex);
        return m_calls.back();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// What the printer behind a raw queue sees: one connection after another,
// read in a thread of its own so that the last byte is timed when it arrives,
// whatever the bridge's thread is doing.
class TimedListener final {
public:
    struct Delivery {
        QByteArray bytes;
        Clock::time_point lastByte;
    };

    TimedListener() {
        std::future<quint16> port = m_bound.get_future();
        m_thread = std::thread([this] { serve(); });
        m_port = port.get();
    }

    ~TimedListener() {
        m_stopping = true;
        m_thread.join();
    }

    quint16 port() const { return m_port; }

    std::size_t count() const {
        const std::lock_guard lock(m_mutex);
        return m_deliveries.size();
    }

    Delivery at(std::size_t index) const {
        const std::lock_guard lock(m_mutex);
        return m_deliveries.at(index);
    }

private:
    void serve() {
        QTcpServer server;
        const bool listening = server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        m_bound.set_value(listening ? server.serverPort() : 0);
        if (!listening) return;
        while (!m_stopping) {
            if (!server.waitForNewConnection(100)) continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            Delivery delivery{{}, Clock::now()};
            // Ends when the sender closes (or goes silent for 10 s).
            while (socket->bytesAvailable() > 0 || socket->waitForReadyRead(10000)) {
                delivery.bytes.append(socket->readAll());
                delivery.lastByte = Clock::now();
            }
            const QByteArray rest = socket->readAll();
            if (!rest.isEmpty()) {
                delivery.bytes.append(rest);
                delivery.lastByte = Clock::now();
            }
            const std::lock_guard lock(m_mutex);
            m_deliveries.push_back(std::move(delivery));
        }
    }

    std::promise<quint16> m_bound;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::vector<Delivery> m_deliveries;
    std::thread m_thread;
};

struct Summary {
    double median;
    double p90;
    double max;
};

Summary summarise(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    const double median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    // Nearest rank: the smallest time that at least 90 % of the runs reach.
    const auto rank = static_cast<std::size_t>(std::ceil(0.9 * double(n)));
    return {median, times[std::max<std::size_t>(rank, 1) - 1], times.back()};
}

// A failure that leaves no figure to print.
class BenchError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void checkDelivery(const char* where, int run, const QByteArray& received, const QByteArray& sent) {
    if (received == sent) return;
    char message[200];
    std::snprintf(message, sizeof message, "%s, run %d: the %lld bytes that arrived are not the %lld sent", where,
                  run, qlonglong(received.size()), qlonglong(sent.size()));
    throw BenchError(message);
}

quint16 startBridge(WindowsPrintBridge& bridge) {
    // Port 0: the system picks a free one, so the bench never meets a port in use.
    test::await(bridge.start(0, kQueue));
    return bridge.port().value_or(0);
}

void toSpooler(int runs, const QByteArray& sent) {
    auto spooler = std::make_shared<RecordingSpooler>();
    WindowsPrintBridge bridge(spooler);
    const quint16 port = startBridge(bridge);
    std::vector<double> times;
    for (int run = 1; run <= runs; ++run) {
        Client client(port, sent);
        const auto called = [&] { return spooler->count() == std::size_t(run); };
        if (!runUntil(called, 30000)) throw BenchError("the spooler was not called within 30 s");
        const std::optional<Clock::time_point> closed = client.closedAt();
        if (!closed) throw BenchError("the client could not send the document");
        const RecordingSpooler::Call call = spooler->last();
        checkDelivery("spooler", run, call.bytes, sent);
        times.push_back(millisecondsBetween(*closed, call.at));
    }
    const Summary summary = summarise(times);
    std::printf("bridge, 1 MiB from the client's close to the spooler call (recording spooler), %d runs:\n", runs);
    std::printf("  median %.2f ms, p90 %.2f ms, max %.2f ms  (target: <= 20 ms median)\n", summary.median,
                summary.p90, summary.max);
}

void throughCups(int runs, const QByteArray& sent) {
    std::printf("bridge through CUPS, 1 MiB from the client's close to the last byte at the raw queue's "
                "listener, %d runs:\n",
                runs);
    if (!test::PrivateCups::installed()) {
        std::printf("  skipped: %s or %s is not installed (Debian packages cups, cups-client)\n",
                    qPrintable(test::PrivateCups::daemonPath()), qPrintable(test::PrivateCups::adminPath()));
        return;
    }
    test::PrivateCups cups;
    const QString started = cups.start();
    if (!started.isEmpty()) throw BenchError("the private cupsd did not start: " + started.toStdString());
    // Before the first spooler call: the CUPS library reads it once.
    qputenv("CUPS_SERVER", cups.socketPath().toUtf8());
    TimedListener listener;
    if (listener.port() == 0) throw BenchError("the listener could not bind a port on 127.0.0.1");
    const QString added = cups.addRawQueue(kQueue, listener.port());
    if (!added.isEmpty()) throw BenchError("lpadmin: " + added.toStdString());

    WindowsPrintBridge bridge(std::make_shared<SystemRawSpooler>());
    const quint16 port = startBridge(bridge);
    std::vector<double> times;
    for (int run = 1; run <= runs; ++run) {
        Client client(port, sent);
        const auto delivered = [&] { return listener.count() == std::size_t(run); };
        if (!runUntil(delivered, 60000)) {
            throw BenchError("nothing reached the listener within 60 s: " + cups.log().toStdString());
        }
        const std::optional<Clock::time_point> closed = client.closedAt();
        if (!closed) throw BenchError("the client could not send the document");
        const TimedListener::Delivery delivery = listener.at(std::size_t(run - 1));
        checkDelivery("CUPS listener", run, delivery.bytes, sent);
        times.push_back(millisecondsBetween(*closed, delivery.lastByte));
        std::printf("  run %d: %.1f ms\n", run, times.back());
    }
    const Summary summary = summarise(times);
    std::printf("  median %.1f ms, max %.1f ms\n", summary.median, summary.max);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int cupsRuns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const QByteArray sent = document();
    try {
        toSpooler(runs, sent);
        throughCups(cupsRuns, sent);
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "bridge_latency: error: %s\n", error.what());
        return 1;
    }
    return 0;
}
