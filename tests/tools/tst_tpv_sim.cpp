/*
 * Runs the server double and the virtual printer over real loopback sockets. Pairing, claims and
 * faults are seen through the agent's own HardwareRepository, the admin routes through an HTTP
 * client, and the printer through plain sockets that show how a connection ends. The tests run in
 * real time, so their waits leave a margin around the limits they set. Both doubles record what
 * they receive, and the tests read those records back.
 */
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "core/network/api_exception.h"
#include "core/network/hardware_repository.h"
#include "core/services/app_logger.h"
#include "escpos.h"
#include "support/await.h"
#include "support/sim_fixture.h"
#include "virtual_printer.h"
#include "virtual_printer_admin.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

const std::string kHost = "127.0.0.25";
// Has to name the same address as kHost, on which the doubles listen.
const QString kOrigin = QStringLiteral("http://127.0.0.25");

// A blocking client socket to the printer that sends `bytes`, closes its
// side, and then waits
// up to two seconds for the printer to end the connection: 0 when it closed
// normally, the errno when it did not (ECONNRESET for a reset, EAGAIN when it
// is still open).
int sendAndSeeHowItEnds(int port, const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, kHost.c_str(), &address.sin_addr);
    // Two seconds and no microseconds. When they run out, recv fails with EAGAIN instead of
    // blocking the test for good.
    const timeval wait{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // Stays -1 when the connection fails or the bytes are not all sent, which no expected outcome
    // equals.
    int outcome = -1;
    // MSG_NOSIGNAL turns a write to a broken connection into an error return; otherwise SIGPIPE
    // could end the test process.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
        ::shutdown(fd, SHUT_WR);
        // Only the sending side is shut by now, so the printer sees the end of the ticket while
        // its way of closing can still be received.
        char byte = 0;
        // errno is taken at once, before close() can change it.
        outcome = ::recv(fd, &byte, 1, 0) == 0 ? 0 : errno;
    }
    ::close(fd);
    return outcome;
}

}  // namespace

// The server double's behaviour that the agent's tests rely on.
class TestTpvSim final : public QObject {
    Q_OBJECT

    QTemporaryDir m_logs;
    // Declared after the directory it writes to, so it is built second and destroyed first, before
    // the directory is removed.
    AppLogger m_logger{m_logs.path()};

    // Builds a client that already holds the fixture agent's token. Tests about pairing build
    // theirs without one.
    HardwareRepository repository(ApiTimeouts timeouts = {}) {
        return HardwareRepository(ApiClient::create(kOrigin, QStringLiteral("agent-token-1"), &m_logger, timeouts));
    }

private Q_SLOTS:
    void expiredPairingCodeIsRefused() {
        tpvsim::TpvSim sim(test::simFixture());
        QVERIFY(sim.start(kHost));
        const QString code = QString::fromStdString(sim.createPairingCode(0));
        // A code is still good at the exact end of its life, so even with a lifetime of zero the
        // clock has to move on a little.
        QTest::qWait(20);
        HardwareRepository anonymous(ApiClient::create(kOrigin, std::nullopt, &m_logger));
        QVERIFY_THROWS_EXCEPTION(ApiException, test::await(anonymous.pair(QStringLiteral("x"), code)));
        QCOMPARE(sim.agentCount(), 1);
    }

    void claimExpiry() {
        tpvsim::TpvSim sim(test::simFixture());
        QVERIFY(sim.start(kHost));
        // Set before the poll that makes the claim. The 80 ms wait further down then outlasts its
        // 50 ms.
        sim.setClaimTtl(50ms);
        sim.enqueueJob(1, "x");
        HardwareRepository repo = repository();
        const PollResult first = test::await(repo.poll(3, {1}));
        QVERIFY(first.job);
        QTest::qWait(80);
        try {
            test::await(repo.startJob(first.job->id, first.job->claimToken));
            // QFAIL leaves the test function, so the checks below run only after the expected
            // exception.
            QFAIL("a start after the claim ran out is refused");
        } catch (const ApiException& e) {
            // The claim has run out but nobody has claimed the job since, so the answer is that it
            // expired.
            QCOMPARE(e.code(), std::optional<QString>(QStringLiteral("JOB_EXPIRED")));
        }
        // The job was never started: it is offered again with a new claim.
        const PollResult again = test::await(repo.poll(3, {1}));
        QVERIFY(again.job);
        QCOMPARE(again.job->id, first.job->id);
        QVERIFY(again.job->claimToken != first.job->claimToken);
        QVERIFY(!test::await(repo.poll(3, {2})).job);  // not for printers the agent does not serve
    }

    void faults_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // Empty when the client has no error code to pass on, as in the three rows where no proper
        // answer arrives.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("retryable");
        // The client passes on the envelope's own message, code and retry flag: although the
        // status is 503, the flag says not to retry.
        QTest::newRow("error envelope") << int(tpvsim::Fault::Kind::error) << "Mantenimiento." << "MAINTENANCE" << false;
        QTest::newRow("delay past the time-out") << int(tpvsim::Fault::Kind::delay)
                                                 << "No se pudo contactar con el TPV (tiempo agotado)." << "" << true;
        QTest::newRow("dropped connection") << int(tpvsim::Fault::Kind::drop) << "No se pudo contactar con el TPV."
                                            << "" << true;
        QTest::newRow("not json") << int(tpvsim::Fault::Kind::notJson) << "No se pudo contactar con el TPV." << ""
                                  << true;
    }
    void faults() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, code);
        QFETCH(bool, retryable);
        tpvsim::TpvSim sim(test::simFixture());
        QVERIFY(sim.start(kHost));
        tpvsim::Fault fault;
        fault.kind = static_cast<tpvsim::Fault::Kind>(kind);
        fault.status = 503;
        fault.code = "MAINTENANCE";
        fault.message = "Mantenimiento.";
        fault.retryable = false;
        // Longer than the 300 ms and shorter than the 2000 ms given to the client below, so the
        // smaller time-out is the one that ends the call.
        fault.delayMs = 600;
        fault.times = 1;
        sim.setFault("poll", fault);
        HardwareRepository repo = repository(ApiTimeouts{2000ms, 300ms});
        try {
            test::await(repo.poll(3, {1}));
            QFAIL("the fault did not reach the client");
        } catch (const ApiException& e) {
            QCOMPARE(e.message(), message);
            QCOMPARE(e.code().value_or(QString()), code);
            QCOMPARE(e.retryable(), retryable);
        }
        // For the delay row 300 ms have gone by at the time-out and 400 more pass here. That makes
        // 700, so the 600 ms delay is over before the next poll.
        QTest::qWait(fault.kind == tpvsim::Fault::Kind::delay ? 400 : 0);
        QCOMPARE(test::await(repo.poll(3, {1})).generation, 3);  // only once
    }

    void adminInterface() {
        tpvsim::TpvSim sim(test::simFixture());
        QVERIFY(sim.start(kHost, 8443, 8444));
        httplib::Client admin(kHost, 8444);
        const auto code = admin.Post("/admin/pairing-codes", "{}", "application/json");
        QVERIFY(code && code->status == 200);
        // In a raw string the \n is a backslash and an n, which the JSON parser turns into the
        // line break expected in the printed text.
        const auto job = admin.Post("/admin/jobs", R"({"printer_id":1,"text":"Café\nTotal","copies":2})",
                                    "application/json");
        QVERIFY(job && job->status == 200);
        const auto changed = admin.Post("/admin/config", R"({"cash_registers":[{"id":1,"name":"Caja"}]})",
                                        "application/json");
        // The fixture starts at generation 3 and this change makes 4, the number the poll below
        // has to send.
        QVERIFY(changed && tpvsim::Json::parse(changed->body)["generation"] == 4);

        HardwareRepository anonymous(ApiClient::create(kOrigin, std::nullopt, &m_logger));
        // The client starts without a token and the same object polls next, so pairing has to
        // leave it able to identify itself.
        const AgentCredential credential = test::await(anonymous.pair(
            QStringLiteral("Caja 3"), QString::fromStdString(tpvsim::Json::parse(code->body)["code"])));
        const PollResult polled = test::await(anonymous.poll(4, {1}));
        QVERIFY(polled.job);
        QCOMPARE(polled.job->copies, 2);
        const std::string text = tpvsim::escpos::renderText(QByteArray::fromBase64(polled.job->bytesB64.toLatin1()).toStdString());
        QVERIFY2(text.find("Café\nTotal\n") != std::string::npos, text.c_str());
        const auto jobs = admin.Get("/admin/jobs");
        // The poll above took the job, so it has to be read as claimed only after that.
        QVERIFY(jobs && tpvsim::Json::parse(jobs->body)[0]["state"] == "claimed");
        QCOMPARE(credential.agentName, QStringLiteral("Caja 3"));
    }

    void ticketTextSurvivesTheCodePage() {
        using namespace tpvsim::escpos;
        const std::string bytes = buildTicket({{"Bar La Plaça", true, true}, {"Façana · 2 cafès à 1,50 €"}}, true, 2);
        // The accented letter is a single byte here, not the two of UTF-8, so this shows that the
        // text really was converted.
        QVERIFY(bytes.find("Pla\x87") != std::string::npos);  // ç in code page 858
        const std::string text = renderText(bytes + drawerKick());
        // Comparing with 0 asks for the text at the very start, so nothing printable may come
        // before the first line.
        QVERIFY2(text.find("Bar La Plaça\nFaçana · 2 cafès à 1,50 €\n\n\n") == 0, text.c_str());
        QVERIFY(text.find("✂") != std::string::npos);
        QVERIFY(text.find("[cajón]") != std::string::npos);
        std::string decoded;
        QVERIFY(base64Decode(base64Encode(bytes), decoded));
        QCOMPARE(decoded, bytes);
        // An asterisk is outside the base64 alphabet, so decoding has to report failure rather
        // than skip it.
        QVERIFY(!base64Decode("no*valid", decoded));
    }

    void virtualPrinterModes() {
        tpvsim::VirtualPrinter printer;
        // Port 0 lets the system pick a free one, so the number is known only after start().
        QVERIFY(printer.start("127.0.0.25", 0));
        const quint16 port = static_cast<quint16>(printer.port());

        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.25"), port);
        QVERIFY(socket.waitForConnected(2000));
        socket.write("uno");
        socket.write("dos");
        QVERIFY(socket.waitForBytesWritten(2000));
        socket.disconnectFromHost();
        // The printer records on its own time, so the test retries until the connection shows up.
        QTRY_COMPARE(printer.connections().size(), size_t(1));
        QTRY_COMPARE(printer.connections()[0], std::string("unodos"));

        printer.setMode(tpvsim::VirtualPrinter::Mode::refuse);
        QTcpSocket probe;
        // The port is the one found at the start: changing the mode must not move the printer
        // elsewhere.
        probe.connectToHost(QStringLiteral("127.0.0.25"), port);
        QVERIFY(!probe.waitForConnected(1000));
        QCOMPARE(probe.error(), QAbstractSocket::ConnectionRefusedError);

        printer.setMode(tpvsim::VirtualPrinter::Mode::stall);
        QTcpSocket stalled;
        stalled.connectToHost(QStringLiteral("127.0.0.25"), port);
        QVERIFY(stalled.waitForConnected(1000));
        // 16 MiB is meant to exceed what the socket buffers on both sides can hold, so part of it
        // has to remain in Qt's own queue.
        stalled.write(QByteArray(16 * 1024 * 1024, 'x'));
        // The system may accept a first part at once, so a successful wait is fine as long as
        // bytes are left over.
        QVERIFY(!stalled.waitForBytesWritten(500) || stalled.bytesToWrite() > 0);
        QTest::qWait(200);
        QVERIFY(stalled.bytesToWrite() > 0);  // nobody reads: the data stays queued
        // Two entries, not three: the refused attempt never became a connection. The stalled one
        // is listed with no bytes, since none were read.
        QTRY_COMPARE(printer.connections().size(), size_t(2));
        QCOMPARE(printer.connections()[1], std::string());
    }

    // A printer that reboots mid-ticket: it keeps the first bytes and the
    // sender sees a reset, not an orderly close.
    void resetModeCutsTheTicketWithAReset() {
        tpvsim::VirtualPrinter printer;
        QVERIFY(printer.start(kHost, 0));
        printer.setMode(tpvsim::VirtualPrinter::Mode::reset);
        // Has to be longer than kResetAfter, or the printer would take it whole and close
        // normally.
        const std::string ticket(4096, 'r');
        QCOMPARE(sendAndSeeHowItEnds(printer.port(), ticket), ECONNRESET);
        // closed() has one flag for each connection, so this waits until the only one has ended
        // and its bytes are final.
        QTRY_COMPARE(printer.closed(), std::vector<bool>{true});
        QCOMPARE(printer.connections()[0], ticket.substr(0, tpvsim::VirtualPrinter::kResetAfter));

        // A ticket shorter than the cut arrives whole and ends normally.
        QCOMPARE(sendAndSeeHowItEnds(printer.port(), "corto"), 0);
        QTRY_COMPARE(printer.connections().size(), size_t(2));
        QCOMPARE(printer.connections()[1], std::string("corto"));
    }

    // A slow printer takes the whole ticket, but a few bytes at a time.
    void slowModeTakesTheTicketInSmallSteps() {
        tpvsim::VirtualPrinter printer;
        QVERIFY(printer.start(kHost, 0));
        printer.setMode(tpvsim::VirtualPrinter::Mode::slow);
        // 3200 bytes in 200 steps are 16 bytes a step, and two seconds make that about 10 ms each.
        const QByteArray ticket(3200, 's');  // 200 steps: about two seconds
        QTcpSocket socket;
        socket.connectToHost(QString::fromStdString(kHost), static_cast<quint16>(printer.port()));
        QVERIFY(socket.waitForConnected(2000));
        socket.write(ticket);
        QVERIFY(socket.waitForBytesWritten(2000));
        QTest::qWait(300);
        // Read while the connection is still open. After 300 ms some 30 steps have passed, about
        // 480 bytes, well below the 1600 that would be half the ticket.
        const size_t early = printer.connections()[0].size();
        QVERIFY(early > 0);
        QVERIFY2(early < 1600, std::to_string(early).c_str());
        socket.disconnectFromHost();
        // The ticket needs about two seconds, so the limit is set wide enough for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(printer.closed(), std::vector<bool>{true}, 10000);
        QCOMPARE(printer.connections()[0], ticket.toStdString());
    }

    void modeChangesThroughTheAdminPort_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("modeAfter");
        QTest::newRow("reset") << QStringLiteral(R"({"mode":"reset"})") << 200 << QStringLiteral("reset");
        QTest::newRow("slow") << QStringLiteral(R"({"mode":"slow"})") << 200 << QStringLiteral("slow");
        QTest::newRow("refuse") << QStringLiteral(R"({"mode":"refuse"})") << 200 << QStringLiteral("refuse");
        // A refused request leaves the printer in the mode it started with.
        QTest::newRow("unknown mode") << QStringLiteral(R"({"mode":"sideways"})") << 422 << QStringLiteral("normal");
        QTest::newRow("no mode") << QStringLiteral(R"({"state":"ready"})") << 422 << QStringLiteral("normal");
    }

    void modeChangesThroughTheAdminPort() {
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, modeAfter);
        tpvsim::VirtualPrinter printer;
        QVERIFY(printer.start(kHost, 0));
        httplib::Server server;
        tpvsim::VirtualPrinterAdmin routes(printer);
        routes.install(server);
        // Bound before the thread starts, so the client below knows the port.
        const int adminPort = server.bind_to_any_port(kHost);
        QVERIFY(adminPort > 0);
        std::thread serving([&server] { server.listen_after_bind(); });
        httplib::Client admin(kHost, adminPort);
        const auto changed = admin.Post("/admin/mode", body.toStdString(), "application/json");
        const auto read = admin.Get("/admin/mode");
        // The server is stopped and its thread joined before the next check. A failing QVERIFY
        // returns at once, and destroying a thread that is still joinable would end the whole
        // program.
        server.stop();
        serving.join();
        // Either result is empty when its request failed, so both are checked before they are
        // dereferenced.
        QVERIFY(changed && read);
        QCOMPARE(changed->status, status);
        // The mode is compared twice, in the printer itself and as the admin port reports it.
        QCOMPARE(tpvsim::VirtualPrinter::modeName(printer.mode()), modeAfter.toStdString());
        QCOMPARE(tpvsim::Json::parse(read->body).value("mode", std::string()), modeAfter.toStdString());
        // The listener follows before the answer: a refusing printer refuses now.
        QTcpSocket probe;
        probe.connectToHost(QString::fromStdString(kHost), static_cast<quint16>(printer.port()));
        QCOMPARE(probe.waitForConnected(1000), modeAfter != QStringLiteral("refuse"));
    }
};

QTEST_GUILESS_MAIN(TestTpvSim)
#include "tst_tpv_sim.moc"
