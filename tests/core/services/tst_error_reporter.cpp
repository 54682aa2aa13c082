#include <QTest>

#include <httplib.h>

#include "support/await.h"
#include "core/services/app_logger.h"
#include "core/services/error_reporter.h"
#include "core/utils/errors.h"
#include "core/utils/json.h"
#include "support/http_test_server.h"

using namespace vireo;

class TestErrorReporter final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sendsErrorWithStackTagAndBreadcrumbs() {
        test::HttpTestServer collector;
        QVERIFY(collector.start("127.0.0.22", 18080));
        collector.setHandler([](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"id":"x"})", "application/json");
        });
        ErrorReporter reporter(QStringLiteral("http://clave-publica@127.0.0.22:18080/42"), QStringLiteral("1.0.0"));
        QVERIFY(reporter.isEnabled());
        test::await(reporter.start());
        QTemporaryDir dir;
        AppLogger logger(dir.path());
        logger.setReporter(&reporter);
        logger.info(QStringLiteral("SessionController"), QStringLiteral("vinculación correcta"));
        logger.warn(QStringLiteral("JobRunner"), QStringLiteral("se reintentará"));

        const auto raised = [] { throw IoError(QStringLiteral("disco lleno")); };
        std::exception_ptr error;
        try {
            raised();
        } catch (...) {
            error = std::current_exception();
        }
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
        QCOMPARE(crumbs.size(), size_t(2));
        QVERIFY(crumbs[0]["category"] == "SessionController");
        QVERIFY(crumbs[0]["message"] == "vinculación correcta");
        QVERIFY(crumbs[1]["level"] == "warning");
        QVERIFY(crumbs[1]["timestamp"].get<std::string>().back() == 'Z');
    }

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
        QTest::qWait(100);
        QCOMPARE(collector.requests().size(), size_t(0));
    }

    void breadcrumbsAreABoundedRing() {
        ErrorReporter reporter(QString(), QStringLiteral("1.0.0"));
        for (int i = 0; i < 150; ++i) {
            reporter.addBreadcrumb({QString::number(i), QStringLiteral("T"), QDateTime::currentDateTimeUtc(),
                                    QStringLiteral("info")});
        }
        QCOMPARE(reporter.breadcrumbs().size(), ErrorReporter::kMaxBreadcrumbs);
        QCOMPARE(reporter.breadcrumbs().front().message, QStringLiteral("50"));
        QCOMPARE(reporter.breadcrumbs().back().message, QStringLiteral("149"));
    }
};

QTEST_GUILESS_MAIN(TestErrorReporter)
#include "tst_error_reporter.moc"
