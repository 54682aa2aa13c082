#include <QTest>

#include <httplib.h>

#include <functional>

#include "core/network/api_exception.h"
#include "core/network/hardware_repository.h"
#include "core/services/app_logger.h"
#include "core/utils/errors.h"
#include "support/await.h"
#include "support/http_test_server.h"
#include "support/sim_fixture.h"

using namespace vireo;

namespace {

const std::string kHost = "127.0.0.24";
const QString kOrigin = QStringLiteral("http://127.0.0.24");

const char* const kPrinter = R"({"id": 9, "center_id": 1, "name": "Cocina", "function": "cocina", "host": "10.0.0.5",
    "port": 9100, "width_mm": 80, "drawer_enabled": false, "cut_enabled": true, "profile": "termica"})";
const char* const kTemplate = R"({"id": 4, "name": "T", "document_type": "ticket", "media": "thermal_80"})";

using Call = std::function<QCoro::Task<void>(HardwareRepository&)>;

// Every operation, called the way the agent calls it, by name.
QMap<QString, Call> operations() {
    TemplateDraft draft;
    draft.name = QStringLiteral("Ticket");
    draft.header1 = QStringLiteral("Bar");
    PrintSettingsDraft settings;
    settings.defaultChannel = QStringLiteral("ninguno");
    settings.registerOverrides = {{3, 7}};
    PrintSettingsDraft noDefaults;
    return {
        {QStringLiteral("pair"), [](HardwareRepository& r) -> QCoro::Task<void> {
             co_await r.pair(QString::fromUtf8("Caja 2"), QString::fromUtf8("ABCD-2345"));
         }},
        {QString::fromUtf8("unpair"), [](HardwareRepository& r) -> QCoro::Task<void> { co_await r.unpair(); }},
        {QStringLiteral("poll"), [](HardwareRepository& r) -> QCoro::Task<void> {
             const QList<qint64> printers = QList<qint64>() << 1 << 2;
             co_await r.poll(12, printers);
         }},
        {QStringLiteral("poll without generation"), [](HardwareRepository& r) -> QCoro::Task<void> {
             const QList<qint64> none;
             co_await r.poll(std::nullopt, none);
         }},
        {QStringLiteral("start"), [](HardwareRepository& r) -> QCoro::Task<void> {
             co_await r.startJob(QString::fromUtf8("job-7"), QString::fromUtf8("claim-1"));
         }},
        {QStringLiteral("result"), [](HardwareRepository& r) -> QCoro::Task<void> {
             co_await r.reportJobResult(QString::fromUtf8("job-7"), QString::fromUtf8("claim-1"),
                                        QString::fromUtf8("PRINT_TIMEOUT"), QString::fromUtf8("lento"),
                                        QString::fromUtf8("evt-1"), JobResultStatus::uncertain);
         }},
        {QStringLiteral("result sent"), [](HardwareRepository& r) -> QCoro::Task<void> {
             co_await r.reportJobResult(QString::fromUtf8("job-7"), QString::fromUtf8("claim-1"), std::nullopt,
                                        std::nullopt, QString::fromUtf8("evt-2"), JobResultStatus::sent);
         }},
        {QString::fromUtf8("config"), [](HardwareRepository& r) -> QCoro::Task<void> { co_await r.getConfig(); }},
        {QStringLiteral("create printer"), [](HardwareRepository& r) -> QCoro::Task<void> {
             PrinterDraft d;
             d.name = QString::fromUtf8("Barra");
             d.host = QString::fromUtf8("10.0.0.8");
             d.profile = PrinterProfile::termicaLogo;
             co_await r.createPrinter(d, QString::fromUtf8("cfg-3"));
         }},
        {QStringLiteral("update printer"), [](HardwareRepository& r) -> QCoro::Task<void> {
             co_await r.updatePrinter(9, PrinterDraft{}, QString::fromUtf8("cfg-4"));
         }},
        {QStringLiteral("delete printer"), [](HardwareRepository& r) -> QCoro::Task<void> {
             co_await r.deletePrinter(9, QString::fromUtf8("cfg-5"));
         }},
        {QStringLiteral("printer test"), [](HardwareRepository& r) -> QCoro::Task<void> {
             co_await r.createPrinterTest(9);
         }},
        {QStringLiteral("settings"), [settings](HardwareRepository& r) -> QCoro::Task<void> {
             co_await r.updateSettings(settings, QString::fromUtf8("cfg-6"));
         }},
        {QStringLiteral("settings without overrides"), [noDefaults](HardwareRepository& r) -> QCoro::Task<void> {
             co_await r.updateSettings(noDefaults, QString::fromUtf8("cfg-6"));
         }},
        {QStringLiteral("create template"), [draft](HardwareRepository& r) -> QCoro::Task<void> {
             co_await r.createTemplate(draft, QString::fromUtf8("cfg-7"));
         }},
        {QStringLiteral("update template"), [draft](HardwareRepository& r) -> QCoro::Task<void> {
             co_await r.updateTemplate(4, draft, QString::fromUtf8("cfg-8"));
         }},
        {QStringLiteral("preview"), [draft](HardwareRepository& r) -> QCoro::Task<void> {
             co_await r.previewTemplate(4, 9, draft);
         }},
        {QStringLiteral("preview without printer"), [draft](HardwareRepository& r) -> QCoro::Task<void> {
             co_await r.previewTemplate(4, std::nullopt, draft);
         }},
    };
}

// A canned answer good enough for any operation.
std::string anyAnswer() {
    tpvsim::Json data = tpvsim::Json::parse(kPrinter);
    const tpvsim::Json extra = tpvsim::Json::parse(kTemplate);
    for (const auto& [key, value] : extra.items()) {
        if (!data.contains(key)) data[key] = value;
    }
    data["token"] = "new-token";
    data["agent_id"] = 8;
    data["agent_name"] = "Caja 2";
    data["center_id"] = 1;
    data["center_name"] = "Bar";
    data["origin"] = "http://127.0.0.24";
    data["job"] = nullptr;
    data["generation"] = 3;
    data["job_id"] = "job-99";
    data["html"] = "<p>x</p>";
    data["text"] = "x";
    data["bytes_b64"] = "";
    tpvsim::Json answer{{"data", data}, {"meta", {{"generation", 4}}}};
    return answer.dump();
}

}  // namespace

class TestHardwareRepository final : public QObject {
    Q_OBJECT

    QTemporaryDir m_logs;
    AppLogger m_logger{m_logs.path()};

private Q_SLOTS:
    void requestAsTheServerSeesIt_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("ifMatch");     // "-" = absent
        QTest::addColumn<QString>("claimToken");  // "-" = absent
        QTest::addColumn<QString>("body");        // exact JSON text, or "*" = its keys only (see keys)
        QTest::addColumn<QString>("keys");
        const auto v1 = [](const char* rest) { return QStringLiteral("/api/v1/hardware") + QString::fromUtf8(rest); };
        QTest::newRow("pair") << "pair" << "POST" << v1("/pair") << "-" << "-" << "*"
                              << "code,name,agent_version,platform";
        QTest::newRow("unpair") << "unpair" << "POST" << v1("/unpair") << "-" << "-" << "" << "";
        QTest::newRow("poll") << "poll" << "POST" << v1("/poll") << "-" << "-"
                              << R"({"agent_version":"1.0.0","platform":{"os":"windows","arch":"x64"},"printer_ids":[1,2],"generation":12})"
                              << "";
        QTest::newRow("poll without generation")
            << "poll without generation" << "POST" << v1("/poll") << "-" << "-"
            << R"({"agent_version":"1.0.0","platform":{"os":"windows","arch":"x64"},"printer_ids":[],"generation":null})"
            << "";
        QTest::newRow("start") << "start" << "POST" << v1("/jobs/job-7/start") << "-" << "claim-1" << "" << "";
        QTest::newRow("result") << "result" << "POST" << v1("/jobs/job-7/result") << "-" << "claim-1"
                                << R"({"status":"uncertain","event_id":"evt-1","error_code":"PRINT_TIMEOUT","error_message":"lento"})"
                                << "";
        QTest::newRow("result sent") << "result sent" << "POST" << v1("/jobs/job-7/result") << "-" << "claim-1"
                                     << R"({"status":"sent","event_id":"evt-2","error_code":null,"error_message":null})"
                                     << "";
        QTest::newRow("config") << "config" << "GET" << v1("/config") << "-" << "-" << "" << "";
        QTest::newRow("create printer")
            << "create printer" << "POST" << v1("/printers") << "cfg-3" << "-"
            << R"({"name":"Barra","function":"caja","host":"10.0.0.8","port":9100,"width_mm":80,"columns":42,)"
               R"("left_margin_dots":0,"right_margin_dots":0,"drawer_enabled":true,"cut_enabled":true,)"
               R"("profile":"termica_logo","logo_enabled":true,"default_copies":1,"footer_blank_lines":4,"paused":false})"
            << "";
        QTest::newRow("update printer") << "update printer" << "PUT" << v1("/printers/9") << "cfg-4" << "-" << "*"
                                        << "name,function,host,port,width_mm,columns,left_margin_dots,right_margin_dots,"
                                           "drawer_enabled,cut_enabled,profile,logo_enabled,default_copies,"
                                           "footer_blank_lines,paused";
        QTest::newRow("delete printer") << "delete printer" << "DELETE" << v1("/printers/9") << "cfg-5" << "-" << ""
                                        << "";
        QTest::newRow("printer test") << "printer test" << "POST" << v1("/printers/9/test") << "-" << "-"
                                      << R"({"action":"print.raw","copies":1})" << "";
        QTest::newRow("settings") << "settings" << "PUT" << v1("/settings") << "cfg-6" << "-"
                                  << R"({"default_printer_id":null,"default_channel":"ninguno","drawer_on_cash":true,)"
                                     R"("drawer_on_card":false,"partial_receipt":"ask","locale":"es","register_overrides":{"3":7}})"
                                  << "";
        QTest::newRow("settings without overrides")
            << "settings without overrides" << "PUT" << v1("/settings") << "cfg-6" << "-"
            << R"({"default_printer_id":null,"default_channel":"papel","drawer_on_cash":true,)"
               R"("drawer_on_card":false,"partial_receipt":"ask","locale":"es","register_overrides":{}})"
            << "";
        QTest::newRow("create template")
            << "create template" << "POST" << v1("/templates") << "cfg-7" << "-"
            << R"({"name":"Ticket","document_type":"ticket","media":"thermal_80","header1":"Bar","copies":{"ticket":1,"receipt":1}})"
            << "";
        QTest::newRow("update template") << "update template" << "PUT" << v1("/templates/4") << "cfg-8" << "-" << "*"
                                         << "name,document_type,media,header1,copies";
        QTest::newRow("preview") << "preview" << "POST" << v1("/templates/4/preview") << "-" << "-" << "*"
                                 << "printer_id,snapshot";
        QTest::newRow("preview without printer") << "preview without printer" << "POST"
                                                 << v1("/templates/4/preview") << "-" << "-" << "*" << "snapshot";
    }
    void requestAsTheServerSeesIt() {
        QFETCH(QString, operation);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, ifMatch);
        QFETCH(QString, claimToken);
        QFETCH(QString, body);
        QFETCH(QString, keys);

        test::HttpTestServer server;
        QVERIFY(server.start(kHost, 8443));
        const std::string answer = anyAnswer();
        server.setHandler([&](const httplib::Request&, httplib::Response& res) {
            res.set_content(answer, "application/json");
        });
        const bool withToken = operation != QLatin1String("pair");
        HardwareRepository repository(
            ApiClient::create(kOrigin, withToken ? std::optional(QStringLiteral("tok")) : std::nullopt, &m_logger));
        try {
            test::await(operations().value(operation)(repository));
        } catch (const SchemaError&) {
            // The canned answer is not a whole configuration; only the request matters here.
            QCOMPARE(operation, QStringLiteral("config"));
        }

        const auto seen = server.requests();
        QCOMPARE(seen.size(), size_t(1));
        const test::SeenRequest& r = seen.front();
        QCOMPARE(QString::fromStdString(r.method), method);
        QCOMPARE(QString::fromStdString(r.path), path);
        QCOMPARE(r.hasHeader("Authorization"), withToken);
        if (withToken) QCOMPARE(r.header("Authorization"), std::string("Bearer tok"));
        QCOMPARE(QString::fromStdString(r.hasHeader("If-Match") ? r.header("If-Match") : "-"), ifMatch);
        QCOMPARE(QString::fromStdString(r.hasHeader("X-Claim-Token") ? r.header("X-Claim-Token") : "-"), claimToken);
        if (body == QLatin1String("*")) {
            QStringList seenKeys;
            const tpvsim::Json sentBody = tpvsim::Json::parse(r.body);
            for (const auto& item : sentBody.items()) seenKeys << QString::fromStdString(item.key());
            QCOMPARE(seenKeys.join(QLatin1Char(',')), keys);
        } else {
            QCOMPARE(QString::fromStdString(r.body), body);
        }
    }

    void pairBodyAndTokenHandOver() {
        test::HttpTestServer server;
        QVERIFY(server.start(kHost, 8443));
        const std::string answer = anyAnswer();
        server.setHandler([&](const httplib::Request&, httplib::Response& res) { res.set_content(answer, "application/json"); });
        auto client = ApiClient::create(kOrigin, std::nullopt, &m_logger);
        HardwareRepository repository(client);
        const AgentCredential credential =
            test::await(repository.pair(QStringLiteral("Caja 2"), QStringLiteral("ABCD-2345")));
        QCOMPARE(credential.token, QStringLiteral("new-token"));
        QCOMPARE(client->agentToken(), std::optional<QString>(QStringLiteral("new-token")));
        const auto sent = tpvsim::Json::parse(server.requests().front().body);
        QVERIFY(sent["code"] == "ABCD-2345");
        QVERIFY(sent["platform"]["os"] == "windows");
        QVERIFY(sent["platform"]["arch"] == "x64");
        QVERIFY(!sent["platform"]["os_version"].get<std::string>().empty());

        // Unpair: the token goes only when the server accepted it.
        server.setHandler([](const httplib::Request&, httplib::Response& res) { res.status = 503; });
        QVERIFY_THROWS_EXCEPTION(ApiException, test::await(repository.unpair()));
        QVERIFY(client->agentToken());
        server.setHandler([](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        test::await(repository.unpair());
        QVERIFY(!client->agentToken());
        try {
            test::await(repository.getConfig());  // the canned answer is no configuration
        } catch (const SchemaError&) {
        }
        QVERIFY(!server.requests().back().hasHeader("Authorization"));
    }

    void answers_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expect");  // "SchemaError", "FormatError" or a check name
        QTest::newRow("poll no job, no flag") << "poll" << R"({"data":{"job":null,"generation":5}})" << "nojob-ok-5";
        QTest::newRow("poll job missing") << "poll" << R"({"data":{"generation":5,"agent_version_ok":false}})"
                                          << "nojob-old-5";
        QTest::newRow("poll without generation") << "poll" << R"({"data":{"job":null}})" << "SchemaError";
        QTest::newRow("poll job not an object") << "poll" << R"({"data":{"job":"j","generation":5}})" << "SchemaError";
        QTest::newRow("poll job with bad expiry")
            << "poll"
            << R"({"data":{"generation":5,"job":{"id":"j","action":"print.raw","printer_id":1,"claim_token":"c",)"
               R"("claim_expires_at":"luego","payload":{"bytes_b64":""}}}})"
            << "FormatError";
        QTest::newRow("poll with job")
            << "poll"
            << R"({"data":{"generation":5,"job":{"id":"j-1","action":"drawer.open","printer_id":1,"claim_token":"c",)"
               R"("claim_expires_at":"2026-12-15T10:00:00Z","payload":{"bytes_b64":"G3A="}}}})"
            << "job";
        QTest::newRow("pair without origin")
            << "pair" << R"({"data":{"token":"t","agent_id":1,"agent_name":"a","center_id":1,"center_name":"c"}})"
            << "SchemaError";
        QTest::newRow("write without meta") << "delete printer" << R"({"data":null})" << "SchemaError";
        QTest::newRow("update template not duplicated")
            << "update template" << QString::fromUtf8(R"({"data":%1,"meta":{"generation":9}})").arg(QString::fromUtf8(kTemplate))
            << "notduplicated";
        QTest::newRow("update template duplicated")
            << "update template"
            << QString::fromUtf8(R"({"data":%1,"meta":{"generation":9,"duplicated_from_system":true}})").arg(QString::fromUtf8(kTemplate))
            << "duplicated";
        QTest::newRow("printer test without job id") << "printer test" << R"({"data":{}})" << "SchemaError";
        QTest::newRow("preview optional keys absent")
            << "preview" << R"({"data":{"html":"<p/>","text":"t","bytes_b64":"QQ=="}})" << "preview";
        QTest::newRow("preview without html") << "preview" << R"({"data":{"text":"t","bytes_b64":""}})"
                                              << "SchemaError";
        QTest::newRow("created printer read back")
            << "create printer" << QString::fromUtf8(R"({"data":%1,"meta":{"generation":4}})").arg(QString::fromUtf8(kPrinter))
            << "printer";
    }
    void answers() {
        QFETCH(QString, operation);
        QFETCH(QString, answer);
        QFETCH(QString, expect);
        test::HttpTestServer server;
        QVERIFY(server.start(kHost, 8443));
        const std::string body = answer.toStdString();
        server.setHandler([&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json"); });
        HardwareRepository repository(ApiClient::create(kOrigin, QStringLiteral("tok"), &m_logger));

        if (expect == QLatin1String("SchemaError")) {
            QVERIFY_THROWS_EXCEPTION(SchemaError, test::await(operations().value(operation)(repository)));
            return;
        }
        if (expect == QLatin1String("FormatError")) {
            QVERIFY_THROWS_EXCEPTION(FormatError, test::await(operations().value(operation)(repository)));
            return;
        }
        if (operation == QLatin1String("poll")) {
            const PollResult result = test::await(repository.poll(1, {1}));
            QCOMPARE(result.generation, 5);
            if (expect == QLatin1String("nojob-ok-5")) QVERIFY(!result.job && result.agentVersionOk);
            if (expect == QLatin1String("nojob-old-5")) QVERIFY(!result.job && !result.agentVersionOk);
            if (expect == QLatin1String("job")) {
                QVERIFY(result.job);
                QCOMPARE(result.job->action, JobAction::drawerOpen);
                QCOMPARE(result.job->copies, 1);
            }
        } else if (operation == QLatin1String("update template")) {
            const TemplateWrite write = test::await(repository.updateTemplate(4, TemplateDraft{}, QStringLiteral("cfg-1")));
            QCOMPARE(write.generation, 9);
            QCOMPARE(write.duplicatedFromSystem, expect == QLatin1String("duplicated"));
            QCOMPARE(write.printTemplate.id, 4);
        } else if (operation == QLatin1String("preview")) {
            const TemplatePreview preview = test::await(repository.previewTemplate(4, std::nullopt, TemplateDraft{}));
            QCOMPARE(preview.bytesB64, QStringLiteral("QQ=="));
            QVERIFY(!preview.widthChars);
            QVERIFY(!preview.logoPngB64);
        } else if (operation == QLatin1String("create printer")) {
            const PrinterWrite write = test::await(repository.createPrinter(PrinterDraft{}, QStringLiteral("cfg-3")));
            QCOMPARE(write.generation, 4);
            QCOMPARE(write.printer.id, 9);
            QCOMPARE(write.printer.function, PrinterFunction::cocina);
        } else {
            QFAIL("row without a check");
        }
    }

    // The same client against the POS server double: the rules the agent
    // relies on, end to end.
    void againstTheServerDouble() {
        tpvsim::TpvSim sim(test::simFixture());
        QVERIFY(sim.start(kHost));
        auto client = ApiClient::create(kOrigin, std::nullopt, &m_logger);
        HardwareRepository repository(client);

        const QString code = QString::fromStdString(sim.createPairingCode());
        const AgentCredential credential = test::await(repository.pair(QStringLiteral("Caja 2"), code));
        QCOMPARE(credential.origin, kOrigin);
        QCOMPARE(credential.centerName, QStringLiteral("Bar Test"));
        try {
            test::await(HardwareRepository(ApiClient::create(kOrigin, std::nullopt, &m_logger))
                            .pair(QStringLiteral("Otra"), code));
            QFAIL("a pairing code works once");
        } catch (const ApiException& e) {
            QCOMPARE(e.code(), std::optional<QString>(QStringLiteral("PAIRING_CODE_INVALID")));
            QCOMPARE(e.message(), QStringLiteral("El código de vinculación no es válido o ha caducado."));
        }

        const HardwareConfig config = test::await(repository.getConfig());
        const QString jobId = QString::fromStdString(sim.enqueueJob(1, "Hola\n", 2));
        const PollResult polled = test::await(repository.poll(config.generation, config.printerIds));
        QVERIFY(polled.job);
        QCOMPARE(polled.job->id, jobId);
        QCOMPARE(polled.job->copies, 2);
        QCOMPARE(QByteArray::fromBase64(polled.job->bytesB64.toLatin1()), QByteArray("Hola\n"));
        QVERIFY(!test::await(repository.poll(config.generation, config.printerIds)).job);  // one at a time

        try {
            test::await(repository.startJob(jobId, QStringLiteral("not-the-claim")));
            QFAIL("a wrong claim token is refused");
        } catch (const ApiException& e) {
            QCOMPARE(e.code(), std::optional<QString>(QStringLiteral("CLAIM_INVALID")));
        }
        test::await(repository.startJob(jobId, polled.job->claimToken));
        for (int i = 0; i < 2; ++i) {  // a repeat with the same event id is accepted, not counted
            test::await(repository.reportJobResult(jobId, polled.job->claimToken, std::nullopt, std::nullopt,
                                                   QStringLiteral("evt-a"), JobResultStatus::sent));
        }
        const auto results = sim.results();
        QCOMPARE(results.size(), size_t(2));
        QVERIFY(results[0]["counted"] == true);
        QVERIFY(results[1]["counted"] == false);

        try {
            test::await(repository.createPrinter(PrinterDraft{}, QStringLiteral("cfg-0")));
            QFAIL("a stale generation is refused");
        } catch (const ApiException& e) {
            QVERIFY(e.isGenerationConflict());
            QCOMPARE(e.statusCode(), std::optional<int>(412));
        }
        PrinterDraft draft;
        draft.name = QStringLiteral("Barra");
        draft.host = QStringLiteral("127.0.0.1");
        const PrinterWrite created = test::await(repository.createPrinter(draft, config.etag()));
        QCOMPARE(created.generation, config.generation + 1);
        QCOMPARE(created.printer.footerBlankLines, 4);

        test::await(repository.unpair());
        try {
            test::await(HardwareRepository(ApiClient::create(kOrigin, credential.token, &m_logger)).getConfig());
            QFAIL("a revoked token is refused");
        } catch (const ApiException& e) {
            QVERIFY(e.isAgentUnauthenticated());
        }
    }
};

QTEST_GUILESS_MAIN(TestHardwareRepository)
#include "tst_hardware_repository.moc"
