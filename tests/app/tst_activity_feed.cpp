#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/activity_feed.h"
#include "app/job_runner_factory.h"
#include "app/session_controller.h"
#include "core/services/app_logger.h"
#include "core/services/job_runner.h"
#include "core/storage/activity_log_store.h"
#include "core/storage/credential_store.h"
#include "core/storage/job_queue_store.h"
#include "core/utils/errors.h"
#include "core/utils/unhandled.h"
#include "support/await.h"
#include "support/in_memory_secure_store.h"
#include "support/sim_fixture.h"
#include "virtual_printer.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

const std::string kHost = "127.0.0.41";

HardwareJob job(const char* id, qint64 printerId) {
    HardwareJob j;
    j.id = QString::fromUtf8(id);
    j.printerId = printerId;
    j.copies = 2;
    j.action = JobAction::drawerOpen;
    return j;
}

QStringList idsOf(const QList<JobActivityEntry>& rows) {
    QStringList ids;
    for (const JobActivityEntry& row : rows) ids << row.jobId;
    return ids;
}

std::optional<QString> jobId(const char* id) { return QString::fromUtf8(id); }

// A feed over an activity file of its own, with a short printing hold, whose
// configuration names printer 1 "Caja".
struct Feed {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("activity_log.json"));
    ActivityLogStore store{path};
    QHash<qint64, QString> printers{{1, QStringLiteral("Caja")}};
    ActivityFeed feed{&store,
                      [this](qint64 id) -> std::optional<QString> {
                          if (!printers.contains(id)) return std::nullopt;
                          return printers.value(id);
                      },
                      400ms};

    const ActivityFeedState& state() const { return feed.state(); }
};

// A real session, with the real job runner, against the POS server double and
// a virtual printer: job events travel as they do in the agent.
struct Agent {
    QTemporaryDir home;
    AppLogger logger{home.filePath(QStringLiteral("logs"))};
    tpvsim::VirtualPrinter printer;
    std::unique_ptr<tpvsim::TpvSim> sim;
    test::InMemorySecureStore secure;
    CredentialStore credentials{secure, logger};
    JobQueueStore queue{home.filePath(QStringLiteral("queue"))};
    ActivityLogStore activity{home.filePath(QStringLiteral("activity_log.json"))};
    std::shared_ptr<JobCycleGate> gate = std::make_shared<JobCycleGate>();
    std::unique_ptr<SessionController> session;

    // Up and ready, with or without a job runner.
    [[nodiscard]] bool ready(bool withRunner) {
        if (!printer.start(kHost, 0)) return false;
        tpvsim::Json fixture = test::simFixture("tok-feed");
        fixture["config"]["printers"][0]["host"] = kHost;
        fixture["config"]["printers"][0]["port"] = printer.port();
        sim = std::make_unique<tpvsim::TpvSim>(fixture);
        if (!sim->start(kHost)) return false;
        const AgentCredential credential{QStringLiteral("tok-feed"), 7, QStringLiteral("Caja principal"), 1,
                                         QStringLiteral("Bar Test"), QStringLiteral("http://127.0.0.41")};
        secure.values.insert(CredentialStore::kKey, QString::fromUtf8(json::dump(credential.toJson())));
        SessionOptions options;
        options.apiTimeouts = ApiTimeouts{2000ms, 2000ms};
        options.activityLog = &activity;
        options.printingHold = 100ms;
        if (withRunner) {
            JobRunnerSettings settings;
            settings.tick = 50ms;
            settings.printerConnect = 500ms;
            settings.printerFlush = 500ms;
            options.runnerFactory = makeJobRunnerFactory(queue, logger, gate, settings);
        }
        session = std::make_unique<SessionController>(credentials, logger, options);
        session->start();
        return QTest::qWaitFor([this] { return session->state().status == SessionStatus::ready; });
    }
    ActivityFeed& feed() { return session->activityFeed(); }

    ~Agent() {
        if (session) session->dispose();
        // A cycle still in flight uses the stores above: let it end first.
        const QDeadlineTimer deadline(20000);
        while (gate->busy() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        }
    }
};

}  // namespace

class TestActivityFeed final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A result accepted soon after its printing mark: the row shows at once,
    // the mark stays for the hold, and each step is one notification.
    void printingIsHeldAfterAQuickResult() {
        Feed f;
        QSignalSpy changes(&f.feed, &ActivityFeed::stateChanged);
        QElapsedTimer clock;
        clock.start();
        f.feed.onActivityUpdate(JobActivityUpdate::printing(job("A", 1)));
        QTRY_COMPARE(f.state().printingJobId, jobId("A"));
        QVERIFY(f.state().rows.isEmpty());  // nothing is written for a printing mark
        QVERIFY(!QFile::exists(f.path));

        f.feed.onActivityUpdate(JobActivityUpdate::resultAccepted(job("A", 1), JobResultStatus::sent));
        QTRY_COMPARE(f.state().rows.size(), 1);
        QCOMPARE(f.state().printingJobId, jobId("A"));  // held
        QTRY_VERIFY(!f.state().printingJobId);
        QVERIFY(clock.elapsed() >= 350);
        QCOMPARE(changes.count(), 3);  // the mark, the row, the end of the mark

        const JobActivityEntry row = f.state().rows.first();
        QCOMPARE(row.jobId, QStringLiteral("A"));
        QCOMPARE(row.printerName, QStringLiteral("Caja"));
        QCOMPARE(row.action, JobAction::drawerOpen);
        QCOMPARE(row.copies, 2);
        QCOMPARE(row.status, JobResultStatus::sent);
        QVERIFY(qAbs(row.occurredAt.toQDateTime().msecsTo(QDateTime::currentDateTime())) < 5000);
    }

    // Events do not wait for each other: B starts printing while A's hold
    // runs, and A's hold ends without clearing B's mark.
    void newerJobKeepsItsMark() {
        Feed f;
        f.feed.onActivityUpdate(JobActivityUpdate::printing(job("A", 1)));
        QTRY_COMPARE(f.state().printingJobId, jobId("A"));
        f.feed.onActivityUpdate(JobActivityUpdate::resultAccepted(job("A", 1), JobResultStatus::uncertain));
        f.feed.onActivityUpdate(JobActivityUpdate::printing(job("B", 1)));
        QTRY_COMPARE(f.state().rows.size(), 1);
        QTest::qWait(600);
        QCOMPARE(f.state().printingJobId, jobId("B"));

        f.feed.onActivityUpdate(JobActivityUpdate::resultAccepted(job("B", 1), JobResultStatus::failed));
        QTRY_COMPARE(f.state().rows.size(), 2);
        QTRY_VERIFY(!f.state().printingJobId);
        QCOMPARE(f.state().rows.first().status, JobResultStatus::failed);
    }

    // A result with no printing mark before it (one recovered at start-up)
    // is a row like any other and leaves another job's mark alone.
    void recoveredResultLeavesTheMarkAlone() {
        Feed f;
        f.feed.onActivityUpdate(JobActivityUpdate::printing(job("B", 1)));
        f.feed.onActivityUpdate(JobActivityUpdate::resultAccepted(job("old", 1), JobResultStatus::uncertain));
        QTRY_COMPARE(f.state().rows.size(), 1);
        QCOMPARE(f.state().printingJobId, jobId("B"));
        QCOMPARE(f.state().rows.first().jobId, QStringLiteral("old"));
    }

    void rowNamesThePrinter_data() {
        QTest::addColumn<bool>("configured");  // a configuration is in use
        QTest::addColumn<qint64>("printerId");
        QTest::addColumn<QString>("name");
        QTest::newRow("printer of the configuration") << true << qint64(1) << "Caja";
        QTest::newRow("printer gone from the configuration") << true << qint64(7) << "Impresora #7";
        QTest::newRow("no configuration") << false << qint64(1) << "Impresora #1";
    }
    void rowNamesThePrinter() {
        QFETCH(bool, configured);
        QFETCH(qint64, printerId);
        QFETCH(QString, name);
        Feed f;
        if (!configured) f.printers.clear();
        f.feed.onActivityUpdate(JobActivityUpdate::resultAccepted(job("A", printerId), JobResultStatus::sent));
        QTRY_COMPARE(f.state().rows.size(), 1);
        QCOMPARE(f.state().rows.first().printerName, name);
        // Stored as shown.
        QCOMPARE(test::await(f.store.readAll()), f.state().rows);
    }

    // The rows are stored newest first; a later run shows none of them until
    // the activity screen loads them.
    void rowsAreStoredAndReadBackNewestFirst() {
        Feed f;
        f.feed.onActivityUpdate(JobActivityUpdate::resultAccepted(job("A", 1), JobResultStatus::sent));
        QTRY_COMPARE(f.state().rows.size(), 1);
        f.feed.onActivityUpdate(JobActivityUpdate::resultAccepted(job("A2", 1), JobResultStatus::uncertain));
        QTRY_COMPARE(f.state().rows.size(), 2);
        f.feed.onActivityUpdate(JobActivityUpdate::resultAccepted(job("B", 7), JobResultStatus::failed));
        QTRY_COMPARE(f.state().rows.size(), 3);
        const QStringList newestFirst{QStringLiteral("B"), QStringLiteral("A2"), QStringLiteral("A")};
        QCOMPARE(idsOf(f.state().rows), newestFirst);

        ActivityFeed later(&f.store, {}, 400ms);
        QVERIFY(later.state().rows.isEmpty());
        QSignalSpy changes(&later, &ActivityFeed::stateChanged);
        test::await(later.loadPersistedActivity());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(idsOf(later.state().rows), newestFirst);
        QCOMPARE(later.state().rows, f.state().rows);
    }

    // A result that cannot be stored is not shown either, and its failure
    // reaches the application's hook for unhandled errors.
    void resultThatCannotBeStoredIsNotShown() {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ActivityLogStore store(dir.filePath(QStringLiteral("not-a-folder/activity_log.json")));
        ActivityFeed feed(&store, {}, 400ms);
        QStringList reported;
        setUnhandledErrorHandler([&](std::exception_ptr error, const QString& context) {
            try {
                std::rethrow_exception(error);
            } catch (const IoError&) {
                reported << context;
            } catch (...) {
                reported << QStringLiteral("other failure in ") + context;
            }
        });
        const auto restore = qScopeGuard([] { setUnhandledErrorHandler({}); });
        QSignalSpy changes(&feed, &ActivityFeed::stateChanged);
        feed.onActivityUpdate(JobActivityUpdate::resultAccepted(job("A", 1), JobResultStatus::sent));
        QTRY_COMPARE(reported, QStringList{QStringLiteral("ActivityFeed.activity")});
        QVERIFY(feed.state().rows.isEmpty());
        QCOMPARE(changes.count(), 0);
    }

    // A job printed by the real runner reaches the feed, named after the
    // printer of the session's configuration, and never the session's own
    // state: the screens that only show the session are not redrawn.
    void jobEventsReachTheFeedNotTheSession() {
        Agent a;
        QVERIFY(a.ready(true));
        QSignalSpy sessionChanges(a.session.get(), &SessionController::stateChanged);
        QStringList marks;
        QObject::connect(&a.feed(), &ActivityFeed::stateChanged, [&] {
            if (a.feed().state().printingJobId) marks << *a.feed().state().printingJobId;
        });
        const QString id = QString::fromStdString(a.sim->enqueueJob(1, "hola\n"));

        QTRY_COMPARE(a.feed().state().rows.size(), 1);
        const JobActivityEntry row = a.feed().state().rows.first();
        QCOMPARE(row.jobId, id);
        QCOMPARE(row.printerName, QStringLiteral("Caja"));
        QCOMPARE(row.status, JobResultStatus::sent);
        QTRY_VERIFY(!a.feed().state().printingJobId);
        QVERIFY(marks.contains(id));
        QCOMPARE(a.printer.allBytes(), std::string("hola\n"));
        QCOMPARE(test::await(a.activity.readAll()), a.feed().state().rows);
        QCOMPARE(sessionChanges.count(), 0);
    }

    // Unpairing empties the feed; the server forgetting the agent only ends
    // the printing mark. Either way the activity file stays as it was.
    void endingTheSession_data() {
        QTest::addColumn<bool>("operatorUnpairs");  // else the server forgets the agent
        QTest::addColumn<int>("rowsKept");
        QTest::newRow("unpairing") << true << 0;
        QTest::newRow("agent forgotten by the server") << false << 1;
    }
    void endingTheSession() {
        QFETCH(bool, operatorUnpairs);
        QFETCH(int, rowsKept);
        Agent a;
        QVERIFY(a.ready(false));
        a.feed().onActivityUpdate(JobActivityUpdate::resultAccepted(job("A", 1), JobResultStatus::sent));
        a.feed().onActivityUpdate(JobActivityUpdate::printing(job("B", 1)));
        QTRY_COMPARE(a.feed().state().rows.size(), 1);
        QCOMPARE(a.feed().state().printingJobId, jobId("B"));

        if (operatorUnpairs) {
            test::await(a.session->unpair());
        } else {
            a.sim->revokeToken("tok-feed");
            test::await(a.session->reloadConfig());
            QVERIFY(a.session->state().agentForgotten);
        }
        QCOMPARE(a.session->state().status, SessionStatus::unauthenticated);
        QCOMPARE(a.feed().state().rows.size(), rowsKept);
        QVERIFY(!a.feed().state().printingJobId);
        QCOMPARE(idsOf(test::await(a.activity.readAll())), QStringList{QStringLiteral("A")});
    }
};

QTEST_GUILESS_MAIN(TestActivityFeed)
#include "tst_activity_feed.moc"
