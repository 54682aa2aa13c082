#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QSet>
#include <QTest>

#include <random>

#include "core/storage/credential_store.h"
#include "support/file_secure_store.h"
#include "support/noise.h"
#include "support/await.h"
#include "support/sim_fixture.h"
#include "virtual_printer.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

const std::string kHost = "127.0.0.28";

size_t occurrences(const std::string& haystack, const std::string& needle) {
    size_t count = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

std::string text(const tpvsim::Json& value) { return value.is_string() ? value.get<std::string>() : "null"; }

// The real engine in a child process, against the POS server double and a
// virtual printer on loopback, over one home directory that survives kills.
struct World {
    QTemporaryDir home;
    tpvsim::VirtualPrinter printer;
    std::unique_ptr<tpvsim::TpvSim> sim;
    std::unique_ptr<QProcess> engine;

    bool up() {
        if (!printer.start(kHost, 0)) return false;
        tpvsim::Json fixture = test::simFixture("crash-token");
        fixture["config"]["printers"][0]["host"] = kHost;
        fixture["config"]["printers"][0]["port"] = printer.port();
        sim = std::make_unique<tpvsim::TpvSim>(fixture);
        if (!sim->start(kHost)) return false;
        test::FileSecureStore secure(home.filePath(QStringLiteral("secure.json")));
        const AgentCredential credential{QStringLiteral("crash-token"), 7, QStringLiteral("Caja"), 1,
                                         QStringLiteral("Bar Test"), QStringLiteral("http://127.0.0.28")};
        test::await(secure.write(CredentialStore::kKey, QString::fromUtf8(json::dump(credential.toJson()))));
        return true;
    }

    // `killAt`: the durable step of its first job where the engine kills itself.
    void start(const std::optional<QString>& killAt = std::nullopt) {
        engine = std::make_unique<QProcess>();
        engine->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QStringLiteral("--home"), home.path(), QStringLiteral("--tick-ms"), QStringLiteral("60")};
        if (killAt) args << QStringLiteral("--kill-at") << *killAt;
        engine->start(QStringLiteral(VIREO_ENGINE), args);
        engine->waitForStarted();
    }
    bool died(int ms = 20000) {
        return engine->state() == QProcess::NotRunning || engine->waitForFinished(ms);
    }
    void kill() {
        engine->kill();  // SIGKILL
        engine->waitForFinished();
    }
    ~World() {
        if (engine && engine->state() != QProcess::NotRunning) kill();
    }

    QString queueFile() const { return home.filePath(QStringLiteral("queue/pending_job.json")); }
    tpvsim::Json resultsFor(const std::string& id) const {
        tpvsim::Json list = tpvsim::Json::array();
        for (const auto& r : sim->results()) {
            if (r["job_id"] == id) list.push_back(r);
        }
        return list;
    }
};

}  // namespace

Q_DECLARE_METATYPE(std::optional<QString>)

class TestCrashSafety final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedAtEachStage_data() {
        // The engine's step where the first run kills itself; none: the
        // printer stalls and the test kills the engine in the middle of the write.
        QTest::addColumn<std::optional<QString>>("killAt");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("resultRefused");  // the server answers every result with 503 until the restart
        // What the server ends with for the job: its status, and the message
        // of a report made up at recovery; none: the stored report, sent again.
        QTest::addColumn<QString>("status");
        QTest::addColumn<std::optional<QString>>("recoveryMessage");
        QTest::addColumn<int>("printed");  // times the printer got the job's bytes
        const auto step = [](const char* name) { return std::optional<QString>(QString::fromUtf8(name)); };
        const std::optional<QString> midWrite;
        const QByteArray job("JOB-UNO\n");
        // More than the stalled printer's buffers hold.
        const QByteArray large = QByteArray::fromStdString(test::noise(3 << 20, 11));
        const std::optional<QString> notPrinted(
            QStringLiteral("El agente se reinició antes de confirmar el inicio; no se imprimió."));
        const std::optional<QString> unknownOutcome(
            QStringLiteral("El agente se reinició tras confirmar el inicio, sin conocer el resultado físico."));
        const std::optional<QString> storedReport;
        // Bytes only go out once "started" is on disk: certainly not printed.
        QTest::newRow("reserved on disk") << step("reserved") << job << false << "failed" << notPrinted << 0;
        QTest::newRow("started on disk") << step("started") << job << false << "uncertain" << unknownOutcome << 0;
        QTest::newRow("in the middle of the write") << midWrite << large << false << "uncertain" << unknownOutcome
                                                    << 0;
        QTest::newRow("written, not reported") << step("written") << job << false << "uncertain" << unknownOutcome
                                               << 1;
        QTest::newRow("result being retried") << step("retry-saved") << job << true << "sent" << storedReport << 1;
    }
    void killedAtEachStage() {
        QFETCH(std::optional<QString>, killAt);
        QFETCH(QByteArray, payload);
        QFETCH(bool, resultRefused);
        QFETCH(QString, status);
        QFETCH(std::optional<QString>, recoveryMessage);
        QFETCH(int, printed);
        World w;
        QVERIFY(w.up());
        w.sim->enqueueJob(1, payload.toStdString());
        if (resultRefused) {
            tpvsim::Fault fault;
            fault.status = 503;
            fault.retryable = true;
            w.sim->setFault("result", fault);
        }
        const bool midWrite = !killAt;
        if (midWrite) w.printer.setMode(tpvsim::VirtualPrinter::Mode::stall);

        w.start(killAt);
        if (midWrite) {
            // Connected and part of the bytes out: the printer is holding them up.
            QTRY_COMPARE_WITH_TIMEOUT(w.printer.connections().size(), size_t(1), 20000);
            w.kill();
            w.printer.setMode(tpvsim::VirtualPrinter::Mode::normal);
        } else {
            QVERIFY2(w.died(), "the engine did not stop at its checkpoint");
        }
        QVERIFY(QFile::exists(w.queueFile()));
        w.sim->clearFaults();
        const tpvsim::Json before = w.resultsFor("job-1");

        w.start();
        {
            QTRY_VERIFY_WITH_TIMEOUT(w.resultsFor("job-1").size() > before.size() &&
                                         w.resultsFor("job-1").back()["accepted"] == true,
                                     20000);
            const tpvsim::Json last = w.resultsFor("job-1").back();
            QCOMPARE(QString::fromStdString(text(last["body"]["status"])), status);
            if (recoveryMessage) {
                QVERIFY(text(last["body"]["event_id"]).rfind("recover-", 0) == 0);
                QCOMPARE(QString::fromStdString(text(last["body"]["error_message"])), *recoveryMessage);
            } else {
                QVERIFY(!before.empty());
                QVERIFY(last["body"]["event_id"] == before.front()["body"]["event_id"]);
            }
            QTRY_VERIFY(!QFile::exists(w.queueFile()));
        }
        QTest::qWait(300);
        const std::string paper = w.printer.allBytes();
        if (midWrite) {
            QVERIFY(w.printer.connections().size() == 1);  // never written again
            QVERIFY(paper.size() < size_t(payload.size()));
        } else {
            QCOMPARE(occurrences(paper, payload.toStdString()), size_t(printed));
        }
    }

    // Many jobs, kills at random moments, a restart after each. Prints the
    // figures; double prints and started-but-never-reported jobs must be 0.
    // VIREO_CRASH_JOBS sets the number of jobs (20 by default).
    void randomisedKills() {
        World w;
        QVERIFY(w.up());
        w.sim->setClaimTtl(1500ms);  // jobs dropped before their start come back soon
        const int jobs = qEnvironmentVariableIntValue("VIREO_CRASH_JOBS") > 0
                             ? qEnvironmentVariableIntValue("VIREO_CRASH_JOBS")
                             : 20;
        for (int i = 1; i <= jobs; ++i) w.sim->enqueueJob(1, "JOB-" + std::to_string(i) + "-FIN\n");
        // Settled: every job has a result, or was started on the server by a
        // kill that came between the server's answer and the agent's record
        // (nothing can have been printed for those; the server keeps them).
        auto open = [&] {
            int count = 0;
            for (const auto& job : w.sim->jobs()) count += job["state"] == "queued" || job["state"] == "claimed";
            return count;
        };

        std::mt19937 random(QRandomGenerator::global()->generate());
        int kills = 0;
        QElapsedTimer clock;
        clock.start();
        while (open() > 0 && clock.elapsed() < 120000) {
            w.start();
            QTest::qWait(std::uniform_int_distribution<int>(30, 350)(random));
            if (w.engine->state() != QProcess::NotRunning) {
                w.kill();
                ++kills;
            }
        }
        // A last run without kills settles whatever the last kill left.
        w.start();
        QTRY_VERIFY_WITH_TIMEOUT(open() == 0 && !QFile::exists(w.queueFile()), 60000);
        QTest::qWait(300);
        w.kill();

        QFile list(w.home.filePath(QStringLiteral("started.txt")));
        QVERIFY(list.open(QIODevice::ReadOnly));
        QSet<QString> recorded;
        for (const QByteArray& line : list.readAll().split('\n')) {
            if (!line.isEmpty()) recorded.insert(QString::fromUtf8(line));
        }
        const std::string paper = w.printer.allBytes();
        int doublePrints = 0, printedOnce = 0, neverReported = 0, startWindow = 0, finished = 0;
        for (int i = 1; i <= jobs; ++i) {
            const size_t n = occurrences(paper, "JOB-" + std::to_string(i) + "-FIN\n");
            doublePrints += n > 1 ? 1 : 0;
            printedOnce += n == 1 ? 1 : 0;
        }
        for (const auto& job : w.sim->jobs()) {
            const bool started = job["state"] == "started";
            finished += job["state"] == "finished" ? 1 : 0;
            if (started && recorded.contains(QString::fromStdString(job["id"]))) ++neverReported;
            if (started && !recorded.contains(QString::fromStdString(job["id"]))) ++startWindow;
        }
        qInfo("randomised run: %d jobs, %d kills, %d reported, %d printed once, %d double prints, %d started but "
              "never reported, %d left started by a kill before the start was recorded, %.1f s",
              jobs, kills, finished, printedOnce, doublePrints, neverReported, startWindow, clock.elapsed() / 1000.0);
        QCOMPARE(doublePrints, 0);
        QCOMPARE(neverReported, 0);
        QVERIFY(kills > 0);
        // Nothing left started on the server was ever printed.
        for (const auto& job : w.sim->jobs()) {
            if (job["state"] != "started") continue;
            const std::string id = job["id"];
            QCOMPARE(occurrences(paper, "JOB-" + id.substr(4) + "-FIN\n"), size_t(0));
        }
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crash_safety.moc"
