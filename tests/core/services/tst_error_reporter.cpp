/*
 * Runs the error reporter against a local HTTP collector and checks what arrives: the content of a
 * report, and above all when a report is held back. Two rules limit sending: the same error goes
 * once per repeat window, and a collector that asks for quiet stops all errors for a time. What is
 * held back is counted per error and travels with that error's next report. Tests move the
 * fixture's clock by hand, so windows of minutes pass at once. The rest covers posting from the
 * main thread, log lines for held-back errors and the breadcrumb limit.
 */
#include <QDir>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "support/await.h"
#include "app/error_hooks.h"
#include "core/services/app_logger.h"
#include "core/services/error_reporter.h"
#include "core/utils/errors.h"
#include "core/utils/json.h"
#include "core/utils/unhandled.h"
#include "support/http_test_server.h"

using namespace vireo;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// A collector on loopback that accepts every report, and a reporter in front
// of it on a clock the test moves by hand.
struct ReportingFixture {
    // The DSN names the key k and project 7 on the given port. The clock lambda reads the now
    // member on each call, so a test moves time just by assigning to it. A constructor cannot stop
    // the test, so the result of starting the collector is kept in started, which tests verify
    // before going on.
    explicit ReportingFixture(int port, milliseconds repeatWindow = ErrorReporter::kRepeatWindow)
        : reporter(QStringLiteral("http://k@127.0.0.22:%1/7").arg(port), QStringLiteral("1.0.0"), repeatWindow,
                   [this] { return now; }) {
        started = collector.start("127.0.0.22", port);
        collector.setHandler([](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"id":"x"})", "application/json");
        });
        test::await(reporter.start());
    }

    // Waits until the reporter has finished with the error, whether sent or held back, so sent()
    // can be compared right after.
    void capture(const QString& type, const QString& text, const QString& tag) {
        test::await(reporter.captureException(ErrorInfo::fromMessage(type, text), {{QStringLiteral("tag"), tag}}));
    }
    size_t sent() const { return collector.requests().size(); }
    // Needs at least one request to have arrived, as it takes the last of the list.
    Json lastEvent() const { return Json::parse(collector.requests().back().body); }

    // Declared before the reporter, whose clock reads it: members are built in this order and
    // destroyed in reverse, so both now and the collector outlive the reporter.
    milliseconds now{0};
    test::HttpTestServer collector;
    bool started = false;
    ErrorReporter reporter;
};

// How many held-back repeats a report carries (0 when it names none).
int heldBackCount(const Json& event) {
    // A report with nothing held back has no "extra" at all, so its absence counts as 0.
    if (!event.contains("extra")) return 0;
    return event["extra"].value("suppressed_count", 0);
}

// The three values together identify an error for the repeat window; tests change one at a time to
// get a different error.
const QString kIoType = QStringLiteral("IoError");
const QString kIoText = QStringLiteral("disco lleno");
const QString kIoTag = QStringLiteral("JobRunner");

}  // namespace

class TestErrorReporter final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sendsErrorWithStackTagAndBreadcrumbs() {
        test::HttpTestServer collector;
        QVERIFY(collector.start("127.0.0.22", 18080));
        collector.setHandler([](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"id":"x"})", "application/json");
        });
        // The part before the @ is the key sent in the X-Sentry-Auth header, and the last path
        // segment is the project, which gives the path /api/42/store/.
        ErrorReporter reporter(QStringLiteral("http://clave-publica@127.0.0.22:18080/42"), QStringLiteral("1.0.0"));
        QVERIFY(reporter.isEnabled());
        test::await(reporter.start());
        QTemporaryDir dir;
        AppLogger logger(dir.path());
        logger.setReporter(&reporter);
        logger.info(QStringLiteral("SessionController"), QStringLiteral("vinculación correcta"));
        logger.warn(QStringLiteral("JobRunner"), QStringLiteral("se reintentará"));

        // Really thrown, from inside a call, and caught as an exception_ptr, since the report is
        // expected to carry more than two stack frames for it.
        const auto raised = [] { throw IoError(QStringLiteral("disco lleno")); };
        std::exception_ptr error;
        try {
            raised();
        } catch (...) {
            error = std::current_exception();
        }
        // The two earlier lines were not awaited, but they were logged first, so their breadcrumbs
        // are already part of this report.
        test::await(logger.error(QStringLiteral("JobRunner"), QStringLiteral("fallo"), ErrorInfo::from(error)));

        const auto seen = collector.requests();
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0].path, std::string("/api/42/store/"));
        QVERIFY(seen[0].header("X-Sentry-Auth").find("sentry_key=clave-publica") != std::string::npos);
        const Json event = Json::parse(seen[0].body);
        QVERIFY(event["level"] == "error");
        QVERIFY(event["tags"]["tag"] == "JobRunner");
        const Json& exception = event["exception"]["values"][0];
        QVERIFY(exception["type"] == "IoError");
        QVERIFY(exception["value"] == "disco lleno");
        QVERIFY(exception["stacktrace"]["frames"].size() > 2);
        const Json& crumbs = event["breadcrumbs"]["values"];
        // Two crumbs, oldest first: the error being reported is not a breadcrumb of itself.
        QCOMPARE(crumbs.size(), size_t(2));
        QVERIFY(crumbs[0]["category"] == "SessionController");
        QVERIFY(crumbs[0]["message"] == "vinculación correcta");
        // The report says "warning" where the log file writes WARN.
        QVERIFY(crumbs[1]["level"] == "warning");
        // The closing Z marks the time as UTC, unlike the local times in the log file.
        QVERIFY(crumbs[1]["timestamp"].get<std::string>().back() == 'Z');
    }

    // Apart from the empty one, these DSNs point at the collector's own address and each has one
    // flaw, so a report sent in spite of it could be seen arriving.
    void withoutDsnNothingIsSent_data() {
        QTest::addColumn<QString>("dsn");
        QTest::newRow("empty") << QString();
        QTest::newRow("no key") << QStringLiteral("http://127.0.0.22:18081/42");
        QTest::newRow("no project") << QStringLiteral("http://k@127.0.0.22:18081");
        QTest::newRow("not http") << QStringLiteral("ftp://k@127.0.0.22:18081/42");
    }
    void withoutDsnNothingIsSent() {
        QFETCH(QString, dsn);
        test::HttpTestServer collector;
        QVERIFY(collector.start("127.0.0.22", 18081));
        ErrorReporter reporter(dsn, QStringLiteral("1.0.0"));
        QVERIFY(!reporter.isEnabled());
        test::await(reporter.start());
        test::await(reporter.captureException(ErrorInfo::fromMessage(QStringLiteral("E"), QStringLiteral("x")), {}));
        // There is no event to wait for when nothing should happen, so a stray report gets a
        // moment to arrive before the count.
        QTest::qWait(100);
        QCOMPARE(collector.requests().size(), size_t(0));
    }

    void repeatedErrorIsReportedOncePerWindow() {
        ReportingFixture f(18082, 2min);
        // The loop runs at 0, 4, ... 56 s, which is 15 captures: the first is sent and 14 are held
        // back. The one at 119 s is still inside the two minutes and makes 15. At 121 s the window
        // has passed, so that capture is sent and carries the 15.
        QVERIFY(f.started);
        // A minute of the same failure, every 4 s.
        for (milliseconds at = 0s; at < 1min; at += 4s) {
            f.now = at;
            f.capture(kIoType, kIoText, kIoTag);
        }
        QCOMPARE(f.sent(), size_t(1));
        QVERIFY(!f.lastEvent().contains("extra"));

        f.now = 119s;
        f.capture(kIoType, kIoText, kIoTag);
        QCOMPARE(f.sent(), size_t(1));
        f.now = 121s;
        f.capture(kIoType, kIoText, kIoTag);
        QCOMPARE(f.sent(), size_t(2));
        QCOMPARE(heldBackCount(f.lastEvent()), 15);
        QVERIFY(f.lastEvent()["exception"]["values"][0]["value"] == "disco lleno");

        // The window runs from the last report, and the count starts again.
        f.now = 200s;
        // 200 s is only 79 s after the report of 121 s, so this is held back. At 242 s, 121 s have
        // gone by, and the report carries just this one repeat.
        f.capture(kIoType, kIoText, kIoTag);
        QCOMPARE(f.sent(), size_t(2));
        f.now = 242s;
        f.capture(kIoType, kIoText, kIoTag);
        QCOMPARE(f.sent(), size_t(3));
        QCOMPARE(heldBackCount(f.lastEvent()), 1);
    }

    void distinctErrorsAreNotMerged_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("reports");
        QTest::addColumn<int>("heldBackOfFirst");
        // With the same error in both roles, the capture at 0 s is sent, and one at 1 s, two at 2
        // s and two at 3 s are held back, which makes 5. In the other rows the first error is held
        // back only at 2 s and 3 s, which makes 2.
        QTest::newRow("same error") << kIoType << kIoText << kIoTag << 1 << 5;
        QTest::newRow("other type") << QStringLiteral("FormatError") << kIoText << kIoTag << 2 << 2;
        QTest::newRow("other text") << kIoType << QStringLiteral("permiso denegado") << kIoTag << 2 << 2;
        QTest::newRow("other tag") << kIoType << kIoText << QStringLiteral("SessionController") << 2 << 2;
    }
    void distinctErrorsAreNotMerged() {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QString, tag);
        QFETCH(int, reports);
        QFETCH(int, heldBackOfFirst);
        ReportingFixture f(18083);
        QVERIFY(f.started);
        f.capture(kIoType, kIoText, kIoTag);
        f.now = 1s;
        f.capture(type, text, tag);
        for (milliseconds at : {2s, 3s}) {
            f.now = at;
            f.capture(kIoType, kIoText, kIoTag);
            f.capture(type, text, tag);
        }
        QCOMPARE(f.sent(), size_t(reports));

        // Each error carries only its own repeats.
        f.now = ErrorReporter::kRepeatWindow + 5s;
        f.capture(kIoType, kIoText, kIoTag);
        QCOMPARE(f.sent(), size_t(reports + 1));
        QCOMPARE(heldBackCount(f.lastEvent()), heldBackOfFirst);
    }

    void collectorAskingForQuietStopsAllReports_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("retryAfter");  // empty: no header
        QTest::addColumn<QByteArray>("rateLimits");  // empty: no header
        QTest::addColumn<int>("quietSeconds");
        QTest::newRow("429 with Retry-After") << 429 << QByteArray("30") << QByteArray() << 30;
        // Without a usable wait the quiet lasts 60 s; a Retry-After given as a date counts as
        // unusable too, as the next row shows.
        QTest::newRow("429 without a header") << 429 << QByteArray() << QByteArray() << 60;
        QTest::newRow("429 with Retry-After as a date")
            << 429 << QByteArray("Wed, 21 Oct 2015 07:28:00 GMT") << QByteArray() << 60;
        // An entry reads seconds, categories, scope. Empty categories cover everything, errors
        // included.
        QTest::newRow("limit for all categories") << 429 << QByteArray() << QByteArray("45::organization") << 45;
        QTest::newRow("limit naming errors") << 429 << QByteArray() << QByteArray("45:transaction;error:key") << 45;
        QTest::newRow("limit preferred to Retry-After") << 429 << QByteArray("10") << QByteArray("45:error:key") << 45;
        // Of the parts that can be read, 20 and 45 cover errors and 90 covers only transactions,
        // so the quiet is the longer of the first two, 45 s. The word in place of a number, the
        // lone 7 and the bare colons must not disturb the result.
        QTest::newRow("longest limit covering errors, unparsable parts skipped")
            << 429 << QByteArray()
            << QByteArray("pronto:error:key, 20:error:key, 90:transaction:key, 45::organization, 7, :::") << 45;
        QTest::newRow("limit for other categories only: Retry-After")
            << 429 << QByteArray("30") << QByteArray("90:transaction:key") << 30;
        // The limit header counts on a 200 too: that report is delivered, but the following ones
        // must wait.
        QTest::newRow("limit on an accepted report") << 200 << QByteArray() << QByteArray("45:error:key") << 45;
        // 0 means no quiet at all: the next error is expected to go out straight away.
        QTest::newRow("limit for other categories on an accepted report")
            << 200 << QByteArray() << QByteArray("90:transaction;session:key") << 0;
    }
    void collectorAskingForQuietStopsAllReports() {
        QFETCH(int, status);
        QFETCH(QByteArray, retryAfter);
        QFETCH(QByteArray, rateLimits);
        QFETCH(int, quietSeconds);
        ReportingFixture f(18084);
        QVERIFY(f.started);
        // The handler runs on the server's threads, hence the atomic. It is shared because the
        // handler lives in the fixture, which outlasts this function's later locals.
        auto answered = std::make_shared<std::atomic<int>>(0);
        f.collector.setHandler([=](const httplib::Request&, httplib::Response& res) {
            // Only the first reply asks for quiet; later ones accept the report, so a second
            // report on the collector means the quiet has ended.
            if (answered->fetch_add(1) == 0) {
                res.status = status;
                if (!retryAfter.isEmpty()) res.set_header("Retry-After", retryAfter.toStdString());
                if (!rateLimits.isEmpty()) res.set_header("X-Sentry-Rate-Limits", rateLimits.toStdString());
            }
            res.set_content(R"({"id":"x"})", "application/json");
        });
        f.capture(kIoType, kIoText, kIoTag);
        QCOMPARE(f.sent(), size_t(1));

        // Another error, which its own window would let through.
        const QString type = QStringLiteral("FormatError");
        const QString text = QStringLiteral("no es JSON");
        const QString tag = QStringLiteral("HardwareRepository");
        // Both captures fall one second before the end and are held back. For 45 s that is at 44
        // s, and the capture at 46 s then goes out with a count of 2.
        if (quietSeconds > 0) {
            f.now = std::chrono::seconds(quietSeconds - 1);
            f.capture(type, text, tag);
            f.capture(type, text, tag);
            QCOMPARE(f.sent(), size_t(1));
        }
        f.now = std::chrono::seconds(quietSeconds + 1);
        f.capture(type, text, tag);
        QCOMPARE(f.sent(), size_t(2));
        QCOMPARE(heldBackCount(f.lastEvent()), quietSeconds > 0 ? 2 : 0);
    }

    // A refused report reached the collector, so sent() counts it, but it was not accepted: the
    // reporter must add it to that error's held-back count and must not start a repeat window from
    // it.
    void refusedReportAndDropsAreCountedPerError() {
        ReportingFixture f(18085);
        QVERIFY(f.started);
        auto answered = std::make_shared<std::atomic<int>>(0);
        f.collector.setHandler([=](const httplib::Request&, httplib::Response& res) {
            if (answered->fetch_add(1) == 0) {
                res.status = 429;
                res.set_header("Retry-After", "30");
            }
            res.set_content(R"({"id":"x"})", "application/json");
        });
        const QString otherType = QStringLiteral("FormatError");
        const QString otherText = QStringLiteral("no es JSON");
        f.capture(kIoType, kIoText, kIoTag);  // refused
        f.now = 10s;
        f.capture(kIoType, kIoText, kIoTag);
        // This error has never been sent, so only the quiet can be holding it back.
        for (int i = 0; i < 3; ++i) f.capture(otherType, otherText, kIoTag);
        QCOMPARE(f.sent(), size_t(1));

        // The refused error goes again once the quiet ends, though still in the
        // window of its first (undelivered) report.
        f.now = 31s;
        f.capture(kIoType, kIoText, kIoTag);
        QCOMPARE(f.sent(), size_t(2));
        // One for the refused report at 0 s and one for the capture at 10 s; the three of the
        // other error are not mixed in.
        QCOMPARE(heldBackCount(f.lastEvent()), 2);
        f.capture(otherType, otherText, kIoTag);
        QCOMPARE(f.sent(), size_t(3));
        QCOMPARE(heldBackCount(f.lastEvent()), 3);
        // The report at 31 s was accepted, so the repeat window now applies and this capture one
        // second later is held back.
        f.now = 32s;
        f.capture(kIoType, kIoText, kIoTag);
        QCOMPARE(f.sent(), size_t(3));
    }

    // Errors may be raised on any thread, but the post itself must happen on the main one. The
    // rows reach the reporter by two ways, through a Qt critical message and by a direct call.
    void errorsFromAnyThreadAreSentFromTheMainThread_data() {
        QTest::addColumn<bool>("viaCriticalMessage");
        QTest::addColumn<bool>("onWorkerThread");
        QTest::newRow("qCritical on a worker thread") << true << true;
        QTest::newRow("captureException on a worker thread") << false << true;
        QTest::newRow("qCritical on the main thread") << true << false;
    }
    void errorsFromAnyThreadAreSentFromTheMainThread() {
        QFETCH(bool, viaCriticalMessage);
        QFETCH(bool, onWorkerThread);
        ReportingFixture f(18086);
        QVERIFY(f.started);
        QTemporaryDir dir;
        AppLogger logger(dir.path());
        installErrorHooks(logger, f.reporter);
        // The hooks were given the logger and the reporter, both local to this test. The guard is
        // destroyed before them, so the unhandled-error handler is cleared while they still exist.
        const auto restore = qScopeGuard([] { setUnhandledErrorHandler({}); });
        std::vector<QThread*> postingThreads;
        // Connected without a receiver object, so the lambda runs directly on the thread that
        // emits the signal, and currentThread() is the one doing the post.
        connect(&f.reporter, &ErrorReporter::reportPosting,
                [&postingThreads] { postingThreads.push_back(QThread::currentThread()); });

        ErrorReporter& reporter = f.reporter;
        const auto raise = [&reporter, viaCriticalMessage] {
            if (viaCriticalMessage) {
                qCritical("impresora no responde");
            } else {
                // Started without waiting for it, so the worker thread can end before the report
                // has gone out.
                spawn(reporter.captureException(
                          ErrorInfo::fromMessage(QStringLiteral("QtCritical"), QStringLiteral("impresora no responde")),
                          {{QStringLiteral("tag"), QStringLiteral("Qt")}}),
                      QStringLiteral("prueba"));
            }
        };
        // The earlier handler still sees the message.
        if (viaCriticalMessage) QTest::ignoreMessage(QtCriticalMsg, "impresora no responde");
        if (onWorkerThread) {
            std::unique_ptr<QThread> worker(QThread::create(raise));
            worker->start();
            // wait() blocks the main thread without running its events, so raising the error must
            // not itself wait for the main thread. The post can only follow once QTRY_COMPARE
            // below runs the event loop.
            QVERIFY(worker->wait(10000));
        } else {
            raise();
        }

        QTRY_COMPARE(f.sent(), size_t(1));
        // One report has arrived; the pause leaves time for a second one, should the same error be
        // sent twice.
        QTest::qWait(200);
        QCOMPARE(f.sent(), size_t(1));
        QCOMPARE(postingThreads.size(), size_t(1));
        QCOMPARE(postingThreads.front(), QCoreApplication::instance()->thread());
        const Json event = f.lastEvent();
        // The direct call builds the same type, text and tag that the message hook is expected to
        // produce, so one set of checks serves all the rows.
        QVERIFY(event["tags"]["tag"] == "Qt");
        QVERIFY(event["exception"]["values"][0]["type"] == "QtCritical");
        QVERIFY(event["exception"]["values"][0]["value"] == "impresora no responde");
    }

    // The figure: a failure logged every 4 s for a minute, with the real window.
    void minuteOfRepeatedFailureReachesTheCollectorOnce() {
        // No window is passed, so the reporter's own kRepeatWindow applies. Steps of 4 s from 0 to
        // 56 give the 15 failures.
        ReportingFixture f(18087);
        QVERIFY(f.started);
        QTemporaryDir dir;
        AppLogger logger(dir.path());
        logger.setReporter(&f.reporter);
        int failures = 0;
        for (milliseconds at = 0s; at < 1min; at += 4s) {
            f.now = at;
            test::await(logger.error(QStringLiteral("JobRunner"), QStringLiteral("no se pudo consultar"),
                                     ErrorInfo::fromMessage(QStringLiteral("ApiException"), QStringLiteral("HTTP 503"))));
            ++failures;
        }
        qInfo().noquote() << QStringLiteral("one minute of a failure every 4 s: %1 failures logged, %2 report(s) "
                                            "reached the collector")
                                 .arg(failures)
                                 .arg(f.sent());
        QCOMPARE(failures, 15);
        QCOMPARE(f.sent(), size_t(1));

        // Every failure still has its log line.
        qsizetype errorLines = 0;
        // The logger runs on the real clock, so a run across midnight would spread the lines over
        // two daily files; the count adds up all of them.
        for (const QFileInfo& file : QDir(dir.path()).entryInfoList(QDir::Files)) {
            QFile log(file.filePath());
            QVERIFY(log.open(QIODevice::ReadOnly));
            errorLines += log.readAll().count("[ERROR] JobRunner: no se pudo consultar: HTTP 503");
        }
        QCOMPARE(errorLines, qsizetype(15));
    }

    void breadcrumbsAreABoundedRing() {
        // With an empty DSN nothing can be sent, but breadcrumbs are still kept.
        ErrorReporter reporter(QString(), QStringLiteral("1.0.0"));
        for (int i = 0; i < 150; ++i) {
            reporter.addBreadcrumb({QString::number(i), QStringLiteral("T"), QDateTime::currentDateTimeUtc(),
                                    QStringLiteral("info")});
        }
        QCOMPARE(reporter.breadcrumbs().size(), ErrorReporter::kMaxBreadcrumbs);
        // Messages 0 to 149 were added and the oldest left is 50, so the oldest 50 were dropped
        // and 100 remain, in the order they came.
        QCOMPARE(reporter.breadcrumbs().front().message, QStringLiteral("50"));
        QCOMPARE(reporter.breadcrumbs().back().message, QStringLiteral("149"));
    }
};

// Runs the tests under a core application without a GUI, whose event loop the polling checks need
// and whose thread is the main one compared above.
QTEST_GUILESS_MAIN(TestErrorReporter)
#include "tst_error_reporter.moc"
