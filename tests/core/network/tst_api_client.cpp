/*
 * Runs the API client over real loopback sockets and checks what a call ends in: a JSON answer, or
 * an ApiException with its message, code and flags. A test usually puts a peer on port 8443 first,
 * then creates a client, awaits its calls and looks at the result and at what the peer received.
 * The tests share one address and port, so a peer must be gone before the next one binds; that is
 * why peers are local to the test. Further tables cover timeouts, oversized or deeply nested
 * answers and the interface language.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include <httplib.h>

#include "support/await.h"
#include "support/catalan.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/services/app_logger.h"
#include "support/http_test_server.h"
#include "support/silent_listener.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

// Each test executable binds its own loopback address (the API port is fixed).
const std::string kHost = "127.0.0.21";
// No port is given because the client puts 8443 in by itself, which is why the servers below bind
// that port.
const QString kOrigin = QStringLiteral("http://127.0.0.21");

// Runs the call to its end and turns an ApiException into a value the test can inspect. None means
// that the call succeeded; an exception of another type passes through and fails the test.
std::optional<ApiException> failureOf(QCoro::Task<Json> call) {
    try {
        test::await(std::move(call));
    } catch (const ApiException& e) {
        return e;
    }
    return std::nullopt;
}

// The server runs in the same process whose memory hostileAnswers() measures. Sending one shared 1
// MiB buffer again and again keeps the server's own share small, whatever the size of the body.
const std::string& oneMebibyte() {
    static const std::string chunk(1 << 20, ' ');
    return chunk;
}

// An answer no real server sends, written into `res`. Its content provider,
// if any, gives up once `stop` is set.
using HostileAnswer = std::function<void(httplib::Response& res, const std::atomic<bool>& stop)>;

// `depth` nested arrays inside an error envelope: read as JSON it would be
// the server's message; refused, it is no envelope at all.
HostileAnswer nestedArrays(size_t depth, int status) {
    // Captured by value, as the function is stored in the table and runs long after this call has
    // returned.
    return [depth, status](httplib::Response& res, const std::atomic<bool>&) {
        res.set_content(R"({"message":"m","x":)" + std::string(depth, '[') + std::string(depth, ']') + "}",
                        "application/json");
        res.status = status;
    };
}

void sixHundredMegabytes(httplib::Response& res, const std::atomic<bool>& stop) {
    // Announces the full length up front, so a client can refuse the answer from its headers
    // alone. 600 MiB is a whole number of 1 MiB chunks, so the last write ends exactly at the
    // announced length.
    res.set_content_provider(size_t(600) * 1024 * 1024, "application/json",
                             [&stop](size_t, size_t, httplib::DataSink& sink) {
                                 if (stop) return false;
                                 return sink.write(oneMebibyte().data(), oneMebibyte().size());
                             });
}

void sixHundredMegabytesWithoutALength(httplib::Response& res, const std::atomic<bool>& stop) {
    // Not a type the server compresses, so the bytes on the wire are the 600 MB.
    res.set_chunked_content_provider("application/octet-stream", [&stop](size_t offset, httplib::DataSink& sink) {
        // With no announced length the provider has to end the body itself, hence the check on the
        // offset.
        if (stop || offset >= size_t(600) * 1024 * 1024) return false;
        return sink.write(oneMebibyte().data(), oneMebibyte().size());
    });
}

void aByteEvery100ms(httplib::Response& res, const std::atomic<bool>& stop) {
    // 1000 bytes at 100 ms each would take 100 s. Bytes keep arriving well within a receive
    // allowance of 1 s, so waiting for silence would not end this call; a limit on the whole
    // answer has to.
    res.set_content_provider(size_t(1000), "application/json",
                             [&stop](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (stop) return false;
                                 std::this_thread::sleep_for(100ms);
                                 // The first byte opens an object that is never closed, so the
                                 // body is not complete JSON at any point.
                                 return sink.write(offset == 0 ? "{" : " ", 1);
                             });
}

// Who is at the API's address when the call is made.
enum class Peer {
    nobody,          // nothing listens: the connection is refused
    silentListener,  // takes the request and never answers
    httpServer,      // answers with the row's status and body
};

}  // namespace

Q_DECLARE_METATYPE(HostileAnswer)
Q_DECLARE_METATYPE(Peer)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestApiClient final : public QObject {
    Q_OBJECT

    QTemporaryDir m_logs;
    // Must stay declared after m_logs: the folder has to exist when the logger gets its path, and
    // it is then removed after the logger is destroyed.
    AppLogger m_logger{m_logs.path()};

private Q_SLOTS:
    // A row with an answer is checked against that alone, and its remaining columns are fillers. A
    // row without one must fail, and then all the columns after it count.
    void answers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<std::optional<QString>>("answer");  // what the call gives; none: it fails as below
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");     // "-" = none
        QTest::addColumn<bool>("retryable");
        QTest::addColumn<QString>("requestId");  // "-" = none
        QTest::addColumn<bool>("conflict");
        QTest::addColumn<bool>("unauthenticated");

        const auto gives = [](const char* json) { return std::optional<QString>(QString::fromUtf8(json)); };
        const std::optional<QString> fails;
        QTest::newRow("object") << 200 << R"({"data":{"a":1}})" << "application/json" << gives(R"({"data":{"a":1}})")
                                << "" << "-" << false << "-" << false << false;
        QTest::newRow("204 empty") << 204 << "" << "application/json" << gives("{}") << "" << "-" << false << "-"
                                   << false << false;
        // A list or plain text under a 2xx status gives an empty object, so the caller can look up
        // keys without first checking the type.
        QTest::newRow("list is empty object") << 200 << "[1,2]" << "application/json" << gives("{}") << "" << "-"
                                              << false << "-" << false << false;
        QTest::newRow("text is empty object") << 201 << "hecho" << "text/plain" << gives("{}") << "" << "-" << false
                                              << "-" << false << false;
        QTest::newRow("401 envelope") << 401 << R"({"message":"Token revocado.","code":"AGENT_UNAUTHENTICATED"})"
                                      << "application/json" << fails << "Token revocado."
                                      << "AGENT_UNAUTHENTICATED" << false << "-" << false << true;
        // Counts as a conflict though the body has no code, so the status 412 is enough. The body
        // is a JSON object, which makes it an envelope, and the missing message becomes the
        // unknown-error text.
        QTest::newRow("412 without code") << 412 << "{}" << "application/json" << fails << "Error desconocido."
                                          << "-" << false << "-" << true << false;
        QTest::newRow("409 conflict code") << 409 << R"({"message":"m","code":"GENERATION_CONFLICT"})"
                                           << "application/json" << fails << "m" << "GENERATION_CONFLICT" << false
                                           << "-" << true << false;
        QTest::newRow("503 retryable with id")
            << 503 << R"({"message":"Ocupado.","code":"BUSY","retryable":true,"request_id":"r-9"})"
            << "application/json" << fails << "Ocupado." << "BUSY" << true << "r-9" << false << false;
        // A field of the wrong type is treated as absent: 5 is no message, null is no code, and
        // "yes" does not make the error retryable.
        QTest::newRow("envelope with wrong types")
            << 422 << R"({"message":5,"code":null,"retryable":"yes"})" << "application/json" << fails
            << "Error desconocido." << "-" << false << "-" << false << false;
        QTest::newRow("500 html") << 500 << "<html><body>Oops</body></html>" << "text/html" << fails
                                  << "No se pudo contactar con el TPV." << "-" << true << "-" << false << false;
        // Valid JSON, but a list is no envelope, so it is reported like the HTML page above: the
        // contact message, and retryable.
        QTest::newRow("502 json list") << 502 << "[]" << "application/json" << fails
                                       << "No se pudo contactar con el TPV." << "-" << true << "-" << false
                                       << false;
        // Numbers past a double are not JSON the agent can hold: read as any
        // other text that is not JSON, never as an exception of the parser's.
        QTest::newRow("number past a double") << 200 << "1E1010" << "application/json" << gives("{}") << "" << "-"
                                              << false << "-" << false << false;
        QTest::newRow("number past a double inside the data")
            << 200 << R"({"data":{"generation":1e2444282444}})" << "application/json" << gives("{}") << "" << "-"
            << false << "-" << false << false;
        // One unreadable number spoils the whole envelope. Its message and its "retryable": false
        // are both lost, so the error carries the contact message and is retryable.
        QTest::newRow("envelope with a number past a double")
            << 503 << R"({"message":"Ocupado.","retryable":false,"wait":44e4440444})" << "application/json" << fails
            << "No se pudo contactar con el TPV." << "-" << true << "-" << false << false;
    }
    void answers() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, contentType);
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, message);
        QFETCH(QString, code);
        QFETCH(bool, retryable);
        QFETCH(QString, requestId);
        QFETCH(bool, conflict);
        QFETCH(bool, unauthenticated);

        test::HttpTestServer server;
        QVERIFY(server.start(kHost, 8443));
        // Capturing by reference works because the row's values are declared before the server and
        // so outlive it.
        server.setHandler([&](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            // An empty body sets no content type either, so the 204 row sends a bare answer.
            if (!body.isEmpty()) res.set_content(body.toStdString(), contentType.toStdString());
        });
        auto client = ApiClient::create(kOrigin, QStringLiteral("tok"), &m_logger);

        // Rows that succeed go through GET and end here; the ones that fail go through POST with
        // an empty object as body.
        if (answer) {
            const Json given = test::await(client->get(QStringLiteral("/hardware/config")));
            QCOMPARE(QString::fromStdString(given.dump()), *answer);
            return;
        }
        const auto error = failureOf(client->post(QStringLiteral("/hardware/poll"), Json::object()));
        QVERIFY(error);
        QCOMPARE(error->message(), message);
        // The dash tells a missing code from an empty one, which value_or with empty text would
        // blur.
        QCOMPARE(error->code().value_or(QStringLiteral("-")), code);
        QCOMPARE(error->retryable(), retryable);
        QCOMPARE(error->requestId().value_or(QStringLiteral("-")), requestId);
        QCOMPARE(error->statusCode(), std::optional<int>(status));
        QCOMPARE(error->isGenerationConflict(), conflict);
        QCOMPARE(error->isAgentUnauthenticated(), unauthenticated);
    }

    // One client makes four calls while its token is absent, set and cleared again. The calls are
    // awaited one after another, so the recorded requests can be checked by index.
    void requestHeadersAndBody() {
        test::HttpTestServer server;
        QVERIFY(server.start(kHost, 8443));
        server.setHandler([](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });

        // Spaces, a different port and a path are put in on purpose: the scheme and host survive,
        // while the port becomes 8443 and the path /api/v1.
        auto client = ApiClient::create(QStringLiteral(" http://127.0.0.21:9000/app/ "), std::nullopt, &m_logger);
        QCOMPARE(client->baseUrl(), QStringLiteral("http://127.0.0.21:8443/api/v1"));
        Json body = Json::object();
        // zeta goes in before alpha to show that keys are sent in insertion order and not sorted.
        // The null must be sent too, not dropped.
        body["zeta"] = 1;
        body["alpha"] = nullptr;
        // An X-Request-ID given by the caller is used as it is; the later calls pass none and get
        // a generated one.
        test::await(client->post(QStringLiteral("/hardware/pair"), body,
                                    {{"X-Request-ID", "mine-1"}, {"If-Match", "cfg-4"}}));
        // A token change takes effect on the next call of the same client. Clearing it removes the
        // Authorization header altogether instead of sending an empty one.
        client->setAgentToken(QStringLiteral("secret-token"));
        test::await(client->get(QStringLiteral("/hardware/config")));
        test::await(client->del(QStringLiteral("/hardware/printers/3")));
        client->setAgentToken(std::nullopt);
        test::await(client->put(QStringLiteral("/hardware/settings"), Json::object()));

        const auto seen = server.requests();
        QCOMPARE(seen.size(), size_t(4));
        QCOMPARE(seen[0].method, std::string("POST"));
        QCOMPARE(seen[0].path, std::string("/api/v1/hardware/pair"));
        QCOMPARE(seen[0].body, std::string(R"({"zeta":1,"alpha":null})"));
        QCOMPARE(seen[0].header("Content-Type"), std::string("application/json"));
        QCOMPARE(seen[0].header("X-Request-ID"), std::string("mine-1"));
        QCOMPARE(seen[0].header("If-Match"), std::string("cfg-4"));
        QVERIFY(!seen[0].hasHeader("Authorization"));
        for (const auto& request : seen) {
            // The Origin value carries no port, although the requests go to 8443.
            QCOMPARE(request.header("Origin"), std::string("http://127.0.0.21"));
            QCOMPARE(request.header("Accept"), std::string("application/json"));
        }
        QCOMPARE(seen[1].method, std::string("GET"));
        QCOMPARE(seen[1].header("Authorization"), std::string("Bearer secret-token"));
        // 36 characters is the length of a UUID written with hyphens. The next check shows that a
        // new id is made for each call.
        QCOMPARE(seen[1].header("X-Request-ID").size(), size_t(36));
        QVERIFY(seen[1].header("X-Request-ID") != seen[2].header("X-Request-ID"));
        QCOMPARE(seen[2].method, std::string("DELETE"));
        QCOMPARE(seen[2].path, std::string("/api/v1/hardware/printers/3"));
        QCOMPARE(seen[3].method, std::string("PUT"));
        QVERIFY(!seen[3].hasHeader("Authorization"));
    }

    // No server is started, so the system refuses the connection. Having neither a status code nor
    // an error code sets this failure apart from one that the server reported.
    void refusedConnection() {
        auto client = ApiClient::create(kOrigin, std::nullopt, &m_logger);
        QElapsedTimer clock;
        clock.start();
        const auto error = failureOf(client->get(QStringLiteral("/hardware/config")));
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("No se pudo contactar con el TPV."));
        QVERIFY(error->retryable());
        QVERIFY(!error->statusCode());
        QVERIFY(!error->code());
        QVERIFY(clock.elapsed() < 5000);  // reported at once, not after the allowance
    }

    // A server that takes the request and never answers, and one that never
    // completes the TLS handshake. Allowances: connect 1.5 s, receive 0.3 s.
    void timeouts_data() {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("withBody");
        QTest::addColumn<int>("atLeast");
        QTest::addColumn<int>("below");
        // The wait should be the 300 ms receive allowance. The upper bound of 1400 ms lies below
        // the 1500 ms connect allowance, so a call that waited for that one instead would fail the
        // row.
        QTest::newRow("receive, request with a body") << kOrigin << true << 250 << 1400;
        QTest::newRow("no body: the connect allowance covers the wait") << kOrigin << false << 1400 << 4000;
        // The listener accepts the TCP connection but takes no part in TLS, so the time counts
        // against the connect allowance of 1500 ms.
        QTest::newRow("connect (handshake never ends)") << QStringLiteral("https://127.0.0.21") << true << 1400 << 4000;
    }
    void timeouts() {
        QFETCH(QString, origin);
        QFETCH(bool, withBody);
        QFETCH(int, atLeast);
        QFETCH(int, below);
        test::SilentListener listener;
        QVERIFY(listener.listenOn(QString::fromStdString(kHost), 8443));
        auto client = ApiClient::create(origin, std::nullopt, &m_logger, ApiTimeouts{1500ms, 300ms});
        QElapsedTimer clock;
        clock.start();
        // Leaving out the body argument is what makes the second kind of request; the table
        // expects a different allowance to apply to it.
        const auto error = failureOf(withBody ? client->post(QStringLiteral("/hardware/poll"), Json::object())
                                              : client->post(QStringLiteral("/hardware/unpair")));
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("No se pudo contactar con el TPV (tiempo agotado)."));
        QVERIFY(error->retryable());
        QVERIFY(!error->statusCode());
        QVERIFY2(clock.elapsed() >= atLeast && clock.elapsed() < below, qPrintable(QString::number(clock.elapsed())));
        // A single accepted connection shows that the client did not try again by itself after the
        // timeout.
        QCOMPARE(listener.acceptedCount(), 1);
    }

    // A certificate made on the spot is signed by itself, so the system has no reason to trust it.
    // The call must fail before a request is served, and the log must say why, since the error
    // message is just the general one.
    void untrustedCertificateIsRefusedAndExplained() {
        QTemporaryDir dir;
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        // Needs the openssl program on the path; a result other than 0 ends the test here. With
        // -nodes the key is stored without a passphrase, so the server can load it unattended.
        QCOMPARE(QProcess::execute(QStringLiteral("openssl"),
                                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                                    QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.21"),
                                    QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert}),
                 0);
        httplib::SSLServer server(cert.toLocal8Bit().constData(), key.toLocal8Bit().constData());
        int served = 0;
        server.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
            ++served;
            res.set_content("{}", "application/json");
        });
        // Bound before the thread starts, so a taken port fails the test here and the client
        // cannot call too early.
        QVERIFY(server.bind_to_port(kHost.c_str(), 8443));
        std::thread thread([&] { server.listen_after_bind(); });

        // A folder of its own, so the file read below holds this client's lines and none from the
        // other tests.
        QTemporaryDir logs;
        AppLogger logger(logs.path());
        auto client = ApiClient::create(QStringLiteral("https://127.0.0.21"), QStringLiteral("t"), &logger);
        const auto error = failureOf(client->get(QStringLiteral("/hardware/config")));
        // Stop and join come before the first check: a failed check returns from the slot, and
        // destroying a thread that was not joined would end the process. The join also makes
        // `served` readable without a race.
        server.stop();
        thread.join();

        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("No se pudo contactar con el TPV."));
        QCOMPARE(served, 0);
        // The log file may appear a little after the call has ended, so this polls instead of
        // looking once.
        QTRY_VERIFY(!QDir(logs.path()).entryList(QDir::Files).isEmpty());
        QFile file(logs.filePath(QDir(logs.path()).entryList(QDir::Files).first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString line = QString::fromUtf8(file.readAll());
        QVERIFY2(line.contains(QStringLiteral("[WARN] ApiClient: certificado TLS rechazado para 127.0.0.21: ")),
                 qPrintable(line));
        // OpenSSL's wording differs between versions, so both spellings are accepted.
        QVERIFY2(line.contains(QStringLiteral("self signed"), Qt::CaseInsensitive) ||
                     line.contains(QStringLiteral("self-signed"), Qt::CaseInsensitive),
                 qPrintable(line));
        // The client holds a token, and the log must not show its header.
        QVERIFY(!line.contains(QStringLiteral("Bearer")));
    }

    // A redirect to another host is a failure: nothing, least of all the
    // token, reaches the host it names.
    void redirectIsNotFollowed() {
        // An address of this test's own: tests run in parallel, each on its own.
        test::HttpTestServer other;
        // The second host really listens, so a followed redirect would be answered and counted.
        // With nobody there, following it would end in a failure as well and be harder to tell
        // apart.
        QVERIFY(other.start("127.0.0.36", 8443));
        other.setHandler([](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
        test::HttpTestServer server;
        QVERIFY(server.start(kHost, 8443));
        server.setHandler([](const httplib::Request&, httplib::Response& res) {
            // 307 asks for the same method and body again, so a client that followed it would
            // repeat the whole POST at the other host.
            res.set_redirect("http://127.0.0.36:8443/api/v1/hardware/poll", 307);
        });
        auto client = ApiClient::create(kOrigin, QStringLiteral("secret-token"), &m_logger);
        const auto error = failureOf(client->post(QStringLiteral("/hardware/poll"), Json::object()));
        QVERIFY(error);
        QCOMPARE(error->message(), redirectMessage());
        QCOMPARE(error->statusCode(), std::optional<int>(307));
        QVERIFY(error->retryable());
        QCOMPARE(server.requests().size(), size_t(1));
        QCOMPARE(other.requests().size(), size_t(0));
    }

    // Answers no real server sends: each ends the call cleanly, without
    // crashing the agent or holding its memory.
    void hostileAnswers_data() {
        QTest::addColumn<HostileAnswer>("answer");
        // The message the call fails with; none: it succeeds, a 2xx answer
        // that is not JSON being an empty object.
        QTest::addColumn<std::optional<QString>>("message");
        const std::optional<QString> succeeds;
        // Code that recurses once per level could run out of stack at this depth. Under status 500
        // a refused body gives the contact message; had it been read, the message would be "m".
        QTest::newRow("200,000 nested arrays") << nestedArrays(200000, 500) << std::optional(unreachableMessage());
        QTest::newRow("nesting just past the limit") << nestedArrays(65, 500) << std::optional(unreachableMessage());
        // The same body under 200 is no error: like other unreadable 2xx answers it becomes an
        // empty object.
        QTest::newRow("200,000 nested arrays, answer 200") << nestedArrays(200000, 200) << succeeds;
        // Wrapped explicitly because the type streamed into a row must match the column's, and a
        // plain function pointer is another type.
        QTest::newRow("600 MB answer") << HostileAnswer(&sixHundredMegabytes) << std::optional(tooLargeMessage());
        QTest::newRow("600 MB answer without a length") << HostileAnswer(&sixHundredMegabytesWithoutALength)
                                                        << std::optional(tooLargeMessage());
        QTest::newRow("a byte every 100 ms") << HostileAnswer(&aByteEvery100ms) << std::optional(timeoutMessage());
    }
    void hostileAnswers() {
        QFETCH(HostileAnswer, answer);
        QFETCH(std::optional<QString>, message);
        // Declared before the server so that it outlives the handler and the content providers,
        // which hold a reference to it.
        std::atomic<bool> stop{false};
        test::HttpTestServer server;
        QVERIFY(server.start(kHost, 8443));
        server.setHandler([&](const httplib::Request&, httplib::Response& res) { answer(res, stop); });
        auto client = ApiClient::create(kOrigin, std::nullopt, &m_logger, ApiTimeouts{1500ms, 1000ms, 2000ms});
        QElapsedTimer clock;
        clock.start();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // On Linux ru_maxrss is in KiB, so this is MiB. It is a peak that does not fall again, so
        // memory taken and released during the call still shows in the difference.
        const long before = usage.ru_maxrss / 1024;
        std::optional<ApiException> error;
        Json given;
        // failureOf() would throw the answer away, and the row that succeeds has to check it.
        try {
            given = test::await(client->post(QStringLiteral("/hardware/poll"), Json::object()));
        } catch (const ApiException& e) {
            error = e;
        }
        // Set before the checks: a failing one returns at once, and the server could then still be
        // busy in a provider while being destroyed.
        stop = true;
        if (message) {
            QVERIFY(error);
            QCOMPARE(error->message(), *message);
            QVERIFY(error->retryable());
        } else {
            QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
            QVERIFY(given == Json::object());
        }
        // Well below the 100 s that the slow answer would need in full.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        getrusage(RUSAGE_SELF, &usage);
        const long grown = usage.ru_maxrss / 1024 - before;
        qInfo("peak resident memory grew by %ld MB (to %ld MB)", grown, usage.ru_maxrss / 1024);
        // Far below the 600 MB the server offered. An announced length is
        // refused at once; without one, Qt's network thread reads ahead of the
        // cap by a few times 16 MiB before the abort reaches it.
        QVERIFY2(grown < 200, qPrintable(QString::number(grown)));
    }

    // The agent's own words follow the interface language; what the server
    // wrote is passed on as it came, even when it reads like the agent's.
    void ownMessagesFollowTheInterfaceLanguage_data() {
        // Rows without an HTTP answer use status 0, which stands for "no status code" in the final
        // check.
        QTest::addColumn<Peer>("peer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("connection refused") << Peer::nobody << 0 << "" << "No s'ha pogut contactar amb el TPV.";
        QTest::newRow("no answer in time") << Peer::silentListener << 0 << ""
                                           << "No s'ha pogut contactar amb el TPV (temps esgotat).";
        QTest::newRow("redirect refused")
            << Peer::httpServer << 307 << ""
            << "El TPV ha respost amb una redirecció a una altra adreça; per seguretat no se segueix. Revisa "
               "l'adreça del TPV.";
        QTest::newRow("error page that is not JSON") << Peer::httpServer << 502 << "<html>Bad gateway</html>"
                                                     << "No s'ha pogut contactar amb el TPV.";
        QTest::newRow("envelope without a message") << Peer::httpServer << 422 << R"({"code":"X"})"
                                                    << "Error desconegut.";
        QTest::newRow("the server's message") << Peer::httpServer << 401 << R"({"message":"Token revocado."})"
                                              << "Token revocado.";
        // The server's text equals the agent's own Spanish message. It must stay Spanish, so the
        // translation may not be applied by comparing the finished text.
        QTest::newRow("the server's message in the agent's words")
            << Peer::httpServer << 503 << R"({"message":"No se pudo contactar con el TPV."})"
            << "No se pudo contactar con el TPV.";
    }
    void ownMessagesFollowTheInterfaceLanguage() {
        QFETCH(Peer, peer);
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, message);
        test::Catalan catalan;
        // Without this check, a translation that failed to load would show up merely as a wrong
        // message in the rows below.
        QVERIFY(catalan.loaded());
        test::SilentListener silent;
        test::HttpTestServer server;
        // Both peers exist in each row, but just the one that the row names takes the port; for
        // Peer::nobody it stays free and the connection is refused.
        if (peer == Peer::silentListener) QVERIFY(silent.listenOn(QString::fromStdString(kHost), 8443));
        if (peer == Peer::httpServer) {
            QVERIFY(server.start(kHost, 8443));
            server.setHandler([&](const httplib::Request&, httplib::Response& res) {
                res.status = status;
                // Sent with each row's answer for simplicity; it matters for the 307 row, which
                // needs a target to refuse.
                res.set_header("Location", "http://127.0.0.36:8443/api/v1/hardware/poll");
                if (!body.isEmpty()) res.set_content(body.toStdString(), "application/json");
            });
        }
        auto client = ApiClient::create(kOrigin, std::nullopt, &m_logger, ApiTimeouts{1500ms, 300ms});
        const auto error = failureOf(client->post(QStringLiteral("/hardware/poll"), Json::object()));
        QVERIFY(error);
        QCOMPARE(error->message(), message);
        QCOMPARE(error->statusCode().value_or(0), status);
    }

    void nestingUpToTheLimitIsRead() {
        test::HttpTestServer server;
        QVERIFY(server.start(kHost, 8443));
        server.setHandler([](const httplib::Request&, httplib::Response& res) {
            // 63 arrays inside the object: 64 levels in all.
            res.set_content(R"({"data":)" + std::string(63, '[') + std::string(63, ']') + "}", "application/json");
        });
        auto client = ApiClient::create(kOrigin, std::nullopt, &m_logger);
        const Json answer = test::await(client->get(QStringLiteral("/hardware/config")));
        // Under status 200 a refused body comes back as an empty object and not as an exception,
        // so finding the key is what proves that the nesting was read.
        QVERIFY(answer.contains("data"));
    }

    // Needs no client. A missing code is written as null, the request id part appears when there
    // is an id, and the status code 410 is not part of the text.
    void textForm() {
        const ApiException full(QStringLiteral("Reclamación caducada."), QStringLiteral("JOB_EXPIRED"), true,
                                QStringLiteral("r-1"), 410);
        QCOMPARE(full.textForm(), QStringLiteral("ApiException(JOB_EXPIRED): Reclamación caducada. [request_id=r-1]"));
        const ApiException bare(QStringLiteral("No se pudo contactar con el TPV."), std::nullopt, true, std::nullopt,
                                std::nullopt);
        QCOMPARE(bare.textForm(), QStringLiteral("ApiException(null): No se pudo contactar con el TPV."));
    }
};

// The client needs an event loop but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
