/*
 * Tests a session's life: reading the stored credential, fetching the configuration, running a job
 * runner, pairing, reloading and unpairing. A harness builds the controller over an in-memory
 * secure store and a temporary log, with a factory of fake runners that only count, and records
 * the status at every state change. Most tests put a token in the store, start a server double
 * with the same token, wait for a status, then check state, store, log and requests. Several make
 * the server, the store or the runner slow on purpose and unpair or destroy the session meanwhile.
 * One test uses the real runner and its queue instead of the fake one.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QCoroTimer>
#include <QTest>

#include "support/await.h"
#include "app/job_runner_factory.h"
#include "app/session_controller.h"
#include "core/network/hardware_repository.h"
#include "core/services/job_runner.h"
#include "core/storage/job_queue_store.h"
#include "core/storage/activity_log_store.h"
#include "core/storage/credential_store.h"
#include "core/utils/finish_for.h"
#include "support/catalan.h"
#include "support/in_memory_secure_store.h"
#include "support/http_test_server.h"
#include "support/silent_listener.h"
#include "support/sim_fixture.h"
#include "support/test_certificate.h"

#include <httplib.h>

using namespace vireo;
using namespace std::chrono_literals;

namespace {

// Every server in this file listens here, and the stored credential names the same address as its
// origin.
const std::string kHost = "127.0.0.23";

// A complete stored credential but for the token, which takes the place of %1. The session gets
// the server's address from it, so a test has to start its server on that address.
const char* const kCredentialPattern = R"({"token":"%1","agent_id":7,"agent_name":"Caja principal",)"
                                       R"("center_id":1,"center_name":"Bar Test","origin":"http://127.0.0.23"})";

// The token is put in without JSON escaping, so it must hold no quotes or backslashes.
QString credentialText(const QString& token) { return QString::fromUtf8(kCredentialPattern).arg(token); }

// Does no work: it only reports being started and disposed of. Together with the harness's count
// of runners built, this tells a runner that was built from one that was set to work.
class FakeRunner final : public SessionRunner {
public:
    FakeRunner(int& started, int& disposed) : m_started(started), m_disposed(disposed) {}
    void start() override { ++m_started; }
    void dispose() override { ++m_disposed; }

private:
    // The counters belong to the harness, so they can still be read after the session and its
    // runner are gone.
    int& m_started;
    int& m_disposed;
};

// The statuses in order, a repeat of the same one (another field changed)
// counted once.
QList<SessionStatus> distinct(const QList<SessionStatus>& statuses) {
    // Only neighbours are merged: loadingConfig, configError, configError, ready becomes three
    // entries, while a status that comes back after another one is listed again.
    QList<SessionStatus> list;
    for (SessionStatus s : statuses) {
        if (list.isEmpty() || list.last() != s) list << s;
    }
    return list;
}

// Everything one session needs, over a temporary log directory and an
// in-memory secure store.
struct Harness {
    // The order of the members matters: the logger writes into this directory, the credentials use
    // the store and the logger, and the session, declared last, is destroyed before all of them.
    QTemporaryDir logs;
    AppLogger logger{logs.path()};
    test::InMemorySecureStore secure;
    CredentialStore credentials{secure, logger};
    QString activityPath = logs.filePath(QStringLiteral("activity_log.json"));
    // Created in build() and handed to the session as a plain pointer, so it has to outlive the
    // session; standing above it in this struct sees to that.
    std::unique_ptr<ActivityLogStore> activityLog;
    int runnerStarts = 0;     // runners built (their recovery ran)
    int runnersStarted = 0;   // runners set to work
    int runnerDisposals = 0;
    std::chrono::milliseconds recoveryTime{0};  // how long a runner's recovery takes
    // Both retry times are copied into the options by build(), so a test that wants to see
    // automatic retries has to shorten them before that.
    std::chrono::milliseconds firstRetry{5000};
    std::chrono::milliseconds longestRetry{60000};
    // One entry for each stateChanged, so a status appears twice in a row when only another part
    // of the state changed.
    QList<SessionStatus> statuses;
    std::unique_ptr<SessionController> session;

    // Writes straight into the store's map, so neither the store's delay nor its refusal to write
    // applies to the preparation of a test.
    void storeToken(const QString& token) { secure.values.insert(CredentialStore::kKey, credentialText(token)); }

    // The session, built and observed but not started.
    SessionController& build() {
        SessionOptions options;
        options.apiTimeouts = ApiTimeouts{2000ms, 2000ms};
        activityLog = std::make_unique<ActivityLogStore>(activityPath);
        options.activityLog = activityLog.get();
        options.printingHold = 400ms;
        options.firstRetry = firstRetry;
        options.longestRetry = longestRetry;
        // Counts the runner before the wait, so runnerStarts at 1 with a recoveryTime set means
        // that the recovery is under way. With no recoveryTime the runner is returned without
        // suspending.
        options.runnerFactory = [this](SessionController&) -> QCoro::Task<std::unique_ptr<SessionRunner>> {
            ++runnerStarts;
            if (recoveryTime.count() > 0) co_await QCoro::sleepFor(recoveryTime);
            co_return std::make_unique<FakeRunner>(runnersStarted, runnerDisposals);
        };
        session = std::make_unique<SessionController>(credentials, logger, options);
        // Connected before start(), so no change is missed. The initial bootstrapping status is
        // never listed, because nothing changes to reach it.
        QObject::connect(session.get(), &SessionController::stateChanged,
                         [this] { statuses << session->state().status; });
        return *session;
    }
    SessionController& start() {
        build().start();
        return *session;
    }

    QStringList warnings() {
        QStringList found;
        // Reads the log files afresh at each call. Most tests poll the result, since a line may
        // reach the file a little after the state has changed.
        for (const QString& line : test::logLines(logs.path())) {
            if (line.contains(QStringLiteral("[WARN]"))) found << line;
        }
        return found;
    }
};

// Unpairs while work of the session is still under way.
using UnpairMidway = void (*)(Harness&, tpvsim::TpvSim&);

void unpairDuringTheRunnerRecovery(Harness& h, tpvsim::TpvSim&) {
    QTRY_COMPARE(h.runnerStarts, 1);  // its recovery is under way
    // The status is ready before the runner has finished its recovery; that gap is what this case
    // unpairs in.
    QCOMPARE(h.session->state().status, SessionStatus::ready);
    test::await(h.session->unpair());
}

void unpairDuringAReload(Harness& h, tpvsim::TpvSim& sim) {
    // Waits for the runner to be at work, so that the delayed configuration request is the
    // reload's and not the one made at start.
    QTRY_COMPARE(h.runnersStarted, 1);
    tpvsim::Fault slow;
    slow.kind = tpvsim::Fault::Kind::delay;
    slow.delayMs = 400;
    sim.setFault("config", slow);
    auto reload = h.session->reloadConfig();
    // Time for the reload to reach the server and meet the delay before the faults are cleared.
    QTest::qWait(100);
    sim.clearFaults();
    test::await(h.session->unpair());
    // The overtaken reload still has to end for its caller; the await fails the test if it hangs.
    test::await(std::move(reload));
}

// Sets the session waiting for its store, its runner or the server; gives
// the caller's side of that work (a task already ended when the work is the
// session's own).
using BeginWaiting = QCoro::Task<void> (*)(Harness&, tpvsim::TpvSim&);

// A delay of 400 ms holds an answer back long enough to destroy the session, and ends within the
// 700 ms the test then waits.
tpvsim::Fault slowAnswer() {
    tpvsim::Fault slow;
    slow.kind = tpvsim::Fault::Kind::delay;
    slow.delayMs = 400;
    return slow;
}

void startReady(Harness& h) {
    h.storeToken(QStringLiteral("tok-w"));
    h.start();
    // The result is dropped on purpose here and in the functions below: the test itself checks the
    // status the session is waiting in.
    static_cast<void>(QTest::qWaitFor([&h] { return h.session->state().status == SessionStatus::ready && h.runnersStarted == 1; }));
}

QCoro::Task<void> readingTheCredential(Harness& h, tpvsim::TpvSim&) {
    // Set before start(), which begins with reading the store, so the session stays in
    // bootstrapping for these 400 ms.
    h.secure.delay = 400ms;
    h.storeToken(QStringLiteral("tok-w"));
    h.start();
    return nothingToWaitFor();
}

QCoro::Task<void> fetchingTheConfiguration(Harness& h, tpvsim::TpvSim& sim) {
    // The fault is in place before start(), so it is the session's first configuration fetch that
    // hangs.
    sim.setFault("config", slowAnswer());
    h.storeToken(QStringLiteral("tok-w"));
    h.start();
    static_cast<void>(QTest::qWaitFor([&h] { return h.session->state().status == SessionStatus::loadingConfig; }));
    return nothingToWaitFor();
}

QCoro::Task<void> settlingTheRunner(Harness& h, tpvsim::TpvSim&) {
    h.recoveryTime = 400ms;
    h.storeToken(QStringLiteral("tok-w"));
    h.start();
    // The factory counts at its beginning, so the session is now waiting for the 400 ms recovery.
    static_cast<void>(QTest::qWaitFor([&h] { return h.runnerStarts == 1; }));
    return nothingToWaitFor();
}

// Pairing starts from unauthenticated, so the session is first brought there with an empty store.
// The task runs up to its first wait when it is called, so the status is already pairing when the
// caller gets it.
QCoro::Task<void> answeringAPairing(Harness& h, tpvsim::TpvSim& sim) {
    sim.setFault("pair", slowAnswer());
    h.start();
    static_cast<void>(QTest::qWaitFor([&h] { return h.session->state().status == SessionStatus::unauthenticated; }));
    const QString code = QString::fromStdString(sim.createPairingCode());
    return h.session->pair(QStringLiteral("Caja 2"), code, QStringLiteral("http://127.0.0.23"));
}

QCoro::Task<void> answeringAReload(Harness& h, tpvsim::TpvSim& sim) {
    startReady(h);
    // Set only once the session is ready; earlier it would have slowed the start instead of the
    // reload.
    sim.setFault("config", slowAnswer());
    return h.session->reloadConfig();
}

QCoro::Task<void> revokingTheToken(Harness& h, tpvsim::TpvSim& sim) {
    startReady(h);
    // Holds back the server's answer to the revocation, so the session goes while it waits for
    // that answer.
    sim.setFault("unpair", slowAnswer());
    auto unpairing = h.session->unpair();
    QTest::qWait(100);  // past the runner's stop, at the server
    return unpairing;
}

// Who answers at the address a pairing is sent to.
enum class Peer { posServer, silentListener, serverWithoutCredential, codeEchoingServer, nobody };

}  // namespace

// Lets function pointers and enums be columns of the test data. A new type of column needs its
// line here too.
Q_DECLARE_METATYPE(UnpairMidway)
Q_DECLARE_METATYPE(BeginWaiting)
Q_DECLARE_METATYPE(vireo::SessionStatus)
Q_DECLARE_METATYPE(vireo::PairOutcome)
Q_DECLARE_METATYPE(Peer)

class TestSessionController final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartSendsNothing() {
        tpvsim::TpvSim sim(test::simFixture());
        QVERIFY(sim.start(kHost));
        Harness h;
        SessionController& session = h.start();
        // The store is read asynchronously, so just after start() the session cannot know yet
        // whether it is paired.
        QCOMPARE(session.state().status, SessionStatus::bootstrapping);
        QTRY_COMPARE(session.state().status, SessionStatus::unauthenticated);
        QCOMPARE(h.statuses, QList<SessionStatus>{SessionStatus::unauthenticated});
        QCOMPARE(sim.requestCount(), 0);
        QCOMPARE(h.runnerStarts, 0);
        // The message is checked as well as the type, which the macro used below for the reload
        // cannot do.
        try {
            session.repository();
            QFAIL("repository without a session");
        } catch (const StateError& e) {
            QCOMPARE(e.message(), QStringLiteral("No hay sesión activa todavía."));
        }
        QVERIFY_THROWS_EXCEPTION(StateError, test::await(session.reloadConfig()));
    }

    // Building a session runs nothing; start() begins the one bootstrap,
    // however often it is called.
    void bootstrapBeginsAtStartOnly() {
        tpvsim::TpvSim sim(test::simFixture("tok-s"));
        QVERIFY(sim.start(kHost));
        Harness h;
        h.storeToken(QStringLiteral("tok-s"));
        SessionController& session = h.build();
        // Long enough for a bootstrap begun by the constructor to show itself as a status or as a
        // request.
        QTest::qWait(200);
        QCOMPARE(session.state().status, SessionStatus::bootstrapping);
        QVERIFY(h.statuses.isEmpty());
        QCOMPARE(sim.requestCount(), 0);

        session.start();
        session.start();
        QTRY_COMPARE(session.state().status, SessionStatus::ready);
        QTest::qWait(200);  // room for a second bootstrap to show itself
        // Two start() calls give one pass through the statuses; a second bootstrap would add a
        // second loadingConfig.
        QCOMPARE(h.statuses, (QList<SessionStatus>{SessionStatus::loadingConfig, SessionStatus::ready}));
        QCOMPARE(sim.requestCount(), 1);  // one configuration fetch
        QCOMPARE(h.runnerStarts, 1);
    }

    void storedCredentialLoadsConfigAndStartsRunner() {
        tpvsim::TpvSim sim(test::simFixture("tok-a"));
        QVERIFY(sim.start(kHost));
        Harness h;
        h.storeToken(QStringLiteral("tok-a"));
        SessionController& session = h.start();
        QTRY_COMPARE(session.state().status, SessionStatus::ready);
        QCOMPARE(h.statuses, (QList<SessionStatus>{SessionStatus::loadingConfig, SessionStatus::ready}));
        QCOMPARE(session.state().credential->token, QStringLiteral("tok-a"));
        QCOMPARE(session.state().config->centerName, QStringLiteral("Bar Test"));
        QCOMPARE(session.state().config->generation, 3);
        QVERIFY(!session.state().errorMessage);
        QCOMPARE(h.runnerStarts, 1);
        // The token has to travel in the header the server checks, exactly as it was stored.
        QVERIFY(sim.lastRequestHeaders()["authorization"] == "Bearer tok-a");

        // A successful reload keeps the running runner.
        test::await(session.reloadConfig());
        QCOMPARE(session.state().status, SessionStatus::ready);
        QCOMPARE(h.runnerStarts, 1);
    }

    void rejectedTokenForgetsTheCredential() {
        // The server knows one token and the store holds another, so the first configuration fetch
        // is refused.
        tpvsim::TpvSim sim(test::simFixture("current"));
        QVERIFY(sim.start(kHost));
        Harness h;
        h.storeToken(QStringLiteral("revoked"));
        SessionController& session = h.start();
        QTRY_COMPARE(session.state().status, SessionStatus::unauthenticated);
        QCOMPARE(h.statuses, (QList<SessionStatus>{SessionStatus::loadingConfig, SessionStatus::unauthenticated}));
        // A refused token is erased, so the next start does not try it again. It is not shown as
        // an error either: the session is simply unpaired.
        QVERIFY(!h.secure.values.contains(QStringLiteral("vireo_agent_credential")));
        QVERIFY(!session.state().errorMessage);
        QCOMPARE(h.runnerStarts, 0);
    }

    void serverDownThenRetryReachesReady() {
        // Built but not started, so nothing listens at the address and the connection fails at
        // once.
        tpvsim::TpvSim sim(test::simFixture("tok-b"));
        Harness h;
        h.storeToken(QStringLiteral("tok-b"));
        SessionController& session = h.start();
        QTRY_COMPARE(session.state().status, SessionStatus::configError);
        QCOMPARE(session.state().errorMessage, std::optional<QString>(QStringLiteral("No se pudo contactar con el TPV.")));
        QCOMPARE(h.runnerStarts, 0);

        QVERIFY(sim.start(kHost));
        // The first retry by itself is 5000 ms away in this harness, so it is this call that
        // brings the session to ready.
        test::await(session.reloadConfig());
        QCOMPARE(session.state().status, SessionStatus::ready);
        QVERIFY(!session.state().errorMessage);
        QCOMPARE(h.runnerStarts, 1);
        // Compared without repeats, since configError may be announced more than once while its
        // message or its retry time changes.
        QCOMPARE(distinct(h.statuses), (QList<SessionStatus>{SessionStatus::loadingConfig, SessionStatus::configError,
                                                             SessionStatus::ready}));
        QVERIFY(!session.state().nextRetryAt);
    }

    // Nobody watches the shop's computer: with the server down at start the
    // session tries again by itself, later each time, and says when.
    void serverDownAtStartIsRetriedByItself() {
        tpvsim::TpvSim sim(test::simFixture("tok-r"));
        Harness h;
        // The wait starts at 200 ms and may not grow beyond 400 ms, so several attempts fit in the
        // test.
        h.firstRetry = 200ms;
        h.longestRetry = 400ms;
        h.storeToken(QStringLiteral("tok-r"));
        SessionController& session = h.start();
        QTRY_COMPARE(session.state().status, SessionStatus::configError);
        QVERIFY(session.state().nextRetryAt);
        // The 50 ms allow for the announced time having just passed when it is compared.
        QVERIFY(*session.state().nextRetryAt > QDateTime::currentDateTime().addMSecs(-50));
        QTRY_VERIFY(h.warnings().size() >= 3);  // the first attempt and two automatic ones
        // The first failure and the later ones are logged in different words: "cargar la
        // configuración" at start, "recargar config" for the retries. Either is accepted for every
        // line.
        for (const QString& line : h.warnings()) {
            QVERIFY2(line.contains(QStringLiteral(
                         "[WARN] SessionController: no se pudo cargar la configuración: No se pudo contactar con el TPV.")) ||
                         line.contains(QStringLiteral("[WARN] SessionController: no se pudo recargar config: No se pudo "
                                                      "contactar con el TPV.")),
                     qPrintable(line));
        }
        QVERIFY(sim.start(kHost));
        // At most 400 ms separate two attempts, so three seconds leave room for several against
        // the running server.
        QTRY_COMPARE_WITH_TIMEOUT(session.state().status, SessionStatus::ready, 3000);
        QVERIFY(!session.state().nextRetryAt);
        QCOMPARE(h.runnersStarted, 1);
        // Ready: no more attempts.
        const int requests = sim.requestCount();
        // Longer than the longest retry, so an attempt still scheduled would show in the count.
        QTest::qWait(600);
        QCOMPARE(sim.requestCount(), requests);
    }

    void failedReloadWhileReadyChangesNothing() {
        // Held by pointer so that the server can be destroyed halfway through the test.
        auto sim = std::make_unique<tpvsim::TpvSim>(test::simFixture("tok-c"));
        QVERIFY(sim->start(kHost));
        Harness h;
        h.storeToken(QStringLiteral("tok-c"));
        SessionController& session = h.start();
        QTRY_COMPARE(session.state().status, SessionStatus::ready);
        const SessionState before = session.state();
        sim.reset();

        test::await(session.reloadConfig());
        // The whole state is compared: with a configuration already in hand, a failed reload must
        // not touch the status, the message or the retry time. The failure shows only in the log.
        QCOMPARE(session.state(), before);
        QTRY_COMPARE(h.warnings().size(), 1);
        QVERIFY2(h.warnings().first().endsWith(
                     QStringLiteral("[WARN] SessionController: no se pudo recargar config: No se pudo contactar con el TPV.")),
                 qPrintable(h.warnings().first()));
    }

    void reloadAnsweredUnauthenticatedWhileReady() {
        tpvsim::TpvSim sim(test::simFixture("tok-d"));
        QVERIFY(sim.start(kHost));
        Harness h;
        h.storeToken(QStringLiteral("tok-d"));
        SessionController& session = h.start();
        QTRY_COMPARE(session.state().status, SessionStatus::ready);
        // The server forgets the token while the session is ready, so the refusal comes with the
        // reload.
        sim.revokeToken("tok-d");
        test::await(session.reloadConfig());
        QCOMPARE(session.state().status, SessionStatus::unauthenticated);
        // Sets this case apart from a computer that was never paired or that the operator
        // unpaired.
        QVERIFY(session.state().agentForgotten);
        QVERIFY(h.secure.values.isEmpty());
        QVERIFY(!session.state().config);
        QCOMPARE(h.runnerDisposals, 1);  // no job is polled with a token the server refuses
        QVERIFY_THROWS_EXCEPTION(StateError, session.repository());
    }

    void forgottenAtStartIsToldAndLogged() {
        tpvsim::TpvSim sim(test::simFixture("tok-known"));
        QVERIFY(sim.start(kHost));
        Harness h;
        h.storeToken(QStringLiteral("tok-forgotten"));
        SessionController& session = h.start();
        QTRY_COMPARE(session.state().status, SessionStatus::unauthenticated);
        QVERIFY(session.state().agentForgotten);
        // The useless credential is gone from the store, but the flag and the log line keep the
        // reason.
        QVERIFY(h.secure.values.isEmpty());
        QTRY_COMPARE(h.warnings().size(), 1);
        QVERIFY(h.warnings().first().contains(QStringLiteral("[WARN] SessionController: el TPV ya no reconoce este equipo")));
        // Until the next pairing starts.
        auto pairing = session.pair(QStringLiteral("Caja"), QStringLiteral("000000"), QStringLiteral("http://127.0.0.23"));
        QVERIFY(!session.state().agentForgotten);
        test::await(std::move(pairing));
    }

    // Unpairing is final: work of the session that ends late changes nothing.
    void lateWorkOfAnUnpairedSessionChangesNothing_data() {
        QTest::addColumn<int>("recoveryMs");  // how long the runner's start-up recovery takes
        QTest::addColumn<UnpairMidway>("unpair");
        QTest::addColumn<int>("runnersStarted");
        // The runner is built but its recovery lasts 500 ms, so it must never be set to work. In
        // the other row it was already working when the unpairing came, hence one start.
        QTest::newRow("runner recovery ends after the unpairing") << 500 << &unpairDuringTheRunnerRecovery << 0;
        QTest::newRow("reload answered after the unpairing") << 0 << &unpairDuringAReload << 1;
    }
    void lateWorkOfAnUnpairedSessionChangesNothing() {
        QFETCH(int, recoveryMs);
        QFETCH(UnpairMidway, unpair);
        QFETCH(int, runnersStarted);
        tpvsim::TpvSim sim(test::simFixture("tok-u"));
        QVERIFY(sim.start(kHost));
        Harness h;
        h.storeToken(QStringLiteral("tok-u"));
        h.recoveryTime = std::chrono::milliseconds(recoveryMs);
        SessionController& session = h.start();
        unpair(h, sim);
        // A failed check inside the helper returns from the helper only, so the test has to stop
        // here by itself.
        if (QTest::currentTestFailed()) return;
        const int requests = sim.requestCount();
        // Outlasts both the 500 ms recovery and the 400 ms reload, so their late results have
        // arrived when the state is checked.
        QTest::qWait(700);
        QCOMPARE(session.state().status, SessionStatus::unauthenticated);
        QVERIFY(!session.state().config);
        QCOMPARE(h.runnersStarted, runnersStarted);
        // One disposal in both rows: a runner that was built but never started has to be disposed
        // of as well.
        QCOMPARE(h.runnerDisposals, 1);
        QVERIFY(h.secure.values.isEmpty());
        QCOMPARE(sim.requestCount(), requests);  // nothing more with the old token
    }

    // A session that goes while its work waits: the answer, when it comes,
    // touches nothing of it (the sanitizer build sees any access), the
    // caller's side still ends, and a runner built meanwhile never runs.
    void workOfASessionThatWentTouchesNothing_data() {
        QTest::addColumn<BeginWaiting>("begin");
        QTest::addColumn<SessionStatus>("waitingIn");
        // The second value is the status the session waits in, checked before it is destroyed so
        // that a row cannot pass by having ended its work early.
        QTest::newRow("the stored credential being read") << &readingTheCredential << SessionStatus::bootstrapping;
        QTest::newRow("the configuration being fetched") << &fetchingTheConfiguration << SessionStatus::loadingConfig;
        QTest::newRow("the runner settling an earlier run") << &settlingTheRunner << SessionStatus::ready;
        QTest::newRow("a pairing being answered") << &answeringAPairing << SessionStatus::pairing;
        QTest::newRow("a reload being answered") << &answeringAReload << SessionStatus::ready;
        // The status stays ready while the server is asked to revoke; unauthenticated comes only
        // at the end of the unpairing.
        QTest::newRow("the token being revoked") << &revokingTheToken << SessionStatus::ready;
    }
    void workOfASessionThatWentTouchesNothing() {
        QFETCH(BeginWaiting, begin);
        QFETCH(SessionStatus, waitingIn);
        tpvsim::TpvSim sim(test::simFixture("tok-w"));
        QVERIFY(sim.start(kHost));
        Harness h;
        // Not awaited yet: the session has to go while this task is still waiting.
        QCoro::Task<void> work = begin(h, sim);
        QCOMPARE(h.session->state().status, waitingIn);  // the row set it waiting
        // Counted before the session goes, because some rows have a runner at work by then and
        // others have none.
        const int started = h.runnersStarted;
        h.session.reset();
        QTest::qWait(700);  // the answer comes meanwhile
        // The caller's task has to end even though its session is gone; the limit of 2000 ms turns
        // a hang into a failure.
        test::await(std::move(work), 2000);
        QCOMPARE(h.runnersStarted, started);
        // Every runner that was built is disposed of, whether it was started or not. In rows where
        // none was built both counts are zero.
        QCOMPARE(h.runnerDisposals, h.runnerStarts);
    }

    void unreadableConfigIsAConfigError() {
        tpvsim::Json fixture = test::simFixture("tok-e");
        // Takes a required field away from the first printer, so the answer is sound JSON but not
        // a valid configuration.
        fixture["config"]["printers"][0].erase("host");
        tpvsim::TpvSim sim(fixture);
        QVERIFY(sim.start(kHost));
        Harness h;
        h.storeToken(QStringLiteral("tok-e"));
        SessionController& session = h.start();
        QTRY_COMPARE(session.state().status, SessionStatus::configError);
        QVERIFY2(session.state().errorMessage->startsWith(
                     QStringLiteral("La configuración recibida del TPV no es válida (")),
                 qPrintable(*session.state().errorMessage));
        // The message names the missing field, so whoever looks after the TPV can find it.
        QVERIFY(session.state().errorMessage->contains(QStringLiteral("host")));
        QCOMPARE(h.runnerStarts, 0);
        // The credential stays: the server accepted the token, and only the configuration was at
        // fault.
        QVERIFY(h.secure.values.contains(CredentialStore::kKey));
    }

    void unreadableStoredCredentialReadsAsNone() {
        Harness h;
        // Readable JSON whose token is a number and not a string, so the credential cannot be read
        // from it.
        const char* broken = R"({"token": 5})";
        h.secure.values.insert(CredentialStore::kKey, QString::fromUtf8(broken));
        SessionController& session = h.start();
        QTRY_COMPARE(session.state().status, SessionStatus::unauthenticated);
        // The unreadable entry is removed, and one warning says so; the next start finds an empty
        // store.
        QVERIFY(h.secure.values.isEmpty());
        QTRY_COMPARE(h.warnings().size(), 1);
    }

    void unreachableSecureStoreIsNotUnpaired() {
        tpvsim::TpvSim sim(test::simFixture("tok-f"));
        QVERIFY(sim.start(kHost));
        Harness h;
        h.storeToken(QStringLiteral("tok-f"));
        // The store exists and holds the token but cannot be read. Taking that for an empty store
        // would send a paired computer back to the pairing form.
        h.secure.unavailable = true;
        SessionController& session = h.start();
        QTRY_COMPARE(session.state().status, SessionStatus::configError);
        QVERIFY2(session.state().errorMessage->contains(QStringLiteral("almacén seguro")),
                 qPrintable(*session.state().errorMessage));
        QVERIFY(h.secure.values.contains(CredentialStore::kKey));
        // Without the token there is nothing to ask the server with.
        QCOMPARE(sim.requestCount(), 0);

        h.secure.unavailable = false;  // the keyring came up: the retry bootstraps again
        test::await(session.reloadConfig());
        // Polled, because this reload goes through the whole bootstrap again and not just through
        // a fetch.
        QTRY_COMPARE(session.state().status, SessionStatus::ready);
        QCOMPARE(h.runnerStarts, 1);
    }

    void pairingSucceeds() {
        tpvsim::TpvSim sim(test::simFixture());
        QVERIFY(sim.start(kHost));
        Harness h;
        SessionController& session = h.start();
        QTRY_COMPARE(session.state().status, SessionStatus::unauthenticated);
        const QString code = QString::fromStdString(sim.createPairingCode());
        test::await(session.pair(QStringLiteral("Caja 2"), code, QStringLiteral("http://127.0.0.23")));

        QCOMPARE(session.state().status, SessionStatus::ready);
        // The configuration is loaded as part of pairing, so once the await ends the session is
        // ready with nothing more to call.
        QCOMPARE(h.statuses, (QList<SessionStatus>{SessionStatus::unauthenticated, SessionStatus::pairing,
                                                   SessionStatus::loadingConfig, SessionStatus::ready}));
        const AgentCredential credential = *session.state().credential;
        QCOMPARE(credential.agentName, QStringLiteral("Caja 2"));
        // What was stored is exactly the credential in use, so the next start reads back the same
        // agent.
        QCOMPARE(h.secure.values.value(CredentialStore::kKey),
                 QString::fromUtf8(json::dump(credential.toJson())));
        // The configuration fetch, the first request after pairing, is authenticated.
        QVERIFY(sim.lastRequestHeaders()["authorization"] == "Bearer " + credential.token.toStdString());
        QCOMPARE(h.runnerStarts, 1);
        QTRY_VERIFY(test::logLines(h.logs.path())
                        .filter(QStringLiteral("[INFO] SessionController: vinculación correcta con "
                                               "http://127.0.0.23 como \"Caja 2\""))
                        .size() == 1);
    }

    void pairingFails_data() {
        QTest::addColumn<Peer>("peer");
        QTest::addColumn<bool>("validCode");       // one the server issued, not a made-up one
        QTest::addColumn<bool>("keyringRefuses");  // the secure store fails every write
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("message");  // start of errorMessage
        QTest::addColumn<bool>("retried");     // then paired with a valid code, from pairError
        QTest::addColumn<PairOutcome>("outcome");  // what the command line's exit code comes from
        // The only row paired again afterwards: its server is running and its store accepts
        // writes, so a valid code is all that was wrong.
        QTest::newRow("wrong code") << Peer::posServer << false << false << "http://127.0.0.23"
                                    << "El código de vinculación no es válido o ha caducado." << true
                                    << PairOutcome::refused;
        // The address is https and the listener never answers, so the attempt can only end by
        // timing out. That has its own message, apart from a refused connection, though the
        // outcome is the same.
        QTest::newRow("server silent") << Peer::silentListener << false << false << "https://127.0.0.23"
                                       << "No se pudo contactar con el TPV (tiempo agotado)." << false
                                       << PairOutcome::unreachable;
        QTest::newRow("nothing listening") << Peer::nobody << false << false << "http://127.0.0.23"
                                           << "No se pudo contactar con el TPV." << false << PairOutcome::unreachable;
        QTest::newRow("answer without credential") << Peer::serverWithoutCredential << false << false
                                                   << "http://127.0.0.23"
                                                   << "La respuesta del TPV a la vinculación no es válida (" << false
                                                   << PairOutcome::invalidAnswer;
        // The code is valid, so the server does pair; the failure comes afterwards, when the
        // credential cannot be kept.
        QTest::newRow("keyring refuses to store") << Peer::posServer << true << true << "http://127.0.0.23"
                                                  << "No se pudo guardar la vinculación en el almacén seguro"
                                                  << false << PairOutcome::secureStoreUnavailable;
        // The server's message quotes the code. It is shown with asterisks in its place, because
        // the message also goes to the log.
        QTest::newRow("server repeats the code") << Peer::codeEchoingServer << false << false << "http://127.0.0.23"
                                                 << "El código ****** no existe." << false << PairOutcome::refused;
    }
    void pairingFails() {
        QFETCH(Peer, peer);
        QFETCH(bool, validCode);
        QFETCH(bool, keyringRefuses);
        QFETCH(QString, origin);
        QFETCH(QString, message);
        QFETCH(bool, retried);
        QFETCH(PairOutcome, outcome);
        // All the peers are created for every row, but only the one chosen below is started. They
        // are declared before the harness, so they outlive its session.
        tpvsim::TpvSim sim(test::simFixture());
        test::HttpTestServer badServer;
        test::SilentListener silent;
        switch (peer) {
        case Peer::posServer:
            QVERIFY(sim.start(kHost));
            break;
        case Peer::silentListener:
            QVERIFY(silent.listenOn(QString::fromStdString(kHost), 8443));
            break;
        case Peer::serverWithoutCredential:
            QVERIFY(badServer.start(kHost, 8443));
            badServer.setHandler([](const httplib::Request&, httplib::Response& res) {
                res.status = 201;
                // A successful answer that carries a token and nothing else, so no whole
                // credential can be made from it.
                res.set_content(R"({"data":{"token":"t"}})", "application/json");
            });
            break;
        case Peer::codeEchoingServer:
            QVERIFY(badServer.start(kHost, 8443));
            badServer.setHandler([](const httplib::Request&, httplib::Response& res) {
                res.status = 422;
                // The code in this text has to be the made-up one used below, or there would be
                // nothing to mask.
                res.set_content("{\"code\":\"PAIRING_CODE_INVALID\",\"message\":\"El código NOPE-0000 no existe.\"}",
                                "application/json");
            });
            break;
        case Peer::nobody:
            break;
        }
        // A valid code comes from the server double itself, so a row that asks for one needs that
        // server running.
        const QString code = validCode ? QString::fromStdString(sim.createPairingCode()) : QStringLiteral("NOPE-0000");
        Harness h;
        // Writes fail from the beginning while reads still work, so the session reaches
        // unauthenticated as usual.
        h.secure.failWrites = keyringRefuses;
        SessionController& session = h.start();
        QTRY_COMPARE(session.state().status, SessionStatus::unauthenticated);
        QCOMPARE(test::await(session.pairWithOutcome(QStringLiteral("Caja 2"), code, origin)), outcome);

        QCOMPARE(session.state().status, SessionStatus::pairError);
        QVERIFY2(session.state().errorMessage->startsWith(message), qPrintable(*session.state().errorMessage));
        QVERIFY(!session.state().errorMessage->contains(code));
        // No failed pairing may leave anything behind, neither in the store nor in the state, or
        // the next start would take the computer for paired.
        QVERIFY(h.secure.values.isEmpty());
        QVERIFY(!session.state().credential);
        QCOMPARE(h.runnerStarts, 0);
        QVERIFY_THROWS_EXCEPTION(StateError, session.repository());
        QTRY_COMPARE(h.warnings().size(), 1);
        QVERIFY2(h.warnings().first().contains(QStringLiteral("[WARN] SessionController: fallo al vincular con ") +
                                               origin + QStringLiteral(": ") + message),
                 qPrintable(h.warnings().first()));
        // The log is checked as well as the message on screen: the code must appear in neither.
        QVERIFY(!h.warnings().first().contains(code));

        // The operator can try again from pairError.
        if (retried) {
            // A fresh code goes to the same session, with no restart in between.
            QCOMPARE(test::await(session.pairWithOutcome(QStringLiteral("Caja 2"),
                                                         QString::fromStdString(sim.createPairingCode()), origin)),
                     PairOutcome::paired);
            QCOMPARE(session.state().status, SessionStatus::ready);
        }
    }

    // The session's own failure texts follow the interface language; the
    // server's own words would pass unchanged (see the API client's tests).
    void ownPairingMessagesFollowTheInterfaceLanguage_data() {
        QTest::addColumn<Peer>("peer");
        QTest::addColumn<bool>("keyringRefuses");
        QTest::addColumn<QString>("message");  // start of errorMessage, in Catalan
        QTest::newRow("answer without credential") << Peer::serverWithoutCredential << false
                                                   << "La resposta del TPV a la vinculació no és vàlida (";
        QTest::newRow("keyring refuses to store") << Peer::posServer << true
                                                  << "No s'ha pogut desar la vinculació al magatzem segur del sistema (";
    }
    void ownPairingMessagesFollowTheInterfaceLanguage() {
        QFETCH(Peer, peer);
        QFETCH(bool, keyringRefuses);
        QFETCH(QString, message);
        // Installed before the session is built and in force to the end of the test. Without the
        // check that it loaded, the texts would stay in Spanish and the failure would look like a
        // wrong message.
        test::Catalan catalan;
        QVERIFY(catalan.loaded());
        tpvsim::TpvSim sim(test::simFixture());
        test::HttpTestServer badServer;
        // Only two peers occur in the rows: the server double, where storing fails, and a server
        // whose answer lacks the credential.
        if (peer == Peer::posServer) {
            QVERIFY(sim.start(kHost));
        } else {
            QVERIFY(badServer.start(kHost, 8443));
            badServer.setHandler([](const httplib::Request&, httplib::Response& res) {
                res.status = 201;
                res.set_content(R"({"data":{"token":"t"}})", "application/json");
            });
        }
        Harness h;
        h.secure.failWrites = keyringRefuses;
        SessionController& session = h.start();
        QTRY_COMPARE(session.state().status, SessionStatus::unauthenticated);
        const QString code = peer == Peer::posServer ? QString::fromStdString(sim.createPairingCode())
                                                     : QStringLiteral("NOPE-0000");
        test::await(session.pair(QStringLiteral("Caja 2"), code, QStringLiteral("http://127.0.0.23")));
        QCOMPARE(session.state().status, SessionStatus::pairError);
        QVERIFY2(session.state().errorMessage->startsWith(message), qPrintable(*session.state().errorMessage));
        QVERIFY(!session.state().errorMessage->contains(code));
    }

    void unpairWithServerDownStillUnpairs() {
        auto sim = std::make_unique<tpvsim::TpvSim>(test::simFixture("tok-g"));
        QVERIFY(sim->start(kHost));
        Harness h;
        h.storeToken(QStringLiteral("tok-g"));
        SessionController& session = h.start();
        QTRY_COMPARE(session.state().status, SessionStatus::ready);
        // The server goes after the session is ready, so the revocation has nobody to answer it.
        sim.reset();

        test::await(session.unpair());
        // The state after unpairing has to equal a new one in every field: no credential, no
        // configuration and no error message, although the revocation failed. That failure is only
        // logged.
        SessionState fresh;
        fresh.status = SessionStatus::unauthenticated;
        QCOMPARE(session.state(), fresh);
        QVERIFY(h.secure.values.isEmpty());
        QCOMPARE(h.runnerDisposals, 1);
        QTRY_COMPARE(h.warnings().size(), 1);
        QVERIFY(h.warnings().first().endsWith(
            QStringLiteral("[WARN] SessionController: no se pudo revocar la credencial en el servidor al "
                           "desvincular: No se pudo contactar con el TPV.")));

        // The next start goes straight to the pairing form.
        Harness next;
        // Carries over what the first session left in the store, as a restart on the same computer
        // would.
        next.secure.values = h.secure.values;
        SessionController& restarted = next.start();
        QTRY_COMPARE(restarted.state().status, SessionStatus::unauthenticated);
    }

    // The real runner: its start-up recovery reports a job while the operator
    // unpairs. The report ends first, then the token is revoked, and the
    // runner never starts: nothing more reaches the server.
    void unpairingWhileTheRecoveryReportIsInFlight() {
        tpvsim::TpvSim sim(test::simFixture("tok-v"));
        QVERIFY(sim.start(kHost));
        sim.enqueueJob(1, "uno\n");
        QTemporaryDir home;
        // This test does without the harness, because it needs the real runner factory and a queue
        // on disk.
        AppLogger logger(home.filePath(QStringLiteral("logs")));
        JobQueueStore queue(home.filePath(QStringLiteral("queue")));
        // A job started by an earlier run that died before its result.
        {
            // Plays the earlier run by hand with the same token: takes the job, tells the server
            // it has started and saves the record, but sends no result. The new session's runner
            // finds that record.
            auto client = ApiClient::create(QStringLiteral("http://127.0.0.23"), QStringLiteral("tok-v"), &logger);
            HardwareRepository repository(client);
            const HardwareJob job = *test::await(repository.poll(3, {1})).job;
            test::await(repository.startJob(job.id, job.claimToken));
            test::await(queue.save(PendingJobRecord{job, PendingJobStage::started}));
        }
        tpvsim::Fault slow;
        slow.kind = tpvsim::Fault::Kind::delay;
        slow.delayMs = 800;
        // The recovery's report is answered only after 800 ms, which leaves time to unpair in
        // between.
        sim.setFault("result", slow);

        test::InMemorySecureStore secure;
        secure.values.insert(CredentialStore::kKey, credentialText(QStringLiteral("tok-v")));
        CredentialStore credentials(secure, logger);
        auto gate = std::make_shared<JobCycleGate>();
        SessionOptions options;
        JobRunnerSettings settings;
        settings.tick = 50ms;
        options.runnerFactory = makeJobRunnerFactory(queue, logger, gate, settings);
        SessionController session(credentials, logger, options);
        session.start();
        QTRY_VERIFY(gate->busy());  // the recovery report is on its way
        test::await(session.unpair());

        QCOMPARE(session.state().status, SessionStatus::unauthenticated);
        // unpair() returns only when the runner's cycle has ended, so the gate is already free
        // here without polling.
        QVERIFY(!gate->busy());
        const auto results = sim.results();
        QCOMPARE(results.size(), size_t(1));
        // An accepted result shows the order: after the revocation the token would no longer have
        // been good for it.
        QVERIFY(results[0]["accepted"] == true);  // reported before the token went
        QCOMPARE(sim.agentCount(), 0);            // then revoked
        // The record is gone from the queue, so a later start does not report the same job again.
        QVERIFY(!test::await(queue.read()));
        const int requests = sim.requestCount();
        QTest::qWait(500);  // ten ticks of a runner, had one started
        QCOMPARE(sim.requestCount(), requests);
    }

    // Asked for https, answered with an http origin: storing it would send the
    // token in clear from the next start.
    void downgradedPairingAnswerIsRefused() {
        test::TestCertificate certificate({QStringLiteral("127.0.0.23")});
        QVERIFY(certificate.ok());
        // The certificate has to be accepted, so that the encrypted connection succeeds and the
        // origin in the answer is the only reason left to refuse.
        certificate.trustInProcess();
        test::HttpTestServer server;
        QVERIFY(server.start(kHost, 8443, certificate.certFile().toStdString(), certificate.keyFile().toStdString()));
        server.setHandler([](const httplib::Request&, httplib::Response& res) {
            res.status = 201;
            // A complete credential but for its origin, which says http where the operator typed
            // https.
            res.set_content(R"({"data":{"token":"t-clear","agent_id":9,"agent_name":"Caja","center_id":1,)"
                            R"("center_name":"Bar","origin":"http://127.0.0.23"}})",
                            "application/json");
        });
        Harness h;
        SessionController& session = h.start();
        QTRY_COMPARE(session.state().status, SessionStatus::unauthenticated);
        test::await(session.pair(QStringLiteral("Caja"), QStringLiteral("123456"), QStringLiteral("https://127.0.0.23")));
        QCOMPARE(session.state().status, SessionStatus::pairError);
        QVERIFY2(session.state().errorMessage->startsWith(
                     QStringLiteral("El TPV respondió con una dirección sin cifrar (http) aunque se indicó https")),
                 qPrintable(*session.state().errorMessage));
        QVERIFY(h.secure.values.isEmpty());
        // Only the pairing itself was sent. A configuration fetch would have carried the token to
        // the address in the answer.
        QCOMPARE(server.requests().size(), size_t(1));
    }

    void unpairRevokesOnTheServer() {
        tpvsim::TpvSim sim(test::simFixture("tok-h"));
        QVERIFY(sim.start(kHost));
        Harness h;
        h.storeToken(QStringLiteral("tok-h"));
        SessionController& session = h.start();
        QTRY_COMPARE(session.state().status, SessionStatus::ready);
        test::await(session.unpair());
        // The server has forgotten the agent too, so the old token is worthless even if someone
        // kept a copy.
        QCOMPARE(sim.agentCount(), 0);
        QCOMPARE(session.state().status, SessionStatus::unauthenticated);
        QVERIFY(h.warnings().isEmpty());
        QTRY_COMPARE(test::logLines(h.logs.path())
                         .filter(QStringLiteral("[INFO] SessionController: operador solicita desvincular el agente"))
                         .size(),
                     1);
    }

    // The finer signals fire when their part changed, not at every state:
    // a reload of the same configuration says nothing; a changed one says so
    // once, with its etag; the status only when it moves.
    void finerSignalsFollowTheirPart() {
        tpvsim::TpvSim sim(test::simFixture("tok-q"));
        QVERIFY(sim.start(kHost));
        Harness h;
        h.storeToken(QStringLiteral("tok-q"));
        SessionController& session = h.start();
        QTRY_COMPARE(session.state().status, SessionStatus::ready);
        // The spies are attached once the session is ready, so the signals of the start are not
        // counted.
        QSignalSpy config(&session, &SessionController::configChanged);
        QSignalSpy status(&session, &SessionController::statusChanged);
        test::await(session.reloadConfig());
        QCOMPARE(config.size(), 0);
        QCOMPARE(status.size(), 0);
        // Writes the same printers back: the content is equal, but the server gives the
        // configuration a new generation, and that alone counts as a change.
        const int generation = sim.changeConfig({{"printers", sim.config()["printers"]}});
        test::await(session.reloadConfig());
        QCOMPARE(config.size(), 1);
        // The signal carries the etag, made of "cfg-" and the generation, and configEtag() agrees
        // with it.
        QCOMPARE(config.first().first().toString(), QStringLiteral("cfg-%1").arg(generation));
        QCOMPARE(session.configEtag(), QStringLiteral("cfg-%1").arg(generation));
        QCOMPARE(status.size(), 0);
        sim.revokeToken("tok-q");
        test::await(session.reloadConfig());
        QCOMPARE(config.size(), 2);
        // Losing the configuration is a change as well, announced with an empty etag. This is also
        // the first time the status moves, hence its single signal.
        QCOMPARE(config.last().first().toString(), QString());
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first().first().value<SessionStatus>(), SessionStatus::unauthenticated);
    }
};

// No window is needed here, so the tests run on a core application without a display.
QTEST_GUILESS_MAIN(TestSessionController)
#include "tst_session_controller.moc"
