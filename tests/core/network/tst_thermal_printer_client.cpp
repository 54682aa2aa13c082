#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include "core/network/thermal_printer_client.h"
#include "core/utils/errors.h"
#include "support/await.h"
#include "virtual_printer.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

const QString kHost = QStringLiteral("127.0.0.26");

// A plain listening socket on `host` and a port of the system's choice, put
// in `port`; -1 when it cannot listen.
int listenOn(const QString& host, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// A printer on a plain socket: it takes one connection and reads
// `readFirst` bytes of it (all, up to the client's end, with kAll), then
// resets it, or with `holdOpen` keeps it open without a word; or, with a
// negative `readFirst`, reads and counts everything until the client closes.
class RawPrinter {
public:
    static constexpr int kAll = std::numeric_limits<int>::max();

    explicit RawPrinter(int readFirst, bool holdOpen = false) : m_readFirst(readFirst), m_holdOpen(holdOpen) {}
    ~RawPrinter() {
        m_stop = true;
        if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR), ::close(m_fd);
        if (m_thread.joinable()) m_thread.join();
    }
    bool start(const QString& host) {
        m_fd = listenOn(host, m_port);
        if (m_fd < 0) return false;
        m_thread = std::thread([this] {
            const int peer = ::accept(m_fd, nullptr, nullptr);
            if (peer < 0) return;
            std::vector<char> buffer(64 * 1024);
            if (m_readFirst < 0) {
                for (ssize_t n; (n = ::recv(peer, buffer.data(), buffer.size(), 0)) > 0;) m_received += n;
                ::close(peer);
                m_done = true;
                return;
            }
            for (int got = 0; got < m_readFirst;) {
                const ssize_t n = ::recv(peer, buffer.data(), std::min(buffer.size(), size_t(m_readFirst - got)), 0);
                if (n <= 0) break;
                got += int(n);
            }
            if (m_holdOpen) {
                while (!m_stop) std::this_thread::sleep_for(10ms);
                ::close(peer);
                return;
            }
            const linger reset{1, 0};  // close with RST, as a printer that resets does
            ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(peer);
        });
        return true;
    }
    int port() const { return m_port; }
    qint64 received() const { return m_received; }
    bool done() const { return m_done; }

private:
    int m_readFirst;
    bool m_holdOpen;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_received{0};
    std::atomic<bool> m_done{false};
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

// A busy printer that serves one connection at a time: every connection it
// is offered it takes and resets, `after` it took it, without reading a byte.
class BusyPrinter {
public:
    explicit BusyPrinter(std::chrono::microseconds after) : m_after(after) {}
    ~BusyPrinter() {
        m_stop = true;
        if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR), ::close(m_fd);
        if (m_thread.joinable()) m_thread.join();
    }
    bool start(const QString& host) {
        m_fd = listenOn(host, m_port);
        if (m_fd < 0) return false;
        m_thread = std::thread([this] {
            while (!m_stop) {
                const int peer = ::accept(m_fd, nullptr, nullptr);
                if (peer < 0) return;
                std::this_thread::sleep_for(m_after);
                const linger reset{1, 0};
                ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                ::close(peer);
            }
        });
        return true;
    }
    quint16 port() const { return quint16(m_port); }

private:
    std::chrono::microseconds m_after;
    std::atomic<bool> m_stop{false};
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

}  // namespace

class TestThermalPrinterClient final : public QObject {
    Q_OBJECT

    ThermalPrinterClient m_client{1000ms, 500ms};

private Q_SLOTS:
    // A job of many copies is written one copy at a time: the memory it
    // holds stays near one ticket, not copies times the ticket.
    void manyCopiesOfALargeTicketKeepMemoryNearOneTicket() {
        RawPrinter printer(-1);
        QVERIFY(printer.start(kHost));
        const QByteArray ticket(2 * 1024 * 1024, 'x');
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long before = usage.ru_maxrss / 1024;
        ThermalPrinterClient patient(1000ms, 20000ms);
        const PhysicalWriteResult result =
            test::await(patient.writeRaw(QString::fromLatin1(ticket.toBase64()), 99, kHost, printer.port()));
        QCOMPARE(result.outcome, PhysicalWriteOutcome::sent);
        QTRY_VERIFY(printer.done());
        QCOMPARE(printer.received(), qint64(ticket.size()) * 99);
        getrusage(RUSAGE_SELF, &usage);
        // The Base64 text, the ticket and one queued copy: a few times 2 MB,
        // not 99 times.
        const long grown = usage.ru_maxrss / 1024 - before;
        qInfo("peak resident memory grew by %ld MB for 99 copies of 2 MB", grown);
        QVERIFY2(grown < 40, qPrintable(QString::number(grown)));
    }

    void copiesOnOneConnection_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QByteArray>("received");
        QTest::newRow("one copy") << QByteArray("\x1b@Hola\n") << 1 << QByteArray("\x1b@Hola\n");
        QTest::newRow("three copies") << QByteArray("AB") << 3 << QByteArray("ABABAB");
        QTest::newRow("most copies") << QByteArray("AB") << 99 << QByteArray("AB").repeated(99);
        QTest::newRow("empty bytes") << QByteArray() << 2 << QByteArray();
    }
    void copiesOnOneConnection() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, copies);
        QFETCH(QByteArray, received);
        tpvsim::VirtualPrinter printer;
        QVERIFY(printer.start(kHost.toStdString(), 0));
        const PhysicalWriteResult result = test::await(
            m_client.writeRaw(QString::fromLatin1(bytes.toBase64()), copies, kHost, printer.port()));
        QCOMPARE(result, (PhysicalWriteResult{PhysicalWriteOutcome::sent, std::nullopt, std::nullopt}));
        QTRY_COMPARE(printer.closed(), std::vector<bool>{true});  // connected once, and closed
        QCOMPARE(QByteArray::fromStdString(printer.connections().front()), received);
    }

    // A printer that took every byte and keeps the connection open without
    // a word has still acknowledged the ticket: "sent", once the wait for
    // its close (not the whole flush allowance) is over.
    void printerThatKeepsTheConnectionOpenIsSent() {
        RawPrinter printer(RawPrinter::kAll, true);
        QVERIFY(printer.start(kHost));
        ThermalPrinterClient client(1000ms, 5000ms, 300ms);
        QElapsedTimer clock;
        clock.start();
        const PhysicalWriteResult result =
            test::await(client.writeRaw(QStringLiteral("QUJD"), 2, kHost, printer.port()));
        QCOMPARE(result, (PhysicalWriteResult{PhysicalWriteOutcome::sent, std::nullopt, std::nullopt}));
        QVERIFY2(clock.elapsed() >= 250 && clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    }

    void refusedIsFailedAtOnce() {
        tpvsim::VirtualPrinter printer;
        QVERIFY(printer.start(kHost.toStdString(), 0));
        printer.setMode(tpvsim::VirtualPrinter::Mode::refuse);
        QElapsedTimer clock;
        clock.start();
        const PhysicalWriteResult result =
            test::await(m_client.writeRaw(QStringLiteral("QUI="), 1, kHost, printer.port()));
        QCOMPARE(result.outcome, PhysicalWriteOutcome::failed);
        QCOMPARE(result.errorCode, std::optional<QString>(QStringLiteral("PRINTER_NOT_REACHABLE")));
        QVERIFY2(result.detail->contains(QStringLiteral("refused"), Qt::CaseInsensitive), qPrintable(*result.detail));
        QVERIFY(clock.elapsed() < 900);  // not after the connect allowance
    }

    void peerThatNeverReadsIsUncertain() {
        tpvsim::VirtualPrinter printer;
        QVERIFY(printer.start(kHost.toStdString(), 0));
        printer.setMode(tpvsim::VirtualPrinter::Mode::stall);
        const QByteArray big(24 * 1024 * 1024, 'x');  // more than the socket buffers hold
        QElapsedTimer clock;
        clock.start();
        const PhysicalWriteResult result =
            test::await(m_client.writeRaw(QString::fromLatin1(big.toBase64()), 1, kHost, printer.port()));
        QCOMPARE(result, (PhysicalWriteResult{PhysicalWriteOutcome::uncertain, QStringLiteral("PRINT_TIMEOUT"),
                                              QStringLiteral("Tiempo agotado esperando a que el SO confirmara el envío.")}));
        QVERIFY(clock.elapsed() >= 400);
    }

    // Nothing is written for a job whose copies or port are out of range, and
    // a port never wraps round to another one (74636 is 9100 modulo 65536).
    void outOfRangeIsFailedAndNeverWritten_data() {
        QTest::addColumn<qint64>("copies");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<QString>("code");
        QTest::newRow("no copies") << qint64(0) << qint64(0) << "INVALID_COPIES";
        QTest::newRow("negative copies") << qint64(-2) << qint64(0) << "INVALID_COPIES";
        QTest::newRow("a hundred copies") << qint64(100) << qint64(0) << "INVALID_COPIES";
        QTest::newRow("a billion copies") << qint64(1000000000) << qint64(0) << "INVALID_COPIES";
        QTest::newRow("port that wraps") << qint64(1) << qint64(65536) << "INVALID_PRINTER_PORT";
        QTest::newRow("port zero") << qint64(1) << qint64(-65536) << "INVALID_PRINTER_PORT";
    }
    void outOfRangeIsFailedAndNeverWritten() {
        QFETCH(qint64, copies);
        QFETCH(qint64, port);
        QFETCH(QString, code);
        tpvsim::VirtualPrinter printer;
        QVERIFY(printer.start(kHost.toStdString(), 0));
        // The offset keeps the low 16 bits of the port on the listening printer.
        const PhysicalWriteResult result =
            test::await(m_client.writeRaw(QStringLiteral("QUI="), copies, kHost, port + printer.port()));
        QCOMPARE(result.outcome, PhysicalWriteOutcome::failed);
        QCOMPARE(result.errorCode, std::optional<QString>(code));
        QVERIFY(result.detail && !result.detail->isEmpty());
        QTest::qWait(50);
        QVERIFY(printer.connections().empty());
    }

    // Printers that hang up: never "sent"; "failed" only when nothing left
    // this computer, "uncertain" when some of it may have reached the paper.
    void peerThatHangsUp_data() {
        QTest::addColumn<int>("readFirst");  // bytes the printer reads before it resets
        QTest::addColumn<int>("ticketBytes");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("resets at once")
            << 0 << 8 * 1024 * 1024 << QStringList{QStringLiteral("PRINTER_NOT_REACHABLE"), QStringLiteral("PRINTER_WRITE_FAILED")};
        QTest::newRow("closes after part of a ticket")
            << 64 * 1024 << 8 * 1024 * 1024 << QStringList{QStringLiteral("PRINTER_WRITE_FAILED")};
        // A busy printer: its stack acknowledges the whole ticket, then the
        // connection is reset instead of closed.
        QTest::newRow("resets after taking the whole ticket")
            << RawPrinter::kAll << 16 * 1024 << QStringList{QStringLiteral("PRINTER_WRITE_FAILED")};
    }
    void peerThatHangsUp() {
        QFETCH(int, readFirst);
        QFETCH(int, ticketBytes);
        QFETCH(QStringList, codes);
        // The printer that resets at once does it on this thread, as soon as
        // the connection is accepted; the other reads part of the ticket on a
        // thread of its own while the client writes.
        QTcpServer atOnce;
        RawPrinter partly(readFirst);
        quint16 port = 0;
        if (readFirst == 0) {
            QVERIFY(atOnce.listen(QHostAddress(kHost)));
            connect(&atOnce, &QTcpServer::newConnection, &atOnce, [&] { atOnce.nextPendingConnection()->abort(); });
            port = atOnce.serverPort();
        } else {
            QVERIFY(partly.start(kHost));
            port = quint16(partly.port());
        }
        const QByteArray ticket(ticketBytes, 'x');
        ThermalPrinterClient patient(1000ms, 5000ms);
        QElapsedTimer clock;
        clock.start();
        const PhysicalWriteResult result =
            test::await(patient.writeRaw(QString::fromLatin1(ticket.toBase64()), 2, kHost, port));
        QVERIFY(result.outcome != PhysicalWriteOutcome::sent);
        QVERIFY2(codes.contains(result.errorCode.value_or(QString())), qPrintable(result.errorCode.value_or(QStringLiteral("-"))));
        // "failed" and nothing accepted go together.
        QCOMPARE(result.outcome == PhysicalWriteOutcome::failed,
                 result.errorCode == QStringLiteral("PRINTER_NOT_REACHABLE"));
        QVERIFY(result.detail && !result.detail->isEmpty());
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));  // seen, not timed out
    }

    // A busy printer that serves one connection at a time takes the next
    // one and resets it without reading a byte. Its stack may acknowledge
    // the ticket first, and the reset may reach this side before, during or
    // after the write, before or after the socket looks at it: whichever it
    // is, the ticket was thrown away and must never read as printed. Many
    // rounds at several delays, so that each of those moments comes up.
    void printerThatResetsAtOnceIsNeverSent() {
        const QByteArray ticket(600, 'x');
        const QString encoded = QString::fromLatin1(ticket.toBase64());
        ThermalPrinterClient client(1000ms, 2000ms);
        QMap<QString, int> seen;
        for (const auto delay : {0us, 100us, 400us, 1000us, 3000us}) {
            for (int round = 0; round < 12; ++round) {
                BusyPrinter busy(delay);
                QVERIFY(busy.start(kHost));
                const PhysicalWriteResult result =
                    test::await(client.writeRaw(encoded, 1, kHost, busy.port()));
                const QString code = result.errorCode.value_or(QStringLiteral("sent"));
                ++seen[code];
                QVERIFY2(result.outcome != PhysicalWriteOutcome::sent,
                         qPrintable(QStringLiteral("round %1 at %2 us: sent").arg(round).arg(delay.count())));
            }
        }
        qInfo() << "outcomes:" << seen;
    }

    // A host that never answers the connection: "failed" once the real
    // 5 s allowance runs out. The silent host lives in a network namespace
    // this test makes for itself (a veth pair whose far end has no address
    // and a fixed neighbour entry, so packets vanish); the test runs itself
    // again inside it.
    void hostThatNeverAnswersIsFailed() {
        if (qEnvironmentVariableIsEmpty("VIREO_IN_OWN_NETNS")) {
            const QString setUp = QStringLiteral(
                "ip link add v0 type veth peer name v1 && ip addr add 10.213.0.1/24 dev v0 && ip link set v0 up && "
                "ip link set v1 up && ip neigh add 10.213.0.2 lladdr 02:00:00:00:00:02 dev v0 nud permanent || exit 77; "
                "VIREO_IN_OWN_NETNS=1 exec \"$0\" hostThatNeverAnswersIsFailed");
            if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral("true")}) != 0) {
                QSKIP("no private network namespace here (unshare -n needs the right to make one)");
            }
            QProcess inside;
            inside.setProcessChannelMode(QProcess::ForwardedChannels);
            inside.start(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                     setUp, QCoreApplication::applicationFilePath()});
            if (!inside.waitForStarted() || !inside.waitForFinished(30000)) QFAIL("the run in a namespace did not end");
            if (inside.exitCode() == 77) QSKIP("no veth pair in a private network namespace here");
            QCOMPARE(inside.exitCode(), 0);
            return;
        }
        ThermalPrinterClient realAllowances;
        QElapsedTimer clock;
        clock.start();
        const PhysicalWriteResult result =
            test::await(realAllowances.writeRaw(QStringLiteral("QUI="), 1, QStringLiteral("10.213.0.2"), 9100));
        QCOMPARE(result.outcome, PhysicalWriteOutcome::failed);
        QCOMPARE(result.errorCode, std::optional<QString>(QStringLiteral("PRINTER_NOT_REACHABLE")));
        QVERIFY2(clock.elapsed() >= 4500 && clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    }

    void badBase64RaisesBeforeConnecting_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("outside the alphabet") << "no*es!base64";
        QTest::newRow("missing padding") << "QUJD RA";
        QTest::newRow("url alphabet") << "-_-_";
    }
    void badBase64RaisesBeforeConnecting() {
        QFETCH(QString, text);
        tpvsim::VirtualPrinter printer;
        QVERIFY(printer.start(kHost.toStdString(), 0));
        QVERIFY_THROWS_EXCEPTION(FormatError, test::await(m_client.writeRaw(text, 1, kHost, printer.port())));
        QTest::qWait(50);
        QVERIFY(printer.connections().empty());
    }
};

QTEST_GUILESS_MAIN(TestThermalPrinterClient)
#include "tst_thermal_printer_client.moc"
