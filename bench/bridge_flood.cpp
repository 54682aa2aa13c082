// What a flood of idle connections costs the print bridge, and whether a
// real client still gets its ticket printed meanwhile. A separate process
// (python3) opens CONNECTIONS connections to the bridge on 127.0.0.1, sends
// KIB KiB on each and keeps them open without a word; then a real client
// sends a ticket and closes. Prints this process's resident memory and open
// descriptors before and during the flood, and whether the ticket printed.
//   bridge_flood [CONNECTIONS] [KIB]      (default 200, 256)
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/raw_spooler.h"
#include "core/services/windows_print_bridge.h"

namespace {

class CountingSpooler final : public vireo::RawSpooler {
public:
    std::vector<vireo::InstalledPrinter> listInstalledPrinters() override { return {{"Caja"}}; }
    bool sendRawBytes(const std::string&, std::string_view bytes) override {
        documents.emplace_back(bytes);
        return true;
    }
    std::vector<std::string> documents;
};

double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

qsizetype openDescriptors() { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot).size(); }

void pump(int ms) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Opens the idle connections, says "flooded", waits for "ticket", sends one
// real ticket and closes it, says "sent", then holds the rest until stdin ends.
const char* const kFlooder = R"(
import socket, sys
port, count, kib = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
held = []
for i in range(count):
    s = socket.create_connection(("127.0.0.1", port))
    s.setblocking(False)
    try:
        s.send(b"x" * (kib * 1024))
    except (BlockingIOError, ConnectionError):
        pass
    held.append(s)
print("flooded", flush=True)
sys.stdin.readline()
real = socket.create_connection(("127.0.0.1", port))
real.sendall(b"\x1b@Ticket real\n")
real.shutdown(socket.SHUT_WR)
real.settimeout(10)
try:
    real.recv(1)
except OSError:
    pass
print("sent", flush=True)
sys.stdin.readline()
)";

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int connections = argc > 1 ? std::atoi(argv[1]) : 200;
    const int kib = argc > 2 ? std::atoi(argv[2]) : 256;
    auto spooler = std::make_shared<CountingSpooler>();
    vireo::WindowsPrintBridge bridge(spooler);
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    bool started = false;
    [&]() -> QCoro::Task<void> {
        co_await bridge.start(port, QStringLiteral("Caja"));
        started = true;
    }();
    if (!started) {
        std::fprintf(stderr, "the bridge did not start\n");
        return 1;
    }
    pump(200);
    const double rssBefore = residentMb();
    const qsizetype fdsBefore = openDescriptors();

    QProcess flooder;
    flooder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    flooder.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kFlooder), QString::number(port),
                                              QString::number(connections), QString::number(kib)});
    const auto waitFor = [&flooder](const QByteArray& word) {
        const QDeadlineTimer deadline(120000);
        QByteArray said;
        while (!said.contains(word) && !deadline.hasExpired() && flooder.state() != QProcess::NotRunning) {
            pump(50);
            said += flooder.readAllStandardOutput();
        }
        return said.contains(word);
    };
    if (!waitFor("flooded")) {
        std::fprintf(stderr, "the flood did not complete\n");
        return 1;
    }
    pump(2000);  // whatever is still in flight arrives
    const double rssFlood = residentMb();
    const qsizetype fdsFlood = openDescriptors();
    flooder.write("\n");
    const bool sent = waitFor("sent");
    pump(500);
    const bool printed = sent && !spooler->documents.empty() && spooler->documents.back() == "\x1b@Ticket real\n";
    flooder.closeWriteChannel();
    flooder.waitForFinished(10000);

    std::printf("flood: %d idle connections, %d KiB sent on each\n", connections, kib);
    std::printf("resident memory: %.1f MB before, %.1f MB during the flood (%+.1f MB)\n", rssBefore, rssFlood,
                rssFlood - rssBefore);
    std::printf("open descriptors: %lld before, %lld during the flood\n", static_cast<long long>(fdsBefore),
                static_cast<long long>(fdsFlood));
    std::printf("a real client's ticket during the flood: %s\n", printed ? "printed" : "NOT printed");
    return printed ? 0 : 1;
}
