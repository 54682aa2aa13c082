#include <QElapsedTimer>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/services/network_printer_scanner.h"
#include "virtual_printer.h"
#include "support/await.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

// Counts the connections it is offered and closes each at once.
class CountingListener final : public QTcpServer {
public:
    // A connection the kernel has completed but the event loop has not yet delivered is missing
    // from this count, so a test that expects 0 has to wait a little before it reads it.
    int offered() const { return m_offered; }

protected:
    // Replaces QTcpServer's own handling, which would wrap the descriptor in a socket and queue
    // it. The descriptor therefore belongs to this method, and without the close it would leak and
    // the peer would see an open connection.
    void incomingConnection(qintptr descriptor) override {
        ++m_offered;
        ::close(static_cast<int>(descriptor));
    }

private:
    int m_offered = 0;
};

// Listeners on loopback addresses, the only hosts a scan here ever reaches.
class Loopback {
public:
    // Listens on `address` (port 0: any free one) and gives the port, or 0.
    quint16 listen(const QString& address, quint16 port = 0) {
        // Held by pointer because a QTcpServer can be neither copied nor moved, while the vector
        // has to move its elements as it grows.
        auto listener = std::make_unique<CountingListener>();
        // Asking for a port that is already taken at this address fails here and gives 0. Callers
        // that need the same number on several hosts compare the result with the port they asked
        // for.
        if (!listener->listen(QHostAddress(address), port)) return 0;
        const quint16 bound = listener->serverPort();
        m_listeners.push_back(std::move(listener));
        return bound;
    }
    // Matches both address and port, since tests open one port on several hosts and several ports
    // on one host. The reference stays valid when more listeners are added, because the vector
    // holds pointers. A miss aborts the test program.
    const CountingListener& at(const QString& address, quint16 port) const {
        for (const auto& listener : m_listeners) {
            if (listener->serverAddress() == QHostAddress(address) && listener->serverPort() == port) return *listener;
        }
        qFatal("no listener at that address");
    }
    // A port that nothing listens on at `address` just now.
    static quint16 closedPort(const QString& address) {
        // The system picks a free port for the probe, and its destructor closes it again once the
        // number has been read for the return value. Connections to that port are then refused.
        QTcpServer probe;
        if (!probe.listen(QHostAddress(address), 0)) return 0;
        return probe.serverPort();
    }

private:
    // Keeps the ports open until the Loopback goes out of scope, so it has to outlive the scan
    // that is to find them.
    std::vector<std::unique_ptr<CountingListener>> m_listeners;
};

// A port where connections hang like those to a host that drops them: the
// listener's one-place queue is filled by a connection of its own, so further
// attempts get no answer at all and only a time-out ends them.
class HangingPort {
public:
    HangingPort() = default;
    // The object owns two raw descriptors; a copy would close them a second time.
    HangingPort(const HangingPort&) = delete;
    HangingPort& operator=(const HangingPort&) = delete;
    // Open may stop halfway, so each descriptor is closed only if it was obtained.
    ~HangingPort() {
        if (m_filler >= 0) ::close(m_filler);
        if (m_listener >= 0) ::close(m_listener);
    }
    // Port 0: any free one. Gives the port, or 0.
    quint16 open(const QString& host, quint16 port = 0) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
        auto* raw = reinterpret_cast<sockaddr*>(&address);
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The backlog of 0 gives the one-place queue on Linux. Nothing ever accepts from this
        // listener, so a connection that enters the queue stays there.
        if (::bind(m_listener, raw, sizeof address) != 0 || ::listen(m_listener, 0) != 0) return 0;
        // With port 0 the system chose the number at bind, and getsockname writes it back into the
        // address. Both the connect below and the returned port depend on that.
        socklen_t length = sizeof address;
        ::getsockname(m_listener, raw, &length);
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        // The kernel completes this connection without an accept, so the blocking call returns and
        // the queue's one place is taken before a scanner tries the port.
        if (::connect(m_filler, raw, sizeof address) != 0) return 0;
        return ntohs(address.sin_port);
    }

private:
    int m_listener = -1;
    int m_filler = -1;
};

// Captures the prefix by value, so the source still works when the scanner calls it after the
// argument is gone.
NetworkPrinterScanner::PrefixSource onlyPrefix(const QString& prefix) {
    return [prefix] { return QStringList{prefix}; };
}

// No reverse DNS: names come from the test.
NetworkPrinterScanner::NameLookup noNames() {
    return [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
}

// The order of the ports is kept, because it decides the order of the probes. Tests that measure
// time replace the probe time-out with their own.
NetworkScanSettings quickSettings(QList<int> ports, int batchSize = 48) {
    NetworkScanSettings settings;
    settings.ports = std::move(ports);
    settings.batchSize = batchSize;
    settings.probeTimeout = 2s;
    settings.lookupTimeout = 200ms;
    return settings;
}

// Runs one whole scan and gives its candidates in the order they were emitted. It depends on
// finished coming after scan() has returned: the wait looks for a new emission, so one from inside
// scan() would be missed. If the scan has not finished after 60 seconds the result is an empty
// list.
QList<PrinterCandidate> collect(NetworkPrinterScanner& scanner) {
    QList<PrinterCandidate> found;
    QObject::connect(&scanner, &NetworkPrinterScanner::candidate, &scanner,
                     [&found](const PrinterCandidate& c) { found.append(c); });
    QSignalSpy finished(&scanner, &NetworkPrinterScanner::finished);
    scanner.scan();
    if (!finished.wait(60000)) return {};
    // The slot writes through a reference to the local list, so it must be gone before the
    // function returns. The null receiver matches every connection to this signal, so one made by
    // the caller would be dropped too.
    QObject::disconnect(&scanner, &NetworkPrinterScanner::candidate, nullptr, nullptr);
    return found;
}

// Sets both flags that discovery requires; the row for interfaces down or not running shows that
// IsUp alone is not enough.
InterfaceAddress up(const char* address) {
    return {QHostAddress(QString::fromLatin1(address)), QNetworkInterface::IsUp | QNetworkInterface::IsRunning};
}
// Differs from up() by the loopback flag alone, so an interface built here is not left out for
// being down.
InterfaceAddress loopback(const char* address) {
    return {QHostAddress(QString::fromLatin1(address)),
            QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::IsLoopBack};
}

// Builds an expected candidate. Equality ignores the name, so comparing with this result proves
// nothing about the hostname; hostnameFromLookup checks that field by itself.
PrinterCandidate device(const QString& host, int port, std::optional<QString> name = std::nullopt) {
    return PrinterCandidate{host, port, std::move(name)};
}

}  // namespace

class TstNetworkPrinterScanner final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void prefixesFromInterfaces_data() {
        QTest::addColumn<QList<InterfaceAddress>>("addresses");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one network") << QList{up("192.168.1.20")} << QStringList{QStringLiteral("192.168.1")};
        QTest::newRow("loopback and link-local left out")
            << QList{loopback("127.0.0.1"), up("169.254.3.4"), up("10.0.5.9")} << QStringList{QStringLiteral("10.0.5")};
        // Here the interface carries no loopback flag, so the address alone has to rule it out.
        QTest::newRow("loopback address on an ordinary interface left out")
            << QList{up("127.0.1.1")} << QStringList{};
        QTest::newRow("IPv6 left out") << QList{up("fe80::1"), up("2001:db8::5"), up("192.168.7.3")}
                                       << QStringList{QStringLiteral("192.168.7")};
        QTest::newRow("two addresses in one /24 give it once, in first-seen order")
            << QList{up("10.1.2.3"), up("192.168.0.9"), up("10.1.2.200")}
            << QStringList{QStringLiteral("10.1.2"), QStringLiteral("192.168.0")};
        QTest::newRow("only loopback") << QList{loopback("127.0.0.1"), loopback("::1")} << QStringList{};
        QTest::newRow("public addresses left out")
            << QList{up("203.0.113.7"), up("8.8.4.4"), up("172.32.0.1"), up("172.31.9.9")}
            << QStringList{QStringLiteral("172.31.9")};
        // The first address is up but not running and the second has no flags at all, so a check
        // of either flag alone would not be enough to describe the rule.
        QTest::newRow("an interface down or not running left out")
            << QList{InterfaceAddress{QHostAddress(QStringLiteral("192.168.5.2")), QNetworkInterface::IsUp},
                     InterfaceAddress{QHostAddress(QStringLiteral("192.168.6.2")), QNetworkInterface::InterfaceFlags()},
                     up("192.168.7.2")}
            << QStringList{QStringLiteral("192.168.7")};
        // Forty distinct networks, 10.0.0 to 10.0.39, of which the first sixteen, 10.0.0 to
        // 10.0.15, are expected. The limit cuts off the end of the list and keeps its order.
        QList<InterfaceAddress> many;
        QStringList first16;
        for (int i = 0; i < 40; ++i) {
            many.append(up(QStringLiteral("10.0.%1.5").arg(i).toLatin1().constData()));
            if (i < 16) first16 << QStringLiteral("10.0.%1").arg(i);
        }
        QTest::newRow("at most 16 networks") << many << first16;
    }
    void prefixesFromInterfaces() {
        QFETCH(QList<InterfaceAddress>, addresses);
        QFETCH(QStringList, expected);
        QCOMPARE(NetworkPrinterScanner::subnetPrefixes(addresses), expected);
    }

    void prefixesFromSetting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // A loopback prefix is accepted from the setting although discovery from interfaces leaves
        // loopback out. That lets a scan be confined to the machine itself.
        QTest::newRow("one") << QStringLiteral("127.0.0") << QStringList{QStringLiteral("127.0.0")};
        // Blanks around an entry are trimmed, the second 127.0.0 is dropped, and the empty entry
        // after the last comma is ignored.
        QTest::newRow("blanks, repeats")
            << QStringLiteral(" 127.0.0 , 127.0.3,127.0.0,")
            << QStringList{QStringLiteral("127.0.0"), QStringLiteral("127.0.3")};
        // The rejected entries have four parts, two parts, a number above 255, letters, a negative
        // number and a blank inside. A bad entry is skipped without spoiling the list, so 127.0.9
        // remains.
        QTest::newRow("not prefixes left out")
            << QStringLiteral("127.0.0.1,127.0,256.0.0,a.b.c,127.0.-1,127. 0.4,127.0.9")
            << QStringList{QStringLiteral("127.0.9")};
        QTest::newRow("empty") << QString() << QStringList{};
    }
    void prefixesFromSetting() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(NetworkPrinterScanner::prefixesFromSetting(text), expected);
    }

    // The setting is what keeps a scan off a real network: when present it
    // must be the whole answer, and interface discovery must not even run.
    void settingReplacesDiscovery_data() {
        // The optionals keep "not set" apart from "set to an empty string", which lead to opposite
        // results: the interfaces in the first case, no scan in the second.
        QTest::addColumn<std::optional<QString>>("environment");
        QTest::addColumn<std::optional<QString>>("ini");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("discovers");
        QTest::newRow("environment") << std::optional(QStringLiteral("127.0.5")) << std::optional<QString>()
                                     << QStringList{QStringLiteral("127.0.5")} << false;
        QTest::newRow("environment over ini") << std::optional(QStringLiteral("127.0.5"))
                                              << std::optional(QStringLiteral("127.0.6"))
                                              << QStringList{QStringLiteral("127.0.5")} << false;
        QTest::newRow("ini list") << std::optional<QString>() << std::optional(QStringLiteral("127.0.6, 127.0.7"))
                                  << QStringList{QStringLiteral("127.0.6"), QStringLiteral("127.0.7")} << false;
        // The optional holds a value here, an empty one. Falling back to the interfaces would scan
        // a real network that the setting was meant to exclude.
        QTest::newRow("set but empty scans nothing")
            << std::optional(QString()) << std::optional<QString>() << QStringList{} << false;
        QTest::newRow("no setting: the interfaces") << std::optional<QString>() << std::optional<QString>()
                                                    << QStringList{QStringLiteral("192.168.1")} << true;
    }
    void settingReplacesDiscovery() {
        QFETCH(std::optional<QString>, environment);
        QFETCH(std::optional<QString>, ini);
        QFETCH(QStringList, expected);
        QFETCH(bool, discovers);
        QTemporaryDir dir;
        // When the row has no ini value the file is never written, so this path names a file that
        // does not exist.
        const QString iniPath = dir.filePath(QStringLiteral("vireo-agent.ini"));
        if (ini) {
            // The file object ends with this block, which flushes and closes it before
            // configuredPrefixes reads the path.
            QFile file(iniPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The value is written without quotes. QSettings reads an unquoted value with commas
            // as a list of strings, not as one string, and the "ini list" row covers that form.
            file.write("[scan]\nsubnets=" + ini->toUtf8() + "\n");
        }
        // Starts empty instead of copying the process's environment, so a variable set on the
        // machine that runs the test cannot change the outcome.
        QProcessEnvironment env;
        if (environment) env.insert(QStringLiteral("VIREO_SCAN_SUBNETS"), *environment);
        bool discovered = false;
        // Stands in for the real interfaces and records that it was asked. The prefixes alone
        // would not show a discovery that ran and was then discarded.
        const auto interfaces = [&discovered] {
            discovered = true;
            return QList{loopback("127.0.0.1"), up("192.168.1.20")};
        };
        QCOMPARE(NetworkPrinterScanner::configuredPrefixes(iniPath, env, interfaces), expected);
        QCOMPARE(discovered, discovers);
    }

    void noPrefixesEndsAtOnce() {
        NetworkPrinterScanner scanner([] { return QStringList{}; }, quickSettings({9100}), noNames());
        QSignalSpy candidates(&scanner, &NetworkPrinterScanner::candidate);
        QSignalSpy finished(&scanner, &NetworkPrinterScanner::finished);
        QElapsedTimer clock;
        clock.start();
        scanner.scan();
        QCOMPARE(finished.count(), 0);  // never from inside scan()
        QVERIFY(finished.wait(2000));
        // Well below the 2 second probe time-out, so the scan cannot have waited for a probe.
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(candidates.count(), 0);
        QVERIFY(!scanner.isScanning());
    }

    // Probes are collected in probe order: host by host, and on each host the
    // ports in the settings' order (not numeric order). With a long time-out
    // the scan is only quick if refused connections fail at once.
    void reportsOpenPortsInProbeOrder() {
        const QString prefix = QStringLiteral("127.0.77");
        const QString a2 = prefix + QStringLiteral(".2"), a7 = prefix + QStringLiteral(".7"),
                      a200 = prefix + QStringLiteral(".200");
        Loopback net;
        // Both listeners are open at the same time on one address, so the two numbers differ, but
        // either may be the larger. That is why the expected order follows the settings.
        const quint16 raw = net.listen(a7);  // stands for 9100
        const quint16 ipp = net.listen(a7);  // stands for 631
        QVERIFY(raw && ipp);
        QCOMPARE(net.listen(a2, ipp), ipp);
        QCOMPARE(net.listen(a200, raw), raw);
        // Picked while raw and ipp are still held on this address, so it cannot be equal to
        // either.
        const quint16 closed = Loopback::closedPort(a7);
        QVERIFY(closed);

        // The refused port sits between two open ones, so a failed probe must not disturb the
        // order around it. About 250 hosts with three ports each, in batches of 48 probes, make
        // the 16 batches counted below.
        NetworkScanSettings settings = quickSettings({raw, closed, ipp});
        settings.probeTimeout = 5s;
        NetworkPrinterScanner scanner(onlyPrefix(prefix), settings, noNames());
        QElapsedTimer clock;
        clock.start();
        const QList<PrinterCandidate> found = collect(scanner);
        const qint64 elapsed = clock.elapsed();

        // Host .2 has just ipp open, .7 gives raw before ipp as in the settings, and .200 has just
        // raw. Sorting by port first would put .200 ahead of the second entry for .7.
        const QList<PrinterCandidate> expected{device(a2, ipp), device(a7, raw), device(a7, ipp), device(a200, raw)};
        QCOMPARE(found, expected);
        // 16 batches would take 80 s if each waited out its time-out.
        QVERIFY2(elapsed < 5000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    }

    // A receipt printer answers the status question; another device with the
    // same port open does not. Nothing reaches the printer as a job.
    void aPrinterIsToldFromAnOpenPort() {
        const QString prefix = QStringLiteral("127.0.83");
        tpvsim::VirtualPrinter printer;
        QVERIFY(printer.start((prefix + QStringLiteral(".5")).toStdString()));
        const auto port = quint16(printer.port());
        Loopback net;
        // The listener accepts on the printer's own port number and closes without a reply, so the
        // two hosts differ in their answer and not in being open.
        QCOMPARE(net.listen(prefix + QStringLiteral(".9"), port), port);
        NetworkPrinterScanner scanner(onlyPrefix(prefix), quickSettings({port}), noNames());
        const QList<PrinterCandidate> found = collect(scanner);
        // A failed comparison leaves the test here, which guards the indexing below.
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].host, prefix + QStringLiteral(".5"));
        QVERIFY(found[0].answersStatus);
        QVERIFY(!found[1].answersStatus);
        QVERIFY(printer.connections().empty());
    }

    // A probe that gets no answer ends at its time-out with nothing found, and
    // the probes of a batch wait together, not one after another.
    void silentProbesWaitOutTheTimeoutTogether() {
        const QString prefix = QStringLiteral("127.0.81");
        std::vector<std::unique_ptr<HangingPort>> hanging;
        quint16 port = 0;
        // The first round passes port 0 and takes whatever number it gets; the next three ask for
        // that same number, since the scanner probes one port on all four hosts.
        for (int host = 1; host <= 4; ++host) {
            hanging.push_back(std::make_unique<HangingPort>());
            const quint16 opened = hanging.back()->open(prefix + QLatin1Char('.') + QString::number(host), port);
            QVERIFY(opened);
            port = opened;
        }
        // With one port, a batch of 4 holds exactly the probes to .1 to .4, so the silent hosts
        // share the first batch.
        NetworkScanSettings settings = quickSettings({port}, 4);
        settings.probeTimeout = 400ms;
        NetworkPrinterScanner scanner(onlyPrefix(prefix), settings, noNames());
        QElapsedTimer clock;
        clock.start();
        const QList<PrinterCandidate> found = collect(scanner);
        const qint64 elapsed = clock.elapsed();
        QVERIFY(found.isEmpty());
        // One time-out for the batch of four silent hosts (four in a row would
        // be 1,600 ms); the other batches are refused at once.
        QVERIFY2(elapsed >= 350 && elapsed < 1200, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    }

    // A dialog may delete its scanner while a batch is in flight: nothing is
    // emitted afterwards and no further batch starts.
    void deletedMidBatchEmitsNothingMore() {
        const QString prefix = QStringLiteral("127.0.82");
        const QString a1 = prefix + QStringLiteral(".1"), a2 = prefix + QStringLiteral(".2"),
                      a3 = prefix + QStringLiteral(".3");
        HangingPort silent;
        const quint16 port = silent.open(a1);
        QVERIFY(port);
        Loopback net;
        QCOMPARE(net.listen(a2, port), port);
        QCOMPARE(net.listen(a3, port), port);
        // A batch of 2 puts .1 and .2 in the first batch and .3 in the second, so a connection to
        // .3 would show that scanning went on.
        NetworkScanSettings settings = quickSettings({port}, 2);
        settings.probeTimeout = 300ms;
        auto* scanner = new NetworkPrinterScanner(onlyPrefix(prefix), settings, noNames());
        int emitted = 0;
        connect(scanner, &NetworkPrinterScanner::candidate, this, [&emitted] { ++emitted; });
        connect(scanner, &NetworkPrinterScanner::finished, this, [&emitted] { ++emitted; });
        scanner->scan();
        // Running the event loop until .2 is reached proves that the batch has started. The result
        // for .2 is not emitted yet, because .1 comes before it and is still waiting.
        QTRY_COMPARE(net.at(a2, port).offered(), 1);  // the first batch is in flight, held by .1
        delete scanner;
        // More than twice the 300 ms time-out, so the moment at which the pending probe would have
        // ended falls inside this wait.
        QTest::qWait(700);
        QCOMPARE(emitted, 0);
        QCOMPARE(net.at(a3, port).offered(), 0);
    }

    void reverseLookupAsksOnlyForAddresses() {
        const auto name = test::await(NetworkPrinterScanner::reverseLookup(QStringLiteral("caja-1.local"), 400ms));
        QCOMPARE(name, std::optional<QString>());
    }

    // A port past 65535 must not wrap round to a real one.
    void portsOutsideTheRangeAreNotProbed() {
        const QString address = QStringLiteral("127.0.83.4");
        Loopback net;
        const quint16 port = net.listen(address);
        QVERIFY(port);
        // Cut down to 16 bits, port + 65536 is port again: 9100 + 65536 = 74636 would become 9100
        // and reach the listener. The values 0 and -1 lie below the range.
        NetworkPrinterScanner scanner(onlyPrefix(QStringLiteral("127.0.83")), quickSettings({port + 65536, 0, -1}),
                                      noNames());
        QVERIFY(collect(scanner).isEmpty());
        // Gives the event loop time to deliver a connection that the kernel may already have
        // taken, so the count of 0 means something.
        QTest::qWait(50);
        QCOMPARE(net.at(address, port).offered(), 0);
    }

    void hostnameFromLookup_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<std::optional<QString>>("hostname");
        const QString address = QStringLiteral("127.0.78.9");
        QTest::newRow("lookup failed") << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("empty name") << std::optional(QString()) << std::optional<QString>();
        // A reverse lookup can hand back the address when it knows no name, and showing that as a
        // hostname would tell the user nothing.
        QTest::newRow("the address itself") << std::optional(address) << std::optional<QString>();
        QTest::newRow("a name") << std::optional(QStringLiteral("caja-1.local"))
                                << std::optional(QStringLiteral("caja-1.local"));
    }
    void hostnameFromLookup() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(std::optional<QString>, hostname);
        // Must be the same address as in the data rows, or the row where the lookup returns the
        // address itself would test an ordinary name.
        const QString address = QStringLiteral("127.0.78.9");
        Loopback net;
        const quint16 port = net.listen(address);
        QVERIFY(port);
        QStringList asked;
        // The host is taken by value so that it lives in the coroutine's own frame. The captures
        // stay in the closure object, which must exist for as long as a lookup runs.
        const auto lookup = [&asked, answer](QString host) -> QCoro::Task<std::optional<QString>> {
            asked.append(host);
            co_return answer;
        };
        NetworkPrinterScanner scanner(onlyPrefix(QStringLiteral("127.0.78")), quickSettings({port}), lookup);
        const QList<PrinterCandidate> found = collect(scanner);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().host, address);
        QCOMPARE(found.first().hostname, hostname);
        QCOMPARE(asked, QStringList{address});  // only devices that answered are looked up
    }

    // Batches of three hosts: .1 and .3 answer in the first, .5 in the second.
    // Cancelling on the first candidate stops the rest of the first batch's
    // emissions and the second batch altogether.
    void cancelStopsEmissionsAndBatches() {
        const QString prefix = QStringLiteral("127.0.79");
        const QString a1 = prefix + QStringLiteral(".1"), a3 = prefix + QStringLiteral(".3"),
                      a5 = prefix + QStringLiteral(".5");
        Loopback net;
        const quint16 port = net.listen(a1);
        QVERIFY(port);
        QCOMPARE(net.listen(a3, port), port);
        QCOMPARE(net.listen(a5, port), port);

        // With one port, a batch of 3 holds .1 to .3, and the next holds .4 to .6.
        NetworkPrinterScanner scanner(onlyPrefix(prefix), quickSettings({port}, 3), noNames());
        QList<PrinterCandidate> found;
        // The slot runs while the scanner is emitting, so cancel() must take effect inside the
        // loop that hands out the batch's results. Otherwise .3 would be reported as well.
        connect(&scanner, &NetworkPrinterScanner::candidate, this, [&](const PrinterCandidate& c) {
            found.append(c);
            scanner.cancel();
        });
        QSignalSpy finished(&scanner, &NetworkPrinterScanner::finished);
        scanner.scan();
        // A cancelled scan does not emit finished, so the test watches isScanning() instead of
        // waiting for the signal.
        QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning(), 10000);
        QTest::qWait(200);  // time for any late probe or emission to show

        QCOMPARE(found, QList{device(a1, port)});
        QCOMPARE(finished.count(), 0);
        QCOMPARE(net.at(a3, port).offered(), 1);  // the first batch ran to its end
        QCOMPARE(net.at(a5, port).offered(), 0);  // the second never started
    }

    void equalityIgnoresHostname_data() {
        QTest::addColumn<PrinterCandidate>("a");
        QTest::addColumn<PrinterCandidate>("b");
        QTest::addColumn<bool>("same");
        const QString host = QStringLiteral("192.168.1.50");
        QTest::newRow("another name") << device(host, 9100, QStringLiteral("caja")) << device(host, 9100) << true;
        QTest::newRow("another port") << device(host, 9100) << device(host, 631) << false;
        QTest::newRow("another host") << device(host, 9100) << device(QStringLiteral("192.168.1.51"), 9100) << false;
    }
    void equalityIgnoresHostname() {
        QFETCH(PrinterCandidate, a);
        QFETCH(PrinterCandidate, b);
        QFETCH(bool, same);
        QCOMPARE(a == b, same);
        // Equal candidates must collapse to one entry in a set, which needs equality and hash to
        // agree.
        QCOMPARE(QSet<PrinterCandidate>({a, b}).size(), same ? 1 : 2);
        // Checked for equal pairs alone, since different candidates are allowed to share a hash
        // value.
        if (same) QCOMPARE(qHash(a), qHash(b));
    }
};

// Creates an application object without a GUI, which is enough for the event loop that sockets,
// timers and signal waits need.
QTEST_GUILESS_MAIN(TstNetworkPrinterScanner)
#include "tst_network_printer_scanner.moc"
