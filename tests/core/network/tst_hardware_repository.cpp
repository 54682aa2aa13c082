/*
 * Sends HardwareRepository calls over loopback HTTP and checks both what goes out and how the
 * answers are read back. Small coroutines in the call namespace fix the arguments, so a table row
 * can name an operation by function pointer and pair it with the expected request or with a Check
 * on the result. The table-driven tests start a fresh server and client per row, install the
 * canned answer, then await the call. The last test instead carries one client through pairing,
 * polling, printing, editing and unpairing against the simulator, where each step depends on state
 * left by earlier ones.
 */
#include <QTest>

#include <httplib.h>

#include <functional>
#include <optional>

#include "core/network/api_exception.h"
#include "core/network/hardware_repository.h"
#include "core/services/app_logger.h"
#include "core/utils/errors.h"
#include "support/await.h"
#include "support/http_test_server.h"
#include "support/sim_fixture.h"

using namespace vireo;

namespace {

// Every server here binds this one address, and the canned-answer servers also share port 8443, so
// a server must be gone before the next test or row starts its own.
const std::string kHost = "127.0.0.24";
// Names no port even though the servers are started on 8443. The tests therefore also rely on
// ApiClient reaching that port from the bare origin.
const QString kOrigin = QStringLiteral("http://127.0.0.24");

// Serves as a complete printer answer and as the base of anyAnswer(). printerReadBack compares its
// id 9 and function "cocina", so changing those here breaks that check.
const char* const kPrinter = R"({"id": 9, "center_id": 1, "name": "Cocina", "function": "cocina", "host": "10.0.0.5",
    "port": 9100, "width_mm": 80, "drawer_enabled": false, "cut_enabled": true, "profile": "termica"})";
// templateWritten expects id 4 from this text. When it is merged into anyAnswer() the printer's id
// is already there, so the 4 is dropped.
const char* const kTemplate = R"({"id": 4, "name": "T", "document_type": "ticket", "media": "thermal_80"})";

// One operation, called the way the agent calls it.
using Call = QCoro::Task<void> (*)(HardwareRepository&);

namespace call {

// Sets just the name and one header line. The "create template" row shows the effect: document
// type, media and copies are sent with their defaults, while unset optional texts leave no key in
// the body.
TemplateDraft ticketDraft() {
    TemplateDraft draft;
    draft.name = QStringLiteral("Ticket");
    draft.header1 = QStringLiteral("Bar");
    return draft;
}

// The repository is held by reference across the suspension, so the caller has to await the task
// before the repository goes out of scope. The same holds for the other coroutines here.
QCoro::Task<void> pair(HardwareRepository& r) {
    co_await r.pair(QString::fromUtf8("Caja 2"), QString::fromUtf8("ABCD-2345"));
}
QCoro::Task<void> unpair(HardwareRepository& r) { co_await r.unpair(); }
QCoro::Task<void> poll(HardwareRepository& r) {
    const QList<qint64> printers = QList<qint64>() << 1 << 2;
    co_await r.poll(12, printers);
}
// With no generation and no printers the keys still travel, as null and an empty array.
// previewWithoutPrinter shows the opposite convention, where the key is left out.
QCoro::Task<void> pollWithoutGeneration(HardwareRepository& r) {
    const QList<qint64> none;
    co_await r.poll(std::nullopt, none);
}
QCoro::Task<void> start(HardwareRepository& r) {
    co_await r.startJob(QString::fromUtf8("job-7"), QString::fromUtf8("claim-1"));
}
// The arguments run error code, message, event id, status, which is not the order of the JSON
// keys. Several are plain strings, so a swap would compile and be caught by the exact body in the
// "result" row.
QCoro::Task<void> reportUncertain(HardwareRepository& r) {
    co_await r.reportJobResult(QString::fromUtf8("job-7"), QString::fromUtf8("claim-1"),
                               QString::fromUtf8("PRINT_TIMEOUT"), QString::fromUtf8("lento"),
                               QString::fromUtf8("evt-1"), JobResultStatus::uncertain);
}
// Both error fields are empty here, and the body must still carry them as explicit nulls.
QCoro::Task<void> reportSent(HardwareRepository& r) {
    co_await r.reportJobResult(QString::fromUtf8("job-7"), QString::fromUtf8("claim-1"), std::nullopt, std::nullopt,
                               QString::fromUtf8("evt-2"), JobResultStatus::sent);
}
QCoro::Task<void> config(HardwareRepository& r) { co_await r.getConfig(); }
// Sets three fields and leaves the rest to PrinterDraft, so the exact body in the "create printer"
// row also pins the defaults. Changing a default means changing that row.
QCoro::Task<void> createPrinter(HardwareRepository& r) {
    PrinterDraft d;
    d.name = QString::fromUtf8("Barra");
    d.host = QString::fromUtf8("10.0.0.8");
    d.profile = PrinterProfile::termicaLogo;
    co_await r.createPrinter(d, QString::fromUtf8("cfg-3"));
}
QCoro::Task<void> updatePrinter(HardwareRepository& r) {
    co_await r.updatePrinter(9, PrinterDraft{}, QString::fromUtf8("cfg-4"));
}
QCoro::Task<void> deletePrinter(HardwareRepository& r) { co_await r.deletePrinter(9, QString::fromUtf8("cfg-5")); }
QCoro::Task<void> printerTest(HardwareRepository& r) { co_await r.createPrinterTest(9); }
// The override pair {3, 7} has an integer key, which JSON cannot hold. It must arrive as the
// string key in {"3":7}.
QCoro::Task<void> settings(HardwareRepository& r) {
    PrintSettingsDraft settings;
    settings.defaultChannel = QStringLiteral("ninguno");
    settings.registerOverrides = {{3, 7}};
    co_await r.updateSettings(settings, QString::fromUtf8("cfg-6"));
}
// An empty override map must be sent as {}, not left out and not as null. The same row pins the
// default channel, "papel".
QCoro::Task<void> settingsWithoutOverrides(HardwareRepository& r) {
    const PrintSettingsDraft noDefaults;
    co_await r.updateSettings(noDefaults, QString::fromUtf8("cfg-6"));
}
QCoro::Task<void> createTemplate(HardwareRepository& r) {
    const TemplateDraft draft = ticketDraft();
    co_await r.createTemplate(draft, QString::fromUtf8("cfg-7"));
}
QCoro::Task<void> updateTemplate(HardwareRepository& r) {
    const TemplateDraft draft = ticketDraft();
    co_await r.updateTemplate(4, draft, QString::fromUtf8("cfg-8"));
}
QCoro::Task<void> preview(HardwareRepository& r) {
    const TemplateDraft draft = ticketDraft();
    co_await r.previewTemplate(4, 9, draft);
}
// Without a printer the body holds the snapshot alone. Printer 9 in the coroutine above adds
// printer_id in front of it.
QCoro::Task<void> previewWithoutPrinter(HardwareRepository& r) {
    const TemplateDraft draft = ticketDraft();
    co_await r.previewTemplate(4, std::nullopt, draft);
}

}  // namespace call

// Calls an operation against the row's answer and checks what came of it.
using Check = std::function<void(HardwareRepository&)>;

// The returned lambda runs long after this function has ended, when the table row is executed, so
// it keeps the function pointer by value.
Check refusedAsSchemaError(Call operation) {
    return [operation](HardwareRepository& r) { QVERIFY_THROWS_EXCEPTION(SchemaError, test::await(operation(r))); };
}

// Covers a field that is present and has the right JSON type but whose text cannot be parsed, as
// opposed to a missing key or a wrong type.
Check refusedAsFormatError(Call operation) {
    return [operation](HardwareRepository& r) { QVERIFY_THROWS_EXCEPTION(FormatError, test::await(operation(r))); };
}

// The poll arguments do not influence the canned answer. Generation 5 must come from the response,
// not from the 1 that was sent, which is why the numbers differ.
Check polledNoJob(bool agentVersionOk) {
    return [agentVersionOk](HardwareRepository& r) {
        const PollResult result = test::await(r.poll(1, {1}));
        QCOMPARE(result.generation, 5);
        QVERIFY(!result.job);
        QCOMPARE(result.agentVersionOk, agentVersionOk);
    };
}

// The row's job carries no copies key, so the 1 checked here is the value filled in while reading.
void polledDrawerJob(HardwareRepository& r) {
    const PollResult result = test::await(r.poll(1, {1}));
    QCOMPARE(result.generation, 5);
    QVERIFY(result.job);
    QCOMPARE(result.job->action, JobAction::drawerOpen);
    QCOMPARE(result.job->copies, 1);
}

// Generation 9 stands in the answer's meta, beside the data, while the template itself is read
// from data. The etag passed in is arbitrary because the canned server does not look at it.
Check templateWritten(bool duplicatedFromSystem) {
    return [duplicatedFromSystem](HardwareRepository& r) {
        const TemplateWrite write = test::await(r.updateTemplate(4, TemplateDraft{}, QStringLiteral("cfg-1")));
        QCOMPARE(write.generation, 9);
        QCOMPARE(write.duplicatedFromSystem, duplicatedFromSystem);
        QCOMPARE(write.printTemplate.id, 4);
    };
}

// The bytes stay Base64 text in the result, so "QQ==" is compared undecoded. Missing optional keys
// must give empty optionals rather than zero or an empty string.
void previewWithoutOptionalKeys(HardwareRepository& r) {
    const TemplatePreview preview = test::await(r.previewTemplate(4, std::nullopt, TemplateDraft{}));
    QCOMPARE(preview.bytesB64, QStringLiteral("QQ=="));
    QVERIFY(!preview.widthChars);
    QVERIFY(!preview.logoPngB64);
}

void printerReadBack(HardwareRepository& r) {
    const PrinterWrite write = test::await(r.createPrinter(PrinterDraft{}, QStringLiteral("cfg-3")));
    QCOMPARE(write.generation, 4);
    QCOMPARE(write.printer.id, 9);
    QCOMPARE(write.printer.function, PrinterFunction::cocina);
}

// Lists top-level keys only, so the nested platform object counts as one entry. The expected lists
// are not alphabetical ("code,name,agent_version,platform"), so this depends on tpvsim::Json
// keeping the order in which keys were sent.
QStringList keysOf(const std::string& body) {
    QStringList keys;
    const tpvsim::Json parsed = tpvsim::Json::parse(body);
    for (const auto& item : parsed.items()) keys << QString::fromStdString(item.key());
    return keys;
}

// A canned answer good enough for any operation.
std::string anyAnswer() {
    // Starts from the printer because both objects have an id and a name. Readers of either kind
    // accept the mix: they get id 9 and "Cocina", which is enough where values are not compared.
    tpvsim::Json data = tpvsim::Json::parse(kPrinter);
    const tpvsim::Json extra = tpvsim::Json::parse(kTemplate);
    for (const auto& [key, value] : extra.items()) {
        if (!data.contains(key)) data[key] = value;
    }
    // pairBodyAndTokenHandOver compares this token, so it must differ from the "tok" that other
    // tests start with.
    data["token"] = "new-token";
    data["agent_id"] = 8;
    data["agent_name"] = "Caja 2";
    data["center_id"] = 1;
    data["center_name"] = "Bar";
    data["origin"] = "http://127.0.0.24";
    // An explicit null makes a poll succeed without a job, which spares this answer a full job
    // object.
    data["job"] = nullptr;
    data["generation"] = 3;
    data["job_id"] = "job-99";
    data["html"] = "<p>x</p>";
    data["text"] = "x";
    data["bytes_b64"] = "";
    // The generation appears in two places, 3 inside data for polls and 4 inside meta for writes,
    // because the operations look in different places.
    tpvsim::Json answer{{"data", data}, {"meta", {{"generation", 4}}}};
    return answer.dump();
}

}  // namespace

// QTest stores column values in QVariant, so the types used in addColumn and QFETCH need this
// registration. It has to stand at global scope, after the aliases and before the class that uses
// them.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestHardwareRepository final : public QObject {
    Q_OBJECT

    QTemporaryDir m_logs;
    // Must stay declared after m_logs: members are built in order, so the path exists by then, and
    // destroyed in reverse, so the logger is gone before the directory is removed. Clients receive
    // a pointer to it and live only inside the tests.
    AppLogger m_logger{m_logs.path()};

private Q_SLOTS:
    // Each row pairs an operation with the complete request it must produce. Stream values must
    // follow the column order and have exactly the column types, since QTest checks both at run
    // time.
    void requestAsTheServerSeesIt_data() {
        QTest::addColumn<Call>("operation");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<bool>("answerIsTooThin");  // the canned answer is not the whole thing this operation reads
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("ifMatch");     // "-" = absent
        QTest::addColumn<QString>("claimToken");  // "-" = absent
        QTest::addColumn<std::optional<QString>>("body");  // exact JSON text; none when only its keys are fixed
        QTest::addColumn<QString>("keys");                 // the body's keys in order, when its text is not fixed
        const auto v1 = [](const char* rest) { return QStringLiteral("/api/v1/hardware") + QString::fromUtf8(rest); };
        // Always gives a filled optional, so exactly("") demands an empty body. That differs from
        // keysOnly, which leaves the text open and switches the comparison to the keys column.
        const auto exactly = [](const char* json) { return std::optional<QString>(QString::fromUtf8(json)); };
        const std::optional<QString> keysOnly;
        // The text cannot be fixed because platform includes an os_version that depends on the
        // machine. pairBodyAndTokenHandOver checks the values instead.
        QTest::newRow("pair") << &call::pair << false << false << "POST" << v1("/pair") << "-" << "-" << keysOnly
                              << "code,name,agent_version,platform";
        QTest::newRow("unpair") << &call::unpair << true << false << "POST" << v1("/unpair") << "-" << "-"
                                << exactly("") << "";
        // Unlike pairing, a poll sends platform without os_version, so the whole text can be
        // compared.
        QTest::newRow("poll")
            << &call::poll << true << false << "POST" << v1("/poll") << "-" << "-"
            << exactly(R"({"agent_version":"1.0.0","platform":{"os":"windows","arch":"x64"},"printer_ids":[1,2],"generation":12})")
            << "";
        QTest::newRow("poll without generation")
            << &call::pollWithoutGeneration << true << false << "POST" << v1("/poll") << "-" << "-"
            << exactly(R"({"agent_version":"1.0.0","platform":{"os":"windows","arch":"x64"},"printer_ids":[],"generation":null})")
            << "";
        QTest::newRow("start") << &call::start << true << false << "POST" << v1("/jobs/job-7/start") << "-"
                               << "claim-1" << exactly("") << "";
        QTest::newRow("result")
            << &call::reportUncertain << true << false << "POST" << v1("/jobs/job-7/result") << "-" << "claim-1"
            << exactly(R"({"status":"uncertain","event_id":"evt-1","error_code":"PRINT_TIMEOUT","error_message":"lento"})")
            << "";
        QTest::newRow("result sent")
            << &call::reportSent << true << false << "POST" << v1("/jobs/job-7/result") << "-" << "claim-1"
            << exactly(R"({"status":"sent","event_id":"evt-2","error_code":null,"error_message":null})") << "";
        // The one row marked too thin: the merged answer lacks what a configuration needs, so a
        // SchemaError after the request is tolerated.
        QTest::newRow("config") << &call::config << true << true << "GET" << v1("/config") << "-" << "-"
                                << exactly("") << "";
        // Adjacent raw strings are joined without any separator, so the expected text is one
        // compact line. A space or line break inside a literal would make the comparison fail.
        QTest::newRow("create printer")
            << &call::createPrinter << true << false << "POST" << v1("/printers") << "cfg-3" << "-"
            << exactly(R"({"name":"Barra","function":"caja","host":"10.0.0.8","port":9100,"width_mm":80,"columns":42,)"
                       R"("left_margin_dots":0,"right_margin_dots":0,"drawer_enabled":true,"cut_enabled":true,)"
                       R"("profile":"termica_logo","logo_enabled":true,"default_copies":1,"footer_blank_lines":4,"paused":false})")
            << "";
        // Lists the same keys in the same order as the create row. The values are left out because
        // that row already pins how they are written.
        QTest::newRow("update printer") << &call::updatePrinter << true << false << "PUT" << v1("/printers/9")
                                        << "cfg-4" << "-" << keysOnly
                                        << "name,function,host,port,width_mm,columns,left_margin_dots,right_margin_dots,"
                                           "drawer_enabled,cut_enabled,profile,logo_enabled,default_copies,"
                                           "footer_blank_lines,paused";
        // A delete has no body, yet it still carries the etag in If-Match like the other writes to
        // the configuration.
        QTest::newRow("delete printer") << &call::deletePrinter << true << false << "DELETE" << v1("/printers/9")
                                        << "cfg-5" << "-" << exactly("") << "";
        // A printer test queues work without changing the configuration, so no If-Match is
        // expected. Action and copies are fixed by the repository, since the call passes just the
        // printer id.
        QTest::newRow("printer test") << &call::printerTest << true << false << "POST" << v1("/printers/9/test")
                                      << "-" << "-" << exactly(R"({"action":"print.raw","copies":1})") << "";
        QTest::newRow("settings")
            << &call::settings << true << false << "PUT" << v1("/settings") << "cfg-6" << "-"
            << exactly(R"({"default_printer_id":null,"default_channel":"ninguno","drawer_on_cash":true,)"
                       R"("drawer_on_card":false,"partial_receipt":"ask","locale":"es","register_overrides":{"3":7}})")
            << "";
        QTest::newRow("settings without overrides")
            << &call::settingsWithoutOverrides << true << false << "PUT" << v1("/settings") << "cfg-6" << "-"
            << exactly(R"({"default_printer_id":null,"default_channel":"papel","drawer_on_cash":true,)"
                       R"("drawer_on_card":false,"partial_receipt":"ask","locale":"es","register_overrides":{}})")
            << "";
        QTest::newRow("create template")
            << &call::createTemplate << true << false << "POST" << v1("/templates") << "cfg-7" << "-"
            << exactly(R"({"name":"Ticket","document_type":"ticket","media":"thermal_80","header1":"Bar","copies":{"ticket":1,"receipt":1}})")
            << "";
        QTest::newRow("update template") << &call::updateTemplate << true << false << "PUT" << v1("/templates/4")
                                         << "cfg-8" << "-" << keysOnly << "name,document_type,media,header1,copies";
        QTest::newRow("preview") << &call::preview << true << false << "POST" << v1("/templates/4/preview") << "-"
                                 << "-" << keysOnly << "printer_id,snapshot";
        QTest::newRow("preview without printer") << &call::previewWithoutPrinter << true << false << "POST"
                                                 << v1("/templates/4/preview") << "-" << "-" << keysOnly << "snapshot";
    }
    void requestAsTheServerSeesIt() {
        QFETCH(Call, operation);
        QFETCH(bool, withToken);
        QFETCH(bool, answerIsTooThin);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, ifMatch);
        QFETCH(QString, claimToken);
        QFETCH(std::optional<QString>, body);
        QFETCH(QString, keys);

        test::HttpTestServer server;
        QVERIFY(server.start(kHost, 8443));
        const std::string answer = anyAnswer();
        server.setHandler([&](const httplib::Request&, httplib::Response& res) {
            res.set_content(answer, "application/json");
        });
        // Without a token the client is built with an empty optional, and the Authorization check
        // below must then find no header at all.
        HardwareRepository repository(
            ApiClient::create(kOrigin, withToken ? std::optional(QStringLiteral("tok")) : std::nullopt, &m_logger));
        // Just SchemaError is caught. A transport or API exception escapes and fails the row, so a
        // broken connection cannot pass as a thin answer.
        try {
            test::await(operation(repository));
        } catch (const SchemaError&) {
            // Only the request matters here, but every other operation must read the canned answer.
            QVERIFY2(answerIsTooThin, "the canned answer was refused");
        }

        const auto seen = server.requests();
        // Exactly one request also proves that the call was neither repeated nor preceded by
        // another one.
        QCOMPARE(seen.size(), size_t(1));
        const test::SeenRequest& r = seen.front();
        QCOMPARE(QString::fromStdString(r.method), method);
        QCOMPARE(QString::fromStdString(r.path), path);
        QCOMPARE(r.hasHeader("Authorization"), withToken);
        if (withToken) QCOMPARE(r.header("Authorization"), std::string("Bearer tok"));
        // An absent header is turned into "-", so the comparison can tell it from a header sent
        // with an empty value.
        QCOMPARE(QString::fromStdString(r.hasHeader("If-Match") ? r.header("If-Match") : "-"), ifMatch);
        QCOMPARE(QString::fromStdString(r.hasHeader("X-Claim-Token") ? r.header("X-Claim-Token") : "-"), claimToken);
        if (body) {
            QCOMPARE(QString::fromStdString(r.body), *body);
        } else {
            // Joins the keys in sent order, so a reordered body fails just like a missing or extra
            // key.
            QCOMPARE(keysOf(r.body).join(QLatin1Char(',')), keys);
        }
    }

    // Follows the token through its life: received on pairing, kept when unpairing fails, dropped
    // when it succeeds, and then missing from the next request.
    void pairBodyAndTokenHandOver() {
        test::HttpTestServer server;
        QVERIFY(server.start(kHost, 8443));
        const std::string answer = anyAnswer();
        server.setHandler([&](const httplib::Request&, httplib::Response& res) { res.set_content(answer, "application/json"); });
        // The client is kept in a variable because the repository shares it, which lets the test
        // watch the token change from outside.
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
        // The version differs between machines, so the test asks only that it is not empty.
        QVERIFY(!sent["platform"]["os_version"].get<std::string>().empty());

        // Unpair: the token goes only when the server accepted it.
        server.setHandler([](const httplib::Request&, httplib::Response& res) { res.status = 503; });
        // A 503 does not show that the server revoked anything, so dropping the token here would
        // leave the agent unable to retry.
        QVERIFY_THROWS_EXCEPTION(ApiException, test::await(repository.unpair()));
        QVERIFY(client->agentToken());
        server.setHandler([](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        test::await(repository.unpair());
        QVERIFY(!client->agentToken());
        // Sent just to see its headers. The handler still answers 204 without a body, so reading
        // the configuration fails and that error is ignored.
        try {
            test::await(repository.getConfig());  // the canned answer is no configuration
        } catch (const SchemaError&) {
        }
        // Requests pile up across handler changes, so the last entry is the getConfig call, while
        // the first is still the pairing.
        QVERIFY(!server.requests().back().hasHeader("Authorization"));
    }

    // Each row gives one response body and the Check that must hold for it. The refused rows are
    // near-complete answers with one thing missing or wrong, which shows what the reader insists
    // on.
    void answers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<Check>("check");
        // Puts a shared JSON object in place of %1, so wrapper texts must contain that marker once
        // and no other percent placeholders.
        const auto withData = [](const char* wrapper, const char* data) {
            return QString::fromUtf8(wrapper).arg(QString::fromUtf8(data));
        };
        // An absent agent_version_ok reads as true, so a server that does not send the flag never
        // makes the agent look outdated. The next row sends false and leaves out job, which must
        // count as no job.
        QTest::newRow("poll no job, no flag") << R"({"data":{"job":null,"generation":5}})" << polledNoJob(true);
        QTest::newRow("poll job missing") << R"({"data":{"generation":5,"agent_version_ok":false}})"
                                          << polledNoJob(false);
        QTest::newRow("poll without generation") << R"({"data":{"job":null}})" << refusedAsSchemaError(&call::poll);
        // A job of the wrong type must be refused. Reading it as "no job" would hide a malformed
        // answer.
        QTest::newRow("poll job not an object") << R"({"data":{"job":"j","generation":5}})"
                                                << refusedAsSchemaError(&call::poll);
        QTest::newRow("poll job with bad expiry")
            << R"({"data":{"generation":5,"job":{"id":"j","action":"print.raw","printer_id":1,"claim_token":"c",)"
               R"("claim_expires_at":"luego","payload":{"bytes_b64":""}}}})"
            << refusedAsFormatError(&call::poll);
        // The function name is wrapped in Check because the column holds that type. A bare
        // function pointer would not match it.
        QTest::newRow("poll with job")
            << R"({"data":{"generation":5,"job":{"id":"j-1","action":"drawer.open","printer_id":1,"claim_token":"c",)"
               R"("claim_expires_at":"2026-12-15T10:00:00Z","payload":{"bytes_b64":"G3A="}}}})"
            << Check(&polledDrawerJob);
        QTest::newRow("pair without origin")
            << R"({"data":{"token":"t","agent_id":1,"agent_name":"a","center_id":1,"center_name":"c"}})"
            << refusedAsSchemaError(&call::pair);
        QTest::newRow("write without meta") << R"({"data":null})" << refusedAsSchemaError(&call::deletePrinter);
        QTest::newRow("update template not duplicated")
            << withData(R"({"data":%1,"meta":{"generation":9}})", kTemplate) << templateWritten(false);
        // Differs from the row before it by the flag alone. Absent means false here, the opposite
        // default to agent_version_ok.
        QTest::newRow("update template duplicated")
            << withData(R"({"data":%1,"meta":{"generation":9,"duplicated_from_system":true}})", kTemplate)
            << templateWritten(true);
        QTest::newRow("printer test without job id") << R"({"data":{}})" << refusedAsSchemaError(&call::printerTest);
        QTest::newRow("preview optional keys absent") << R"({"data":{"html":"<p/>","text":"t","bytes_b64":"QQ=="}})"
                                                      << Check(&previewWithoutOptionalKeys);
        QTest::newRow("preview without html") << R"({"data":{"text":"t","bytes_b64":""}})"
                                              << refusedAsSchemaError(&call::preview);
        QTest::newRow("created printer read back")
            << withData(R"({"data":%1,"meta":{"generation":4}})", kPrinter) << Check(&printerReadBack);
    }
    void answers() {
        QFETCH(QString, answer);
        QFETCH(Check, check);
        test::HttpTestServer server;
        QVERIFY(server.start(kHost, 8443));
        const std::string body = answer.toStdString();
        server.setHandler([&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json"); });
        HardwareRepository repository(ApiClient::create(kOrigin, QStringLiteral("tok"), &m_logger));
        // A failed comparison returns from the check, not from this method, so nothing that relies
        // on its success may follow it.
        check(repository);
    }

    // The same client against the POS server double: the rules the agent
    // relies on, end to end.
    void againstTheServerDouble() {
        // The simulator keeps state, so the steps below cannot be reordered freely: pairing
        // supplies the token, the configuration supplies generation and printer ids, and the poll
        // supplies the claim.
        tpvsim::TpvSim sim(test::simFixture());
        QVERIFY(sim.start(kHost));
        auto client = ApiClient::create(kOrigin, std::nullopt, &m_logger);
        HardwareRepository repository(client);

        const QString code = QString::fromStdString(sim.createPairingCode());
        // Pairing leaves the new token in the shared client, and the later calls on this
        // repository are authenticated by it.
        const AgentCredential credential = test::await(repository.pair(QStringLiteral("Caja 2"), code));
        QCOMPARE(credential.origin, kOrigin);
        QCOMPARE(credential.centerName, QStringLiteral("Bar Test"));
        try {
            // Uses a separate client, so the refused attempt cannot disturb the token that the
            // first one has just received.
            test::await(HardwareRepository(ApiClient::create(kOrigin, std::nullopt, &m_logger))
                            .pair(QStringLiteral("Otra"), code));
            QFAIL("a pairing code works once");
        } catch (const ApiException& e) {
            QCOMPARE(e.code(), std::optional<QString>(QStringLiteral("PAIRING_CODE_INVALID")));
            QCOMPARE(e.message(), QStringLiteral("El código de vinculación no es válido o ha caducado."));
        }

        const HardwareConfig config = test::await(repository.getConfig());
        // The job is queued for printer 1, so the poll can return it only if config.printerIds
        // contains that id.
        const QString jobId = QString::fromStdString(sim.enqueueJob(1, "Hola\n", 2));
        const PollResult polled = test::await(repository.poll(config.generation, config.printerIds));
        QVERIFY(polled.job);
        QCOMPARE(polled.job->id, jobId);
        QCOMPARE(polled.job->copies, 2);
        QCOMPARE(QByteArray::fromBase64(polled.job->bytesB64.toLatin1()), QByteArray("Hola\n"));
        QVERIFY(!test::await(repository.poll(config.generation, config.printerIds)).job);  // one at a time

        try {
            // Runs before the valid start on purpose: the refusal must leave the claim intact, or
            // the next call would fail.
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
        // The simulator records both reports but counts just the first, so a retry after a lost
        // reply does not count as a second print.
        QCOMPARE(results.size(), size_t(2));
        QVERIFY(results[0]["counted"] == true);
        QVERIFY(results[1]["counted"] == false);

        try {
            test::await(repository.createPrinter(PrinterDraft{}, QStringLiteral("cfg-0")));
            QFAIL("a stale generation is refused");
        } catch (const ApiException& e) {
            QVERIFY(e.isGenerationConflict());
            // 412 is the HTTP status for a failed precondition, here the If-Match value "cfg-0".
            QCOMPARE(e.statusCode(), std::optional<int>(412));
        }
        PrinterDraft draft;
        draft.name = QStringLiteral("Barra");
        draft.host = QStringLiteral("127.0.0.1");
        // The etag read at the start still works because the refused write did not advance the
        // generation. This one does, by exactly one.
        const PrinterWrite created = test::await(repository.createPrinter(draft, config.etag()));
        QCOMPARE(created.generation, config.generation + 1);
        QCOMPARE(created.printer.footerBlankLines, 4);

        test::await(repository.unpair());
        try {
            // Unpairing clears the token in the shared client, so a new client gets the saved
            // copy. Otherwise the request would go out without a token and would not show that the
            // server revoked it.
            test::await(HardwareRepository(ApiClient::create(kOrigin, credential.token, &m_logger)).getConfig());
            QFAIL("a revoked token is refused");
        } catch (const ApiException& e) {
            QVERIFY(e.isAgentUnauthenticated());
        }
    }
};

// Supplies a QCoreApplication without a GUI, so the suite has an event loop and needs no display.
QTEST_GUILESS_MAIN(TestHardwareRepository)
#include "tst_hardware_repository.moc"
