#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/await.h"
#include "support/fake_raw_spooler.h"
#include "core/services/app_logger.h"
#include "core/services/windows_print_bridge.h"

using namespace vireo;
using namespace std::chrono_literals;
using vireo::test::FakeRawSpooler;

namespace {

// Runs for the whole time given even when no events are pending, so it doubles as a delay that
// lets the bridge's timers and sockets work.
void pump(int ms) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A port nothing listens on right now, high enough to be no service's.
quint16 freePort() {
    // Port 0 lets the system choose. The probe stops listening when it goes out of scope, which
    // leaves the number free for the caller to bind.
    QTcpServer probe;
    // 0 stands for failure.
    if (!probe.listen(QHostAddress::AnyIPv4, 0)) return 0;
    return probe.serverPort();
}

// How the client's side of a connection ended, as the client's own socket saw it.
enum class Ending { stillOpen, closedNormally, reset };

// A client on a bare socket, so that it can reset its connection and tell a
// normal close from a reset; it keeps the event loop (the bridge's) turning
// whenever it would wait.
class Client final {
public:
    Client() = default;
    ~Client() {
        if (m_fd >= 0) ::close(m_fd);
    }
    // A copy would hold the same descriptor, and both destructors would close it.
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Fails when nothing listens (the kernel answers a loopback connect at once).
    bool connectTo(quint16 port, const char* from = nullptr) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (from != nullptr) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &source.sin_addr);
            if (::bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return false;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return false;
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        pump(10);  // the bridge accepts it
        return true;
    }

    // False when the bridge closed the connection before every byte went.
    bool send(const QByteArray& bytes) {
        // The kernel may take only part of the bytes, so the loop goes on from what was sent so
        // far.
        qsizetype sent = 0;
        const QDeadlineTimer deadline(20000);
        while (sent < bytes.size() && !deadline.hasExpired()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
            // SIGPIPE would end the test process.
            const ssize_t n = ::send(m_fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent),
                                     MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // The send buffer is full. The bridge has to read before there is room again, and
                // it can do so only while the event loop turns.
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            } else {
                return false;
            }
        }
        pump(10);  // each call arrives as a chunk of its own
        // Also false when the 20 seconds ran out with bytes left over.
        return sent == bytes.size();
    }

    // Ends the sending half alone: the bridge sees the end of the document, while this side can
    // still watch how the bridge closes.
    void closeSending() { ::shutdown(m_fd, SHUT_WR); }

    void close() {
        ::close(m_fd);
        // Keeps the destructor from closing a number that the system may have given to another
        // socket since.
        m_fd = -1;
    }

    void reset() {
        // Linger switched on with a time of zero makes close abort the connection with a reset
        // instead of ending it in the normal way.
        const linger abortive{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
        close();
    }

    // Reads until the bridge ends the connection; anything it sends back is
    // remembered (it must send nothing).
    Ending waitForEnd(int ms) {
        // The time covers the whole wait; received bytes do not extend it.
        const QDeadlineTimer deadline(ms);
        char chunk[4096];
        while (!deadline.hasExpired()) {
            // Zero means the peer closed in order. EAGAIN or EWOULDBLOCK means nothing has come
            // yet, and any other error counts as a reset.
            const ssize_t n = ::recv(m_fd, chunk, sizeof(chunk), 0);
            if (n > 0) {
                received.append(chunk, n);
            } else if (n == 0) {
                return Ending::closedNormally;
            } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                return Ending::reset;
            } else {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
        }
        return Ending::stillOpen;
    }

    QByteArray received;

private:
    int m_fd = -1;
};

const QString kPrinter = QStringLiteral("Caja TM-T20");

// A bridge over a fake spooler, serving kPrinter on a free port.
struct Rig {
    explicit Rig(std::chrono::milliseconds idle = WindowsPrintBridge::kIdleTimeout, AppLogger* logger = nullptr,
                 PrintBridgeLimits limits = {}, BridgeSources sources = {})
        : spooler(std::make_shared<FakeRawSpooler>()), bridge(spooler, logger, idle, nullptr, limits, sources) {}

    // False when the bridge does not report the requested port afterwards. Clients read the port
    // from the field, so this has to come before connectTo.
    bool start() {
        port = freePort();
        test::await(bridge.start(port, kPrinter));
        return bridge.port() == port;
    }

    // Declared before the bridge because members are initialised in declaration order and the
    // bridge is built from it. Shared ownership lets the tests set it up and read it while the
    // bridge uses it.
    std::shared_ptr<FakeRawSpooler> spooler;
    WindowsPrintBridge bridge;
    quint16 port = 0;
};

// How a client ends its connection: a normal close completes the document, a reset discards it.
enum class ClientEnds { closing, resetting };

}  // namespace

// Lets the enums be carried in the columns of the test data tables.
Q_DECLARE_METATYPE(ClientEnds)
Q_DECLARE_METATYPE(Ending)

class TestWindowsPrintBridge final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oneConnectionIsOneDocument_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<ClientEnds>("ends");
        QTest::addColumn<QList<QByteArray>>("documents");
        // The length is given because the last byte is zero and would otherwise be taken for the
        // end of the string.
        const QByteArray cut("\x1d\x56\x00", 3);
        QTest::newRow("three chunks, closed") << QList<QByteArray>{"\x1b@", "Ticket 42\n", cut} << ClientEnds::closing
                                              << QList<QByteArray>{"\x1b@Ticket 42\n" + cut};
        // A connection without bytes must not become an empty document.
        QTest::newRow("nothing sent, closed") << QList<QByteArray>{} << ClientEnds::closing << QList<QByteArray>{};
        // Both chunks have been sent before the reset, yet none of it may print: a reset does not
        // mark the end of a ticket.
        QTest::newRow("two chunks, reset") << QList<QByteArray>{"\x1b@", "Ticket 43\n"} << ClientEnds::resetting
                                           << QList<QByteArray>{};
    }

    void oneConnectionIsOneDocument() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(ClientEnds, ends);
        QFETCH(QList<QByteArray>, documents);
        Rig rig;
        QVERIFY(rig.start());
        Client client;
        QVERIFY(client.connectTo(rig.port));
        for (const QByteArray& chunk : chunks) QVERIFY(client.send(chunk));
        if (ends == ClientEnds::closing) {
            client.close();
        } else {
            client.reset();
        }
        pump(300);
        QTRY_COMPARE(rig.spooler->acceptedBytes(), documents);
        for (const auto& document : rig.spooler->documents()) QCOMPARE(document.printer, kPrinter);
    }

    void overlappingClientsAreSeparateDocuments() {
        Rig rig;
        QVERIFY(rig.start());
        Client first;
        Client second;
        QVERIFY(first.connectTo(rig.port));
        QVERIFY(second.connectTo(rig.port));
        QVERIFY(first.send("first-a "));
        QVERIFY(second.send("second-a "));
        QVERIFY(first.send("first-b"));
        QVERIFY(second.send("second-b"));
        second.closeSending();
        QCOMPARE(second.waitForEnd(5000), Ending::closedNormally);
        first.closeSending();
        QCOMPARE(first.waitForEnd(5000), Ending::closedNormally);
        QTRY_COMPARE(rig.spooler->acceptedBytes(), (QList<QByteArray>{"second-a second-b", "first-a first-b"}));
        QVERIFY(first.received.isEmpty());
        QVERIFY(second.received.isEmpty());
    }

    // A spooler that hangs (a driver waiting on a printer that is off) holds
    // up neither the event loop nor the clients; the documents behind it
    // wait, bounded, and print in the order they came once it answers.
    void hungSpoolerStallsNothing() {
        PrintBridgeLimits limits;
        limits.maxTotalBytes = 64;
        Rig rig(WindowsPrintBridge::kIdleTimeout, nullptr, limits);
        QStringList refused;
        connect(&rig.bridge, &WindowsPrintBridge::documentRefused, this,
                [&](const QString& printer) { refused << printer; });
        rig.spooler->hold();
        QVERIFY(rig.start());
        const QList<QByteArray> tickets{QByteArray(30, 'a'), QByteArray(20, 'b'), QByteArray(14, 'c'),
                                        QByteArray(10, 'd')};
        for (const QByteArray& ticket : tickets) {
            Client client;
            QVERIFY(client.connectTo(rig.port));
            QVERIFY(client.send(ticket));
            client.closeSending();
            QElapsedTimer clock;
            clock.start();
            QCOMPARE(client.waitForEnd(5000), Ending::closedNormally);
            QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        }
        // The event loop kept turning throughout.
        bool ticked = false;
        QTimer::singleShot(10, this, [&ticked] { ticked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ticked, 1000);
        QTRY_COMPARE(rig.spooler->waiting(), 1);
        QVERIFY(rig.spooler->documents().isEmpty());
        // Past what may wait behind it, a document is refused, and said so.
        QCOMPARE(refused, QStringList{kPrinter});

        rig.spooler->release();
        QTRY_COMPARE(rig.spooler->acceptedBytes(), tickets.first(3));
    }

    // A connection from a source the bridge does not serve is closed before
    // a byte of it is read: nothing prints, and the log says who, once.
    // (Loopback stands in for the shop's network here: this computer itself
    // is refused, one loopback address is the allowed network.)
    void sourceOutsideTheNetworksPrintsNothing() {
        QTemporaryDir dir;
        const QDateTime at = QDateTime::fromString(QStringLiteral("2026-03-05T07:08:09.045"), Qt::ISODateWithMs);
        AppLogger logger(dir.path(), [at] { return at; });
        BridgeSources sources;
        sources.loopback = false;
        sources.extra = {Subnet{QHostAddress(QStringLiteral("127.0.0.7")), 32}};
        sources.localSubnets = [] { return QList<Subnet>{}; };
        Rig rig(WindowsPrintBridge::kIdleTimeout, &logger, {}, sources);
        QVERIFY(rig.start());
        for (int attempt = 0; attempt < 3; ++attempt) {
            Client stranger;
            QVERIFY(stranger.connectTo(rig.port, "127.0.0.1"));
            stranger.send("\x1b\x70\x00\x19\xfa");  // a drawer kick
            stranger.closeSending();
            QVERIFY(stranger.waitForEnd(5000) != Ending::stillOpen);
        }
        Client shop;
        QVERIFY(shop.connectTo(rig.port, "127.0.0.7"));
        QVERIFY(shop.send("Ticket 45\n"));
        shop.closeSending();
        QCOMPARE(shop.waitForEnd(5000), Ending::closedNormally);
        QTRY_COMPARE(rig.spooler->acceptedBytes(), QList<QByteArray>{"Ticket 45\n"});
        QCOMPARE(rig.spooler->documents().size(), 1);
        QFile log(dir.filePath(AppLogger::fileNameFor(at.date())));
        const QString text = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        QCOMPARE(text.count(QStringLiteral("conexión de 127.0.0.1 cerrada sin leerla")), 1);
    }

    void unknownPrinterStillClosesNormally() {
        Rig rig;
        rig.spooler->refused = {kPrinter};
        QVERIFY(rig.start());
        Client client;
        QVERIFY(client.connectTo(rig.port));
        QVERIFY(client.send("Ticket 44\n"));
        client.closeSending();
        QCOMPARE(client.waitForEnd(5000), Ending::closedNormally);
        QVERIFY(client.received.isEmpty());
        QTRY_COMPARE(rig.spooler->documents().size(), 1);  // tried, and refused
        QVERIFY(!rig.spooler->documents().first().accepted);
    }

    void stopRefusesNewClientsButServesConnectedOnes() {
        Rig rig;
        QVERIFY(rig.start());
        Client client;
        QVERIFY(client.connectTo(rig.port));
        QVERIFY(client.send("before stop, "));
        rig.bridge.stop();
        QCOMPARE(rig.bridge.port(), std::nullopt);
        Client late;
        QVERIFY(!late.connectTo(rig.port));
        QVERIFY(client.send("after stop"));
        client.closeSending();
        QCOMPARE(client.waitForEnd(5000), Ending::closedNormally);
        QTRY_COMPARE(rig.spooler->acceptedBytes(), QList<QByteArray>{"before stop, after stop"});
    }

    void portTakenReachesCallerAndLeavesBridgeStopped() {
        Rig rig;
        QVERIFY(rig.start());
        const quint16 running = rig.port;
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::AnyIPv4, freePort()));
        QTcpServer second;
        // Provokes the system's own error for a port in use, so its text can be compared with the
        // bridge's message without writing it out here.
        QVERIFY(!second.listen(QHostAddress::AnyIPv4, holder.serverPort()));
        QVERIFY(!second.errorString().isEmpty());
        try {
            // The bridge is already running on another port, so this is a restart that fails, not
            // a first start that fails.
            test::await(rig.bridge.start(holder.serverPort(), kPrinter));
            QFAIL("start on a port another program holds succeeded");
        } catch (const BridgeBindError& error) {
            QCOMPARE(error.message(), second.errorString());
        }
        QCOMPARE(rig.bridge.port(), std::nullopt);
        // The share that ran before was stopped first, not kept.
        Client client;
        QVERIFY(!client.connectTo(running));
    }

    void documentSizeIsCapped_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<int>("printed");
        QTest::addColumn<int>("warnings");
        // The cap is inclusive: a document of exactly that size prints without a warning, and one
        // more byte loses the whole document and logs one warning.
        QTest::newRow("exactly the cap") << WindowsPrintBridge::kMaxDocumentBytes << 1 << 0;
        QTest::newRow("one byte past it") << WindowsPrintBridge::kMaxDocumentBytes + 1 << 0 << 1;
    }

    void documentSizeIsCapped() {
        QFETCH(qsizetype, size);
        QFETCH(int, printed);
        QFETCH(int, warnings);
        QTemporaryDir dir;
        const QDateTime at = QDateTime::fromString(QStringLiteral("2026-03-05T07:08:09.045"), Qt::ISODateWithMs);
        AppLogger logger(dir.path(), [at] { return at; });
        Rig rig(WindowsPrintBridge::kIdleTimeout, &logger);
        QVERIFY(rig.start());
        Client client;
        QVERIFY(client.connectTo(rig.port));
        QByteArray document(size, 'x');
        document[0] = 'A';
        document[size - 1] = 'Z';
        client.send(document);  // cut short when the bridge gives up
        client.closeSending();
        QVERIFY(client.waitForEnd(10000) != Ending::stillOpen);
        pump(100);
        QTRY_COMPARE(rig.spooler->documents().size(), printed);
        if (printed == 1) QVERIFY(rig.spooler->documents().first().bytes == document);
        QFile log(dir.filePath(AppLogger::fileNameFor(at.date())));
        const QString text = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        QCOMPARE(text.count(QStringLiteral("WARN")), warnings);
        QCOMPARE(text.count(QStringLiteral("WindowsPrintBridge")), warnings);
    }

    // Idle connections past the cap: the one silent longest makes room, so
    // the real clients' tickets print; the refusals are logged once a minute.
    void connectionCapClosesTheQuietest() {
        QTemporaryDir dir;
        const QDateTime at = QDateTime::fromString(QStringLiteral("2026-03-05T07:08:09.045"), Qt::ISODateWithMs);
        AppLogger logger(dir.path(), [at] { return at; });
        PrintBridgeLimits limits;
        limits.maxConnections = 3;
        Rig rig(WindowsPrintBridge::kIdleTimeout, &logger, limits);
        QVERIFY(rig.start());
        Client idle[3];
        for (Client& client : idle) {
            QVERIFY(client.connectTo(rig.port));
            QVERIFY(client.send("idle"));
            pump(20);
        }
        QVERIFY(idle[0].send(" still here"));  // idle[1] is now the quietest
        // Two clients at once, each sending before the next connects.
        Client real[2];
        for (int i = 0; i < 2; ++i) {
            QVERIFY(real[i].connectTo(rig.port));
            QVERIFY(real[i].send(QByteArray("Ticket ") + QByteArray::number(i + 1) + '\n'));
        }
        for (Client& client : real) {
            client.closeSending();
            QCOMPARE(client.waitForEnd(5000), Ending::closedNormally);
        }
        QCOMPARE(idle[1].waitForEnd(1000), Ending::closedNormally);
        QCOMPARE(idle[2].waitForEnd(1000), Ending::closedNormally);
        QCOMPARE(idle[0].waitForEnd(100), Ending::stillOpen);
        QTRY_COMPARE(rig.spooler->acceptedBytes(), (QList<QByteArray>{"Ticket 1\n", "Ticket 2\n"}));
        QFile log(dir.filePath(AppLogger::fileNameFor(at.date())));
        QTRY_VERIFY(log.exists());
        pump(100);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()).count(QStringLiteral("conexión cerrada sin imprimir")), 1);
    }

    // One budget for every open document: past it, the largest document of
    // another connection goes, and the one sending keeps its bytes.
    void byteBudgetDropsTheLargestOtherDocument() {
        PrintBridgeLimits limits;
        limits.maxTotalBytes = 1000;
        Rig rig(WindowsPrintBridge::kIdleTimeout, nullptr, limits);
        QVERIFY(rig.start());
        Client large;
        Client small;
        Client sender;
        QVERIFY(large.connectTo(rig.port));
        QVERIFY(large.send(QByteArray(600, 'L')));
        QVERIFY(small.connectTo(rig.port));
        QVERIFY(small.send(QByteArray(300, 's')));
        QVERIFY(sender.connectTo(rig.port));
        QVERIFY(sender.send(QByteArray(300, 'n')));
        sender.closeSending();
        QCOMPARE(sender.waitForEnd(5000), Ending::closedNormally);
        QCOMPARE(large.waitForEnd(1000), Ending::closedNormally);
        QCOMPARE(small.waitForEnd(100), Ending::stillOpen);
        QTRY_COMPARE(rig.spooler->acceptedBytes(), QList<QByteArray>{QByteArray(300, 'n')});
    }

    // A client that never goes silent still ends: a document trickled a
    // byte at a time is closed unprinted at the deadline.
    void trickleEndsAtTheDeadline() {
        PrintBridgeLimits limits;
        limits.deadline = 400ms;
        Rig rig(1000ms, nullptr, limits);
        QVERIFY(rig.start());
        Client client;
        QVERIFY(client.connectTo(rig.port));
        Ending seen = Ending::stillOpen;
        for (int i = 0; i < 12 && seen == Ending::stillOpen; ++i) {
            client.send("x");
            seen = client.waitForEnd(100);
        }
        QCOMPARE(seen, Ending::closedNormally);
        client.close();
        pump(100);
        QVERIFY(rig.spooler->documents().isEmpty());
    }

    void silentClientIsClosedUnprinted_data() {
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<Ending>("seenAfterFirstGap");
        QTest::addColumn<QList<QByteArray>>("documents");
        // Longer in all than the idle time, but never silent for as long.
        QTest::newRow("steady chunks") << 300 << QList<QByteArray>{"a-", "b-", "c-", "d"} << 150 << Ending::stillOpen
                                       << QList<QByteArray>{"a-b-c-d"};
        // The gap of 700 ms leaves ample room for the 200 ms idle time to run out before the
        // second chunk.
        QTest::newRow("silent past the idle time")
            << 200 << QList<QByteArray>{"a-", "b"} << 700 << Ending::closedNormally << QList<QByteArray>{};
    }

    void silentClientIsClosedUnprinted() {
        QFETCH(int, idleMs);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(int, gapMs);
        QFETCH(Ending, seenAfterFirstGap);
        QFETCH(QList<QByteArray>, documents);
        Rig rig{std::chrono::milliseconds(idleMs)};
        QVERIFY(rig.start());
        Client client;
        QVERIFY(client.connectTo(rig.port));
        QVERIFY(client.send(chunks.first()));
        QCOMPARE(client.waitForEnd(gapMs), seenAfterFirstGap);
        // Bytes sent after the bridge gave up are no document either.
        for (qsizetype index = 1; index < chunks.size(); ++index) {
            client.send(chunks[index]);
            if (index + 1 < chunks.size()) pump(gapMs);
        }
        client.close();
        pump(300);
        QTRY_COMPARE(rig.spooler->acceptedBytes(), documents);
    }
};

QTEST_GUILESS_MAIN(TestWindowsPrintBridge)
#include "tst_windows_print_bridge.moc"
