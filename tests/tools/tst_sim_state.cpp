/*
 * Calls the server double's state directly with JSON bodies and checks the status, the error code
 * and what is left behind. Each test row builds its own Server, so job numbers, agents and the
 * generation start afresh. A job goes through enqueue, poll, start and result, and the claim token
 * that poll hands out has to accompany the later two. Time passes only through later(), which
 * makes expiry exact to the second.
 */
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTest>

#include <chrono>
#include <initializer_list>
#include <string>

#include "sim_state.h"
#include "support/sim_fixture.h"

using namespace std::chrono_literals;
using tpvsim::Json;
using tpvsim::SimReply;
using tpvsim::SimState;

namespace {

const std::string kToken = "agent-token-1";  // the fixture's agent

// The server double's state over the shared fixture (generation 3, printer 1,
// agent 7), on a clock that moves only when the test says so.
struct Server {
    // Declared before the state, whose clock reads it: members are initialised in this order. The
    // start is an arbitrary fixed moment, 50 years of 365 days after the clock's epoch.
    std::chrono::system_clock::time_point now{std::chrono::hours(24 * 365 * 50)};
    // The clock captures this, so a Server has to stay where it was built. A copied clock would go
    // on reading the first object's time.
    SimState state{vireo::test::simFixture(kToken), [this] { return now; }};

    void later(std::chrono::seconds by) { now += by; }

    // The payload is the same for each job because these tests look only at its number, state and
    // claim.
    std::string enqueue(int printerId) { return state.enqueueJob(printerId, "eA==", 1, "print.raw"); }

    // One poll for `printers`: the job handed out, null when none.
    Json poll(const QList<int>& printers) {
        // Starting from an explicit array sends [] for an empty list, where a default Json would
        // be null.
        Json ids = Json::array();
        for (int id : printers) ids.push_back(id);
        const SimState::PollReply polled = state.poll(
            kToken, Json{{"agent_version", "1.0.0"}, {"platform", {{"os", "test"}}}, {"printer_ids", ids}, {"generation", 3}});
        // Problems come back as JSON strings. A string is neither an object nor null, so it fails
        // both kinds of check the callers make, and dump() shows the reason.
        if (polled.reply.status != 200) return Json("poll answered " + std::to_string(polled.reply.status));
        const Json job = polled.reply.body["data"]["job"];
        // The job in the body and the job id beside the reply have to agree: both present or both
        // missing.
        if (job.is_null() != polled.jobId.empty()) return Json("the handed-out job was not reported");
        return job;
    }

    std::string stateOf(const std::string& jobId) const {
        for (const Json& job : state.jobs()) {
            if (job["id"] == jobId) return job["state"];
        }
        // An unknown id gives a word that no expected state uses, so the comparison fails with a
        // readable value.
        return "absent";
    }
};

QStringList words(std::initializer_list<const char*> list) {
    // words({""}) is a list with one empty string, which the tables use for one reply without an
    // error code. It is not the same as an empty list.
    QStringList out;
    for (const char* word : list) out << QString::fromUtf8(word);
    return out;
}

// A reply without a code gives the empty string, which is what the tables expect of a success. The
// body has to be a JSON object, since value() throws on anything else.
std::string errorCode(const SimReply& reply) { return reply.body.value("code", std::string()); }

Json resultBody(const QString& eventId) {
    // Only the event id varies, because that is what tells a repeated report from a new one. Both
    // error fields are sent as null.
    return Json{{"status", "sent"}, {"event_id", eventId.toStdString()}, {"error_code", nullptr}, {"error_message", nullptr}};
}

// Selects the configuration call in a table row. It is stored there as an int, and configWrites()
// casts it back for acceptableBody() and send().
enum class Write { createPrinter, deletePrinter, updateSettings, createTemplate };

// Gives a body that passes validation, so that a refusal in configWrites() can only come from the
// token or the generation.
Json acceptableBody(Write write) {
    switch (write) {
        case Write::createPrinter:
        // Deleting shares the printer body only to have something to pass: send() does not forward
        // a body for it.
        case Write::deletePrinter:
            return Json{{"name", "Barra"},          {"function", "barra"},     {"host", "127.0.0.1"},
                        {"port", 9100},             {"width_mm", 80},          {"columns", 48},
                        {"default_copies", 1},      {"left_margin_dots", 0},   {"right_margin_dots", 0},
                        {"footer_blank_lines", 3},  {"drawer_enabled", false}, {"cut_enabled", true},
                        {"logo_enabled", false},    {"paused", false},         {"profile", "termica"}};
        case Write::updateSettings:
            return Json{{"default_printer_id", 1}, {"default_channel", "papel"}, {"drawer_on_cash", true},
                        {"drawer_on_card", false},  {"partial_receipt", "ask"},   {"locale", "es"},
                        {"register_overrides", Json::object()}};
        case Write::createTemplate:
            return Json{{"name", "Ticket"}, {"document_type", "ticket"}, {"media", "thermal_80"},
                        {"copies", {{"ticket", 1}, {"receipt", 1}}}};
    }
    return Json::object();
}

// Gives the four calls one shape, so that a single test body can check their shared rules on token
// and generation.
SimReply send(SimState& state, Write write, const std::string& token, const std::string& ifMatch, const Json& body) {
    switch (write) {
        case Write::createPrinter: return state.createPrinter(token, ifMatch, body);
        // Printer 1 is the one printer in the fixture.
        case Write::deletePrinter: return state.deletePrinter(token, ifMatch, 1);
        case Write::updateSettings: return state.updateSettings(token, ifMatch, body);
        case Write::createTemplate: return state.createTemplate(token, ifMatch, body);
    }
    return {};
}

}  // namespace

// The POS server double's rules, driven without HTTP.
class TestSimState final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pairing_data() {
        QTest::addColumn<int>("ttlSeconds");
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<int>("usesBefore");    // successful pairings with the same code first
        QTest::addColumn<QString>("otherCode");  // sent instead of the created one, when given
        QTest::addColumn<bool>("withPlatform");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // The fixture brings one agent and each accepted pairing adds another, so a first success
        // leaves 2 and a first refusal leaves 1.
        QTest::addColumn<int>("agentsAfter");
        QTest::newRow("fresh code") << 600 << 0 << 0 << "" << true << 201 << "" << 2;
        // The end of the lifetime is inclusive: a code made for 60 seconds still pairs after 60
        // and is refused after 61.
        QTest::newRow("last second of its life") << 60 << 60 << 0 << "" << true << 201 << "" << 2;
        QTest::newRow("expired") << 60 << 61 << 0 << "" << true << 422 << "PAIRING_CODE_INVALID" << 1;
        // The 2 counts the fixture's agent and the earlier successful pairing; the refused second
        // use adds none.
        QTest::newRow("used once already") << 600 << 0 << 1 << "" << true << 422 << "PAIRING_CODE_INVALID" << 2;
        QTest::newRow("never issued") << 600 << 0 << 0 << "0000-0000" << true << 422 << "PAIRING_CODE_INVALID" << 1;
        QTest::newRow("body without platform") << 600 << 0 << 0 << "" << false << 422 << "VALIDATION_ERROR" << 1;
    }
    void pairing() {
        QFETCH(int, ttlSeconds);
        QFETCH(int, secondsLater);
        QFETCH(int, usesBefore);
        QFETCH(QString, otherCode);
        QFETCH(bool, withPlatform);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(int, agentsAfter);

        Server server;
        const std::string issued = server.state.createPairingCode(ttlSeconds);
        const std::string sent = otherCode.isEmpty() ? issued : otherCode.toStdString();
        Json body{{"code", sent}, {"name", "Caja 3"}, {"agent_version", "1.0.0"}};
        if (withPlatform) body["platform"] = Json{{"os", "test"}};
        // The earlier uses happen before the clock moves and have to succeed, otherwise the row
        // would be refused for another reason than the one it names.
        for (int i = 0; i < usesBefore; ++i) QCOMPARE(server.state.pair(body, "http://127.0.0.9").status, 201);
        server.later(std::chrono::seconds(secondsLater));

        const SimReply reply = server.state.pair(body, "http://127.0.0.9");
        QCOMPARE(reply.status, status);
        QCOMPARE(QString::fromStdString(errorCode(reply)), code);
        QCOMPARE(server.state.agentCount(), agentsAfter);
        // The token handed out works at once, for the agent that was named; a
        // refused pairing hands out none.
        const std::string token = reply.body.value("data", Json::object()).value("token", std::string());
        // After a refusal both value() calls fall back to their defaults, so the token is empty
        // and the request is answered with 401.
        const SimReply config = server.state.agentConfig(token);
        QCOMPARE(config.status, status == 201 ? 200 : 401);
        // The name is looked up only after a 200, because a refused reply has no agent to read.
        QVERIFY(config.status != 200 || config.body["data"]["agent"]["name"] == "Caja 3");
    }

    void pollHandsOutJobsInOrder_data() {
        QTest::addColumn<QList<int>>("jobPrinters");  // printer of each job, in the order queued
        QTest::addColumn<QList<int>>("polled");       // the printers the agent polls for
        QTest::addColumn<bool>("versionOk");
        QTest::addColumn<QStringList>("handedOut");   // by successive polls, until one gets nothing
        QTest::newRow("in the order queued") << QList<int>{1, 1, 1} << QList<int>{1} << true
                                             << words({"job-1", "job-2", "job-3"});
        // Jobs are numbered as they are queued, whatever their printer. With printers 2, 1, 2, 1
        // and a poll for printer 1, the second and fourth match, hence job-2 and job-4.
        QTest::newRow("only for the printers polled") << QList<int>{2, 1, 2, 1} << QList<int>{1} << true
                                                      << words({"job-2", "job-4"});
        // The poll names printer 1 first, yet job-1 for printer 2 comes out before job-3 for
        // printer 1: the order of the queue decides, not the order of the request.
        QTest::newRow("several printers, one queue") << QList<int>{2, 3, 1} << QList<int>{1, 2} << true
                                                     << words({"job-1", "job-3"});
        QTest::newRow("agent too old gets no work") << QList<int>{1, 1} << QList<int>{1} << false << QStringList{};
    }
    void pollHandsOutJobsInOrder() {
        QFETCH(QList<int>, jobPrinters);
        QFETCH(QList<int>, polled);
        QFETCH(bool, versionOk);
        QFETCH(QStringList, handedOut);

        Server server;
        server.state.setAgentVersionOk(versionOk);
        // Printers 2 and 3 are not in the fixture; jobs for them are queued all the same.
        for (int printer : jobPrinters) server.enqueue(printer);
        QStringList tokens;
        // An empty list skips the loop, so for the agent that is too old the first poll already
        // has to give nothing.
        for (const QString& expected : handedOut) {
            const Json job = server.poll(polled);
            QVERIFY2(job.is_object(), job.dump().c_str());
            QCOMPARE(QString::fromStdString(job["id"]), expected);
            QCOMPARE(server.stateOf(job["id"]), std::string("claimed"));
            tokens << QString::fromStdString(job["claim_token"]);
        }
        // The clock has not moved, so the claims made above still hold and none of those jobs can
        // be offered a second time.
        QVERIFY(server.poll(polled).is_null());
        // Sent without the helper, which returns only the job, because the version flag and the
        // generation stand beside it in the reply.
        const SimState::PollReply last = server.state.poll(
            kToken, Json{{"agent_version", "1.0.0"}, {"platform", Json::object()}, {"printer_ids", {1}}, {"generation", 3}});
        QVERIFY(last.reply.body["data"]["agent_version_ok"] == versionOk);
        QVERIFY(last.reply.body["data"]["generation"] == 3);
        // A set drops duplicates, so equal sizes mean that no two jobs shared a claim token.
        QCOMPARE(tokens.size(), qsizetype(QSet<QString>(tokens.begin(), tokens.end()).size()));  // one claim each
    }

    void expiredClaimIsOfferedAgain() {
        Server server;
        server.state.setClaimTtl(120s);
        server.enqueue(1);
        const Json first = server.poll({1});
        QVERIFY2(first.is_object() && first["id"] == "job-1", first.dump().c_str());
        server.later(120s);
        QVERIFY(server.poll({1}).is_null());  // the claim still holds at its last second
        server.later(1s);
        // Now 121 seconds after the first poll, one more than the claim lasts.
        const Json again = server.poll({1});
        QVERIFY2(again.is_object() && again["id"] == "job-1", again.dump().c_str());
        QVERIFY(again["claim_token"] != first["claim_token"]);
        // The old claim is worth nothing now.
        QCOMPARE(server.state.start(kToken, "job-1", first["claim_token"]).status, 409);
        // The old token was tried first, while the job was merely claimed, so its 409 cannot come
        // from the job having been started already.
        QCOMPARE(server.state.start(kToken, "job-1", again["claim_token"]).status, 200);
    }

    void results_data() {
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("secondsLater");  // after the poll, before the results
        QTest::addColumn<bool>("rightClaim");
        // This list and the three that follow run in parallel, one entry for each result sent.
        // They need equal lengths, because results() indexes them all by the position of the
        // event.
        QTest::addColumn<QStringList>("events");  // the event id of each result sent
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QList<bool>>("counted");
        QTest::addColumn<QString>("finalState");
        QTest::newRow("first result counts") << true << 0 << true << words({"e1"}) << QList<int>{200}
                                             << words({""}) << QList<bool>{true} << "finished";
        // Repeating an event id is answered with 200 again, so an agent that missed the first
        // answer can resend, but only the first report counts.
        QTest::newRow("same event again is not counted")
            << true << 0 << true << words({"e1", "e1"}) << QList<int>{200, 200} << words({"", ""})
            << QList<bool>{true, false} << "finished";
        // Once e1 has been accepted, a report under a new id is a conflict and the job stays
        // finished.
        QTest::newRow("another event after the first")
            << true << 0 << true << words({"e1", "e2"}) << QList<int>{200, 409}
            << words({"", "RESULT_ALREADY_REPORTED"}) << QList<bool>{true, false} << "finished";
        // One second past the 120 of the claim. The refusal leaves the state as it was, so the job
        // still reads as claimed.
        QTest::newRow("claim ran out before any start") << false << 121 << true << words({"e1"}) << QList<int>{410}
                                                        << words({"JOB_EXPIRED"}) << QList<bool>{false} << "claimed";
        // The same 121 seconds do no harm here, because the job was started while its claim still
        // held.
        QTest::newRow("a started job outlives its claim") << true << 121 << true << words({"e1"}) << QList<int>{200}
                                                          << words({""}) << QList<bool>{true} << "finished";
        // The refused result leaves the job started.
        QTest::newRow("someone else's claim") << true << 0 << false << words({"e1"}) << QList<int>{409}
                                              << words({"CLAIM_INVALID"}) << QList<bool>{false} << "started";
    }
    void results() {
        QFETCH(bool, started);
        QFETCH(int, secondsLater);
        QFETCH(bool, rightClaim);
        QFETCH(QStringList, events);
        QFETCH(QList<int>, statuses);
        QFETCH(QStringList, codes);
        QFETCH(QList<bool>, counted);
        QFETCH(QString, finalState);

        Server server;
        server.state.setClaimTtl(120s);
        const std::string id = server.enqueue(1);
        const Json job = server.poll({1});
        QVERIFY2(job.is_object(), job.dump().c_str());
        const std::string claim = rightClaim ? job["claim_token"].get<std::string>() : std::string("not-the-claim");
        // The start uses the real token even in the row with a wrong claim, so that only the
        // result is refused there. It also comes before the clock moves, within the claim's
        // lifetime.
        if (started) QCOMPARE(server.state.start(kToken, id, job["claim_token"]).status, 200);
        server.later(std::chrono::seconds(secondsLater));

        for (qsizetype i = 0; i < events.size(); ++i) {
            const SimReply reply = server.state.result(kToken, id, claim, resultBody(events[i]));
            QCOMPARE(reply.status, statuses[i]);
            QCOMPARE(QString::fromStdString(errorCode(reply)), codes[i]);
        }
        const Json received = server.state.results();
        QCOMPARE(received.size(), size_t(events.size()));  // every result is kept, counted or not
        for (qsizetype i = 0; i < events.size(); ++i) {
            QCOMPARE(received[size_t(i)]["counted"].get<bool>(), counted[i]);
        }
        QCOMPARE(QString::fromStdString(server.stateOf(id)), finalState);
    }

    void configWrites_data() {
        QTest::addColumn<int>("write");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("changesBefore");  // configuration changes made elsewhere first
        QTest::addColumn<int>("basedOn");        // the generation in "If-Match"; -1 sends none
        QTest::addColumn<bool>("validBody");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("generationAfter");
        const QString agent = QString::fromStdString(kToken);
        QTest::newRow("current generation") << int(Write::createPrinter) << agent << 0 << 3 << true << 201 << "" << 4;
        // The other change takes the generation from 3 to 4. A write still based on 3 is refused,
        // and the generation stays at 4.
        QTest::newRow("changed on another computer")
            << int(Write::createPrinter) << agent << 1 << 3 << true << 412 << "GENERATION_CONFLICT" << 4;
        // The other change makes generation 4, and the write based on it makes 5.
        QTest::newRow("based on the newer generation") << int(Write::createPrinter) << agent << 1 << 4 << true << 201
                                                       << "" << 5;
        QTest::newRow("stale delete") << int(Write::deletePrinter) << agent << 0 << 2 << true << 412
                                      << "GENERATION_CONFLICT" << 3;
        // A missing If-Match is refused like a stale one; it does not mean that any generation
        // will do.
        QTest::newRow("settings without If-Match")
            << int(Write::updateSettings) << agent << 0 << -1 << true << 412 << "GENERATION_CONFLICT" << 3;
        QTest::newRow("settings, current") << int(Write::updateSettings) << agent << 0 << 3 << true << 200 << "" << 4;
        // Both the generation and the body are wrong here. The answer is 412 rather than 422,
        // which shows that the generation is checked first.
        QTest::newRow("stale, before the body is read")
            << int(Write::createTemplate) << agent << 0 << 2 << false << 412 << "GENERATION_CONFLICT" << 3;
        QTest::newRow("current, invalid body")
            << int(Write::createTemplate) << agent << 0 << 3 << false << 422 << "VALIDATION_ERROR" << 3;
        // With an unknown token and a stale generation the token decides. Together with the two
        // rows above, this fixes the order: token, generation, body.
        QTest::newRow("unknown agent, before the generation")
            << int(Write::createTemplate) << "nobody" << 0 << 2 << true << 401 << "AGENT_UNAUTHENTICATED" << 3;
    }
    void configWrites() {
        QFETCH(int, write);
        QFETCH(QString, token);
        QFETCH(int, changesBefore);
        QFETCH(int, basedOn);
        QFETCH(bool, validBody);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(int, generationAfter);

        Server server;
        // Even an empty change raises the generation by one, which is all these rows need.
        for (int i = 0; i < changesBefore; ++i) server.state.changeConfig(Json::object());
        // Taken after the changes made elsewhere, so that a refused write can be compared with the
        // configuration it met.
        const Json before = server.state.config();
        // Generation 3 is sent as "cfg-3"; a negative number becomes an empty string, which stands
        // for no header.
        const std::string ifMatch = basedOn < 0 ? std::string() : "cfg-" + std::to_string(basedOn);
        const Json body = validBody ? acceptableBody(Write(write)) : Json::object();

        const SimReply reply = send(server.state, Write(write), token.toStdString(), ifMatch, body);
        QCOMPARE(reply.status, status);
        QCOMPARE(QString::fromStdString(errorCode(reply)), code);
        QCOMPARE(server.state.generation(), generationAfter);
        // An accepted write answers the generation it made; a refused one changes nothing.
        QVERIFY(reply.isError() ? server.state.config() == before
                                : reply.body["meta"]["generation"] == generationAfter);
    }
};

QTEST_GUILESS_MAIN(TestSimState)
#include "tst_sim_state.moc"
