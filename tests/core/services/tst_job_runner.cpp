/*
 * Runs a JobRunner end to end against a server double and a virtual printer on one loopback
 * address, then checks what the server was told, which bytes reached the printer, which record
 * stayed on disk and what was logged. A Bench holds that world: timeouts, tick and options are set
 * on it first, up() brings up the two peers and loads the configuration, then run() starts the
 * runner. Tests that need a checkpoint call makeRunner(), set it, and start the runner themselves.
 * Work goes on asynchronously, so expectations are mostly polled with QTRY macros, and a short
 * wait follows where something must not happen.
 */
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QTest>

#include <stdexcept>

#include "core/network/hardware_repository.h"
#include "core/network/job_notifier.h"
#include "core/services/app_logger.h"
#include "core/services/job_runner.h"
#include "core/storage/job_queue_store.h"
#include "core/utils/unhandled.h"
#include "support/await.h"
#include "support/noise.h"
#include "support/sim_fixture.h"
#include "virtual_printer.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

// Both doubles listen on this address and the client connects to it, so it must stay the same as
// the host in kOrigin. The origin names no port, which for http means 80.
const std::string kHost = "127.0.0.27";
const QString kOrigin = QStringLiteral("http://127.0.0.27");
// Long enough not to matter in most tests. Those that provoke a time-out replace them with a limit
// of 300 ms, below the 600 ms by which their fault delays the answer.
const ApiTimeouts kUsualTimeouts{2000ms, 10000ms};

// A runner wired to the POS server double and a virtual printer on loopback,
// with a fast tick and short printer allowances.
struct Bench {
    // Declared first because logger and store build their paths from it, and members are
    // initialised in declaration order. It is also destroyed last, so the directory outlives
    // everything that writes there.
    QTemporaryDir dir;
    AppLogger logger{dir.filePath(QStringLiteral("logs"))};
    tpvsim::VirtualPrinter printer;
    std::unique_ptr<tpvsim::TpvSim> sim;
    std::shared_ptr<HardwareRepository> repository;
    JobQueueStore store{dir.filePath(QStringLiteral("queue"))};
    // Empty until up() has loaded it. The callbacks given to the runner dereference it unchecked,
    // so up() must have succeeded before a runner is started.
    std::optional<HardwareConfig> config;
    QList<qint64> generationChanges;
    QList<JobActivityUpdate> events;
    std::shared_ptr<JobRunner> runner;
    // Read once, when up() creates the client; a later change has no effect. In the same way tick
    // and options are read in makeRunner().
    ApiTimeouts timeouts = kUsualTimeouts;
    std::chrono::milliseconds tick = 50ms;
    JobRunnerOptions options;
    // Shared with the runner, so that the bench can still see whether a cycle is in flight after
    // the runner has been disposed.
    std::shared_ptr<JobCycleGate> gate = std::make_shared<JobCycleGate>();

    // Returns false when either double cannot start. The printer has to come first: it is started
    // with port 0, and the port it ends up with goes into the fixture from which the sim, and
    // through it the agent's configuration, is made.
    bool up() {
        if (!printer.start(kHost, 0)) return false;
        tpvsim::Json fixture = test::simFixture();
        fixture["config"]["printers"][0]["host"] = kHost;
        fixture["config"]["printers"][0]["port"] = printer.port();
        sim = std::make_unique<tpvsim::TpvSim>(fixture);
        if (!sim->start(kHost)) return false;
        repository = std::make_shared<HardwareRepository>(
            ApiClient::create(kOrigin, QStringLiteral("agent-token-1"), &logger, timeouts));
        // Fetched over HTTP from the sim rather than built by hand, so the runner works with the
        // generation and endpoints the server really serves.
        config = test::await(repository->getConfig());
        return true;
    }

    // Builds a runner without starting it, which leaves room to set a checkpoint or to call
    // recovery alone. Its callbacks capture this bench, so the bench must outlive any cycle that
    // may still call them.
    std::shared_ptr<JobRunner> makeRunner() {
        JobRunnerContext context;
        // Looked up again on each call, not captured as a value: a test can play a configuration
        // reload by writing config->generation while the runner is working.
        context.currentGeneration = [this]() -> std::optional<qint64> { return config->generation; };
        // Printer 99 is announced although the configuration has no endpoint for it. That lets a
        // job for it be handed out and then fail as not linked.
        context.printerIds = [this] { return QList<qint64>{1, 99}; };
        context.endpointFor = [this](qint64 id) { return config->endpointFor(id); };
        context.onGenerationChanged = [this](qint64 generation) { generationChanges << generation; };
        auto made = JobRunner::create(repository, store, std::make_unique<PollingJobNotifier>(tick),
                                      ThermalPrinterClient(500ms, 500ms), context, logger, gate, options);
        // Connected before the caller can start the runner, so the first activity is not missed.
        // With the runner as context object, the connection ends when the runner is destroyed.
        QObject::connect(made.get(), &JobRunner::activity, made.get(),
                         [this](const JobActivityUpdate& update) { events << update; });
        return made;
    }

    void run() {
        runner = makeRunner();
        runner->start();
    }

    ~Bench() {
        if (runner) runner->dispose();
        // A cycle still in flight uses the store and the context above: let
        // it end before they go.
        const QDeadlineTimer deadline(20000);
        // The cycle's network replies and timers arrive through this thread's event loop, so
        // events have to be processed here for it to finish. The deadline turns a cycle that hangs
        // into a delay of 20 s instead of an endless test.
        while (gate->busy() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        }
    }

    // "job:printing", or "job:" and the accepted result's name.
    QStringList phases() const {
        // Rebuilt from the recorded signals on each call, in the order they were emitted. An
        // update that is not in the printing phase is shown by its result, so a sent job-1 gives
        // "job-1:printing" and then "job-1:sent".
        QStringList list;
        for (const JobActivityUpdate& e : events) {
            const QString phase =
                e.phase == JobPhase::printing ? QStringLiteral("printing") : jobResultStatusName(e.result);
            list << e.job.id + QLatin1Char(':') + phase;
        }
        return list;
    }
    QStringList lines(const QString& level) const {
        // The brackets belong to the filter: they match the level field of a log line, where the
        // bare word could also turn up inside a message.
        return test::logLines(dir.filePath(QStringLiteral("logs"))).filter(QLatin1Char('[') + level + QLatin1Char(']'));
    }
    // Reads through the store, from disk, so it shows what a runner started now would find,
    // whatever the current runner holds in memory.
    std::optional<PendingJobRecord> record() { return test::await(store.read()); }
    // When each poll that handed out a job arrived, and each result, in ms
    // of the server's steady clock.
    QList<double> arrivals(const std::string& endpoint) const {
        QList<double> list;
        for (const auto& event : sim->timeline()) {
            // Divided as a double so that short distances survive: 1500 µs becomes 1.5 ms, and two
            // polls within the same millisecond still differ.
            if (event["endpoint"] == endpoint) list << event["arrived_us"].get<double>() / 1000.0;
        }
        return list;
    }
    QStringList jobStates() const {
        QStringList list;
        // Kept in the order the sim lists its jobs; one test compares the states by position with
        // the order of queuing.
        for (const auto& job : sim->jobs()) list << QString::fromStdString(job["state"].get<std::string>());
        return list;
    }
    // Claims a job on the server as an earlier run would have.
    HardwareJob claim(const std::string& bytes) {
        // Goes straight to the repository, past the runner, so the server holds the job as claimed
        // while nothing has been stored on disk. Call it before queuing other jobs: the tests rely
        // on the claimed one being job-1.
        sim->enqueueJob(1, bytes);
        auto answer = test::await(repository->poll(config->generation, {1}));
        // A failure of the test, not a crash, if the server offered nothing.
        if (!answer.job) throw std::runtime_error("the server offered no job to claim");
        return *answer.job;
    }
};

QStringList strings(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items) list << QString::fromUtf8(item);
    return list;
}

// Lets one table column stand for both a text and a missing value: JSON null comes out as "null".
// So does anything else that is not a string, a number for example.
std::string text(const tpvsim::Json& value) { return value.is_string() ? value.get<std::string>() : "null"; }

// What the runner meets on its way through one job.
struct Situation {
    // The defaults describe a job that prints normally, and a row names only what differs. C++
    // requires designated initialisers in declaration order, so moving a member here can stop the
    // rows from compiling.
    ApiTimeouts timeouts = kUsualTimeouts;
    std::optional<tpvsim::Fault> startFault = std::nullopt;
    tpvsim::VirtualPrinter::Mode printerMode = tpvsim::VirtualPrinter::Mode::normal;
    qint64 printerId = 1;  // 99 is not in the configuration
    std::string payload = "hola\n";
};

// Combined with limits of 300 ms, the 600 ms delay makes the client give up while the server still
// handles the call. It applies once, so later calls are answered at normal speed.
tpvsim::Fault startAnsweredLate() {
    tpvsim::Fault fault;
    fault.kind = tpvsim::Fault::Kind::delay;
    fault.delayMs = 600;
    fault.times = 1;
    return fault;
}

// Numbered from 1, so tickets(2) gives "MESA-1\n" and "MESA-2\n". As no two are alike, the printed
// bytes also prove the order and show a ticket printed twice or left out.
std::vector<std::string> tickets(int count) {
    std::vector<std::string> list;
    for (int i = 1; i <= count; ++i) list.push_back("MESA-" + std::to_string(i) + "\n");
    return list;
}

// The other way to lose the answer to a start: the connection breaks at once instead of running
// into a time-out. To the agent both mean that it cannot know whether the start was recorded.
tpvsim::Fault startAnswerCutOff() {
    tpvsim::Fault fault;
    fault.kind = tpvsim::Fault::Kind::drop;
    fault.times = 1;
    return fault;
}

// Done to the runner's world once the first job of a burst has been written.
using Intervention = std::function<void(Bench&)>;

// A clear refusal by the server, in contrast to the two lost answers: the agent then knows that it
// no longer holds the job.
tpvsim::Fault claimRefused() {
    tpvsim::Fault fault;
    fault.status = 409;
    fault.code = "CLAIM_INVALID";
    fault.message = "La reserva del trabajo no es válida.";
    fault.retryable = false;
    return fault;
}

}  // namespace

// QTest stores table values in QVariant, so each of these types must be known to the meta-type
// system before addColumn and QFETCH can use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Situation)
Q_DECLARE_METATYPE(Intervention)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(vireo::PendingJobStage)

class TestJobRunner final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The plain successful path. The job asks for 2 copies, and both go out over a single
    // connection: the printer sees one connection with the payload twice, not two connections.
    void printsCopiesAndReportsSent() {
        Bench b;
        QVERIFY(b.up());
        b.sim->enqueueJob(1, "\x1b@Ticket 1\n", 2);
        b.run();
        QTRY_COMPARE(b.phases(), (QStringList{QStringLiteral("job-1:printing"), QStringLiteral("job-1:sent")}));
        QCOMPARE(b.printer.connections(), std::vector<std::string>{"\x1b@Ticket 1\n\x1b@Ticket 1\n"});
        const auto results = b.sim->results();
        QCOMPARE(results.size(), size_t(1));
        QVERIFY(results[0]["body"]["status"] == "sent");
        // rfind with position 0 tests for a prefix. Results of a normal cycle have ids starting
        // with "evt-"; those made up for a job found in a leftover record start with "recover-",
        // and other tests tell the two apart by this.
        QVERIFY(text(results[0]["body"]["event_id"]).rfind("evt-", 0) == 0);
        QVERIFY(results[0]["body"]["error_code"].is_null());
        QVERIFY(!b.record());
        QTRY_COMPARE(b.lines(QStringLiteral("INFO")).size(), 2);
        QVERIFY(b.lines(QStringLiteral("INFO"))[0].endsWith(
            QStringLiteral("JobRunner: job job-1 iniciado en impresora 1 (127.0.0.27:%1)").arg(b.printer.port())));
        QVERIFY(b.lines(QStringLiteral("INFO"))[1].endsWith(QStringLiteral("JobRunner: job job-1 resultado físico: sent")));
    }

    void outcomes_data() {
        // A row sets the situation, and the remaining columns state what must follow. Where no
        // status is expected, errorCode is looked for in the warning in the log instead of in a
        // report.
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<std::optional<QString>>("status");  // reported; none: nothing reported
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<QStringList>("phases");
        QTest::addColumn<int>("starts");
        using Mode = tpvsim::VirtualPrinter::Mode;
        const auto reported = [](const char* status) { return std::optional<QString>(QString::fromUtf8(status)); };
        const std::optional<QString> nothingReported;
        // A refused connection carried no bytes, so "failed" is certain. The stalled printer of
        // the next row may have taken part of its 3 << 20 = 3,145,728 bytes before the client gave
        // up, so there only "uncertain" is true.
        QTest::newRow("printer refuses") << Situation{.printerMode = Mode::refuse} << reported("failed")
                                         << "PRINTER_NOT_REACHABLE" << strings({"job-1:printing", "job-1:failed"}) << 1;
        // More than a stalled printer's buffers hold.
        QTest::newRow("printer never reads") << Situation{.printerMode = Mode::stall, .payload = test::noise(3 << 20)}
                                             << reported("uncertain") << "PRINT_TIMEOUT"
                                             << strings({"job-1:printing", "job-1:uncertain"}) << 1;
        // Found out before the server is told of a start, hence 0 starts. The failure is reported,
        // yet no activity is emitted because printing did not begin.
        QTest::newRow("printer not linked") << Situation{.printerId = 99} << reported("failed") << "PRINTER_NOT_LINKED"
                                            << QStringList{} << 0;
        // With the claim refused, the job is no longer the agent's to report on: it is dropped
        // with a warning, and neither a result nor an activity follows.
        QTest::newRow("start refused") << Situation{.startFault = claimRefused()} << nothingReported << "CLAIM_INVALID"
                                       << QStringList{} << 1;
        // The server records the start after the agent gave up on it: told
        // "failed" (nothing printed), never left started without a result.
        QTest::newRow("start times out")
            << Situation{.timeouts = ApiTimeouts{300ms, 300ms}, .startFault = startAnsweredLate()} << reported("failed")
            << "null" << strings({"job-1:failed"}) << 1;
        // The start is not repeated after a lost answer, so the server sees exactly one. Nothing
        // has been sent to the printer by then, which makes "failed" the true outcome.
        QTest::newRow("start's answer cut off") << Situation{.startFault = startAnswerCutOff()} << reported("failed")
                                                << "null" << strings({"job-1:failed"}) << 1;
    }
    void outcomes() {
        QFETCH(Situation, situation);
        QFETCH(std::optional<QString>, status);
        QFETCH(QString, errorCode);
        QFETCH(QStringList, phases);
        QFETCH(int, starts);
        Bench b;
        b.timeouts = situation.timeouts;
        QVERIFY(b.up());
        // Faults, printer mode and job are all in place before run(), because the first tick may
        // take the job at once.
        if (situation.startFault) b.sim->setFault("start", *situation.startFault);
        b.printer.setMode(situation.printerMode);
        b.sim->enqueueJob(situation.printerId, situation.payload);
        b.run();
        if (!status) {
            QTRY_COMPARE(b.sim->starts().size(), size_t(starts));
            QTRY_VERIFY2(b.lines(QStringLiteral("WARN")).size() == 1,
                         qPrintable(test::logLines(b.dir.filePath(QStringLiteral("logs"))).join(QLatin1Char('\n'))));
            QVERIFY2(b.lines(QStringLiteral("WARN"))[0].endsWith(
                         QStringLiteral("JobRunner: start rechazado (%1) para job job-1, se descarta localmente.").arg(errorCode)),
                     qPrintable(b.lines(QStringLiteral("WARN"))[0]));
            QVERIFY(b.printer.connections().empty());
            // About four ticks of 50 ms, time enough for a result sent by mistake to show up
            // before the list is checked for being empty.
            QTest::qWait(200);
            QVERIFY(b.sim->results().empty());
        } else {
            // The stalled printer has to use up its allowances first, and a loaded machine adds to
            // that, so this wait gets more than the 5 s QTRY gives by default.
            QTRY_COMPARE_WITH_TIMEOUT(b.sim->results().size(), size_t(1), 20000);
            const auto body = b.sim->results()[0]["body"];
            QCOMPARE(QString::fromStdString(text(body["status"])), *status);
            QCOMPARE(QString::fromStdString(text(body["error_code"])), errorCode);
            QVERIFY(!text(body["error_message"]).empty());
            QTRY_COMPARE(b.sim->starts().size(), size_t(starts));
            // Waits for the number only. After the further 100 ms the whole list is compared, so a
            // surplus activity that arrives late fails the test as well.
            QTRY_COMPARE(b.phases().size(), phases.size());
            QTest::qWait(100);
        }
        QCOMPARE(b.phases(), phases);
        // Holds for every row: whatever the outcome, no record may stay behind, or the next cycle
        // would take the job up again. The server, for its part, must not be left with a job in
        // "started".
        QVERIFY(!b.record());
        QVERIFY2(!b.jobStates().contains(QStringLiteral("started")), qPrintable(b.jobStates().join(QLatin1Char(' '))));
    }

    void resultIsRepeatedWithTheSameEventIdUntilAccepted() {
        Bench b;
        QVERIFY(b.up());
        tpvsim::Fault fault;
        fault.status = 503;
        fault.retryable = true;
        // Three refusals, then the fourth attempt gets through. They produce warnings but no
        // activity, so the two jobs still give four phases in all.
        fault.times = 3;
        b.sim->setFault("result", fault);
        b.sim->enqueueJob(1, "uno\n");
        b.sim->enqueueJob(1, "dos\n");
        b.run();
        QTRY_COMPARE(b.phases().size(), 4);
        QCOMPARE(b.phases(), strings({"job-1:printing", "job-1:sent", "job-2:printing", "job-2:sent"}));
        const auto results = b.sim->results();
        QCOMPARE(results.size(), size_t(5));  // 3 refused + accepted for job-1, then job-2
        for (size_t i = 0; i < 4; ++i) {
            QVERIFY(results[i]["job_id"] == "job-1");
            // The id is made once per outcome and kept through the retries. It is how the server
            // can recognise a repeat; a new id for each attempt could make one print count several
            // times.
            QVERIFY(results[i]["body"]["event_id"] == results[0]["body"]["event_id"]);
        }
        QVERIFY(results[3]["accepted"] == true);
        QCOMPARE(b.lines(QStringLiteral("WARN")).filter(QStringLiteral(
                     "JobRunner: no se pudo confirmar el resultado a Laravel, se reintentará: ApiException(SIM_FAULT)")).size(),
                 3);
        // While the result was pending no new job was taken: job-2 printed after.
        QCOMPARE(b.printer.connections(), (std::vector<std::string>{"uno\n", "dos\n"}));
    }

    void resultLostOnTheWayIsRetried_data() {
        QTest::addColumn<int>("kind");
        // Passed as int because Fault::Kind is not registered as a meta-type; the test casts it
        // back.
        QTest::newRow("dropped connection") << int(tpvsim::Fault::Kind::drop);
        QTest::newRow("time-out") << int(tpvsim::Fault::Kind::delay);
    }
    void resultLostOnTheWayIsRetried() {
        QFETCH(int, kind);
        Bench b;
        // The 300 ms limit is the one that matters for the report: the answer comes after 600 ms,
        // so the client gives up on an attempt the server may already have taken.
        b.timeouts = ApiTimeouts{1000ms, 300ms};
        QVERIFY(b.up());
        tpvsim::Fault fault;
        fault.kind = static_cast<tpvsim::Fault::Kind>(kind);
        fault.delayMs = 600;
        fault.times = 1;
        b.sim->setFault("result", fault);
        b.sim->enqueueJob(1, "uno\n");
        b.run();
        QTRY_COMPARE(b.phases(), strings({"job-1:printing", "job-1:sent"}));
        QTRY_COMPARE(b.lines(QStringLiteral("WARN")).size(), 1);
        // The code is "null" because no answer arrived from which one could be read. The runner
        // treats that as a passing failure and tries again.
        QVERIFY(b.lines(QStringLiteral("WARN"))[0].contains(QStringLiteral("se reintentará: ApiException(null): No se pudo contactar con el TPV")));
        // Every attempt carried the same event id; the server counted one.
        const auto results = b.sim->results();
        // A lost answer does not tell whether the report got in, so the server may list more than
        // one attempt. What has to hold is that exactly one of them counted.
        int counted = 0;
        for (const auto& r : results) {
            QVERIFY(r["body"]["event_id"] == results[0]["body"]["event_id"]);
            counted += r["counted"] == true ? 1 : 0;
        }
        QCOMPARE(counted, 1);
        // Only the report is repeated. Sending the ticket again would put a second copy on paper.
        QCOMPARE(b.printer.connections().size(), size_t(1));
    }

    void permanentRefusalIsAbandoned_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("retryable");
        // These three codes end the attempts whatever the server's retryable flag says. For other
        // codes the flag decides, as the last row shows with false.
        QTest::newRow("expired, even if retryable") << "JOB_EXPIRED" << true;
        QTest::newRow("claim invalid, even if retryable") << "CLAIM_INVALID" << true;
        QTest::newRow("not linked, even if retryable") << "PRINTER_NOT_LINKED" << true;
        QTest::newRow("any code not retryable") << "VALIDATION_ERROR" << false;
    }
    void permanentRefusalIsAbandoned() {
        QFETCH(QString, code);
        QFETCH(bool, retryable);
        Bench b;
        QVERIFY(b.up());
        tpvsim::Fault fault;
        fault.status = 409;
        fault.code = code.toStdString();
        fault.retryable = retryable;
        b.sim->setFault("result", fault);
        b.sim->enqueueJob(1, "uno\n");
        b.run();
        QTRY_COMPARE(b.lines(QStringLiteral("ERROR")).size(), 1);
        QVERIFY2(b.lines(QStringLiteral("ERROR"))[0].contains(
                     QStringLiteral("JobRunner: Laravel rechazó el resultado de forma permanente (%1); se abandona "
                                    "localmente. El trabajo job-1 queda huérfano y necesita resolución manual desde el "
                                    "TPV.: ApiException(%1)")
                         .arg(code)),
                 qPrintable(b.lines(QStringLiteral("ERROR"))[0]));
        // About four ticks in which a retry would show. A single result afterwards proves that the
        // refusal was taken as final.
        QTest::qWait(200);
        QCOMPARE(b.sim->results().size(), size_t(1));
        // An abandoned result emits no closing activity, so listeners are left with "printing";
        // the error in the log is what says that the job needs attention.
        QCOMPARE(b.phases(), strings({"job-1:printing"}));
        // The record has to go although the server did not accept the result. If it stayed, it
        // would be retried and would keep new jobs from being taken.
        QVERIFY(!b.record());
    }

    void otherGenerationReloadsAndLeavesTheJob() {
        Bench b;
        QVERIFY(b.up());
        // The bench keeps the generation it loaded in up(), so from here the runner polls with an
        // outdated one and the server's answers carry another.
        b.sim->changeConfig(tpvsim::Json::object());  // generation 4 on the server
        b.sim->setClaimTtl(200ms);                    // an ignored claim runs out and the job is offered again
        b.sim->enqueueJob(1, "uno\n");
        b.run();
        QTRY_VERIFY(b.generationChanges.size() >= 2);  // every tick until the reload lands
        // The callback receives the server's generation, not the one the runner polled with.
        QCOMPARE(b.generationChanges.first(), 4);
        QVERIFY(b.sim->starts().empty());
        // The runner asks for the generation again through its callback, so this assignment is
        // enough. The next offer matches and the job prints, giving its two phases.
        b.config->generation = 4;  // the reload landed
        QTRY_COMPARE(b.phases().size(), 2);
    }

    void oldAgentVersionDoesNothing() {
        Bench b;
        QVERIFY(b.up());
        b.sim->setAgentVersionOk(false);
        b.sim->enqueueJob(1, "uno\n");
        b.run();
        // Six ticks of 50 ms go by without a start. The error log must stay empty too: an outdated
        // agent is a state the runner waits in, not a failed poll.
        QTest::qWait(300);
        QVERIFY(b.sim->starts().empty());
        QVERIFY(b.lines(QStringLiteral("ERROR")).isEmpty());
    }

    void pollFailuresAreLoggedAndTheRunnerGoesOn() {
        Bench b;
        QVERIFY(b.up());
        tpvsim::Fault fault;
        fault.kind = tpvsim::Fault::Kind::drop;
        // Two polls fail and the third gets the job, so exactly two errors are expected. The job
        // stays queued on the server meanwhile and nothing is lost.
        fault.times = 2;
        b.sim->setFault("poll", fault);
        b.sim->enqueueJob(1, "uno\n");
        b.run();
        QTRY_COMPARE(b.phases().size(), 2);
        QCOMPARE(b.lines(QStringLiteral("ERROR")).filter(QStringLiteral(
                     "JobRunner: fallo en tick de poll: ApiException(null): No se pudo contactar con el TPV.")).size(),
                 2);
    }

    // What an earlier run left on disk decides what is reported; the printer
    // is never written again for it.
    void recoveryAtStartup_data() {
        // The stage says how far the earlier run surely came. Before the start nothing can have
        // been printed, after it anything may have been, and with a known result there is nothing
        // left to decide.
        QTest::addColumn<PendingJobStage>("stage");
        QTest::addColumn<bool>("claimExpired");  // the start never reached the server in time
        QTest::addColumn<int>("starts");         // start calls the server saw, all from the earlier run
        QTest::addColumn<std::optional<QString>>("reported");  // status the server accepted; none: refused
        QTest::addColumn<QString>("message");  // "error_message" of the report, "null" when it has none
        QTest::addColumn<QString>("eventPrefix");
        const auto accepted = [](const char* status) { return std::optional<QString>(QString::fromUtf8(status)); };
        const std::optional<QString> refused;
        QTest::newRow("reserved is not printed: failed") << PendingJobStage::reserved << false << 0 << accepted("failed")
                                                         << kNotStartedMessage << "recover-";
        QTest::newRow("reserved, refused for good: dropped") << PendingJobStage::reserved << true << 0 << refused
                                                             << kNotStartedMessage << "recover-";
        QTest::newRow("started is uncertain") << PendingJobStage::started << false << 1 << accepted("uncertain")
                                              << kRecoveredMessage << "recover-";
        // The stored id must be sent unchanged. The earlier run may have delivered this report
        // just before it ended, and only the same id lets the server see that it is a repeat.
        QTest::newRow("resultKnown is reported as stored") << PendingJobStage::resultKnown << false << 1
                                                           << accepted("sent") << "null" << "evt-stored";
    }
    void recoveryAtStartup() {
        QFETCH(PendingJobStage, stage);
        QFETCH(bool, claimExpired);
        QFETCH(int, starts);
        QFETCH(std::optional<QString>, reported);
        QFETCH(QString, message);
        QFETCH(QString, eventPrefix);
        Bench b;
        QVERIFY(b.up());
        // Set before the claim is made so that it applies to it. With 1 ms to live, the claim is
        // surely over after the 20 ms wait further down, and the server refuses the report for
        // good.
        if (claimExpired) b.sim->setClaimTtl(1ms);
        const HardwareJob job = b.claim("uno\n");
        // Brings the server to the state the record describes. This is the one start the later
        // stages expect; recovery itself must not add another.
        if (stage != PendingJobStage::reserved) test::await(b.repository->startJob(job.id, job.claimToken));
        PendingJobRecord record{job, stage};
        if (record.stage == PendingJobStage::resultKnown) {
            record = record.withResult(std::nullopt, std::nullopt, QStringLiteral("evt-stored"), JobResultStatus::sent);
        }
        test::await(b.store.save(record));
        if (claimExpired) QTest::qWait(20);

        // Not started, so no tick polls for jobs: whatever the server receives from here on comes
        // from recoverOnStartup() alone.
        b.runner = b.makeRunner();
        test::await(b.runner->recoverOnStartup());
        QVERIFY(!b.record());
        QTRY_VERIFY(!b.lines(QStringLiteral("INFO")).isEmpty());
        QVERIFY(b.lines(QStringLiteral("INFO"))[0].endsWith(
            QStringLiteral("JobRunner: recuperando trabajo pendiente tras reinicio: job job-1, etapa ") +
            pendingJobStageName(record.stage)));
        QVERIFY(b.printer.connections().empty());  // never written again
        QCOMPARE(b.sim->starts().size(), size_t(starts));
        const auto results = b.sim->results();
        QCOMPARE(results.size(), size_t(1));
        const auto body = results.at(0)["body"];
        QVERIFY(text(body["event_id"]).rfind(eventPrefix.toStdString(), 0) == 0);
        QVERIFY(body["error_code"].is_null());
        QCOMPARE(QString::fromStdString(text(body["error_message"])), message);
        // The refused case ends here. Its record is gone as well, but as for any abandoned result
        // no activity is emitted, which the short wait gives time to disprove.
        if (!reported) {
            QVERIFY(results.at(0)["accepted"] == false);
            QTRY_COMPARE(b.lines(QStringLiteral("ERROR")).size(), 1);
            QVERIFY(b.lines(QStringLiteral("ERROR"))[0].contains(
                QStringLiteral("rechazó el resultado de forma permanente (JOB_EXPIRED); se abandona localmente")));
            QTest::qWait(50);
            QVERIFY(b.phases().isEmpty());
            return;
        }
        QCOMPARE(QString::fromStdString(text(body["status"])), *reported);
        QTRY_COMPARE(b.phases(), QStringList{QStringLiteral("job-1:") + *reported});
    }

    // A pending record that cannot be read as one never stops printing: it
    // is set aside, the job it still names is reported uncertain, and the
    // next job prints.
    void damagedRecordIsSetAsideAndPrintingGoesOn_data() {
        // Two placeholders are in use: "%1" takes the whole job as JSON, "%2" only the claim
        // token, for a job that is deliberately incomplete.
        QTest::addColumn<QString>("record");  // "%1" is the claimed job's JSON
        QTest::addColumn<bool>("named");      // the job can still be reported
        QTest::newRow("unknown stage") << R"({"job":%1,"stage":"printing"})" << true;
        QTest::newRow("outcome of another kind") << R"({"job":%1,"stage":"resultKnown","outcome":7})" << true;
        QTest::newRow("job missing its payload") << R"({"job":{"id":"job-1","claim_token":"%2"},"stage":"started"})"
                                                 << true;
        // Neither this row nor the next gives both a job id and a claim token. Without the two no
        // report can be made, so only job-2 turns up in the results.
        QTest::newRow("a list") << R"([1,2])" << false;
        QTest::newRow("job without a claim") << R"({"job":{"id":"job-1"},"stage":"started"})" << false;
    }
    void damagedRecordIsSetAsideAndPrintingGoesOn() {
        QFETCH(QString, record);
        QFETCH(bool, named);
        Bench b;
        QVERIFY(b.up());
        const HardwareJob job = b.claim("uno\n");
        test::await(b.repository->startJob(job.id, job.claimToken));
        // A row with "%1" gets the job's JSON. The others go through replace, which fills in the
        // token where "%2" stands and leaves a text without it as it is.
        const QString text_ = record.contains(QLatin1String("%1"))
                                  ? record.arg(QString::fromUtf8(json::dump(job.toJson())))
                                  : record.replace(QLatin1String("%2"), job.claimToken);
        // The file is written by hand, past the store, which may not have created its directory
        // yet as nothing has been saved in this test.
        QVERIFY(QDir().mkpath(b.dir.filePath(QStringLiteral("queue"))));
        QFile file(b.store.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text_.toUtf8());
        file.close();
        // Queued behind the damaged record. That it prints shows that the record does not block
        // the queue, and that job-1 is not printed again.
        b.sim->enqueueJob(1, "dos\n");

        b.run();
        QTRY_COMPARE(b.printer.connections(), std::vector<std::string>{"dos\n"});
        const auto aside = QDir(b.dir.filePath(QStringLiteral("queue")))
                               .entryList({QStringLiteral("pending_job.damaged-*.json")});
        // Set aside under another name, not deleted, so its content can still be looked at and the
        // store's own path is free for the next record.
        QCOMPARE(aside.size(), 1);
        QVERIFY(b.lines(QStringLiteral("ERROR"))[0].contains(
            QStringLiteral("JobRunner: registro de trabajo pendiente dañado; apartado en ")));
        // job-2's record goes once its result is settled. Reading the results only after that
        // makes sure both reports are in, so the order job-1, job-2 can be checked.
        QTRY_VERIFY(!b.record());
        std::vector<std::string> reportedJobs;
        for (const auto& r : b.sim->results()) {
            reportedJobs.push_back(r["job_id"]);
            if (r["job_id"] == "job-1") {
                QVERIFY(r["body"]["status"] == "uncertain");
                QVERIFY(text(r["body"]["event_id"]).rfind("recover-", 0) == 0);
                QCOMPARE(QString::fromStdString(text(r["body"]["error_message"])), kDamagedRecordMessage);
            }
        }
        QCOMPARE(reportedJobs, named ? (std::vector<std::string>{"job-1", "job-2"}) : std::vector<std::string>{"job-2"});
    }

    // A started record that cannot be saved: nothing is written, and the
    // server, which holds the job as started, is told "failed".
    void startThatCannotBeRecordedIsFailedUnprinted() {
        Bench b;
        QVERIFY(b.up());
        b.sim->enqueueJob(1, "uno\n");
        // The temporary file of every save is a directory: the first save
        // (reserved) is made first, then the way is blocked.
        b.runner = b.makeRunner();
        // The checkpoint at reserved comes after the first save. A directory now stands where the
        // next save needs its temporary file, so the started record cannot be written, although
        // the server has already accepted the start.
        b.runner->setCheckpoint([&b](JobCheckpoint step, const QString&) {
            if (step == JobCheckpoint::reserved) QDir().mkpath(b.store.filePath() + QStringLiteral(".tmp"));
        });
        b.runner->start();
        QTRY_COMPARE(b.sim->results().size(), size_t(1));
        const auto body = b.sim->results().at(0)["body"];
        // Not "uncertain": without a saved started record the runner does not write to the
        // printer. Printing anyway would leave a crash with a record that says reserved, and
        // recovery would report a printed ticket as failed.
        QVERIFY(body["status"] == "failed");
        QVERIFY(body["error_code"] == "AGENT_STORAGE_FAILED");
        QCOMPARE(QString::fromStdString(text(body["error_message"])), kUnsavedStartMessage);
        QCOMPARE(b.sim->starts().size(), size_t(1));
        QTest::qWait(100);
        QVERIFY(b.printer.connections().empty());
    }

    // Ten tickets queued at once. With a tick far longer than the test, only
    // the tick at start can begin the work: what prints after the first job
    // was started by the job before it.
    void burstOfTickets_data() {
        QTest::addColumn<bool>("burstDrain");
        QTest::addColumn<int>("tickMs");
        QTest::addColumn<int>("printed");     // of the ten, in queue order
        QTest::addColumn<int>("minPollGap");  // ms between polls that handed out a job, at least
        // 3,600,000 ms, far beyond any wait in the test, so a second tick cannot help to explain
        // what was printed.
        constexpr int hour = 3600 * 1000;
        QTest::newRow("on: all ten from the first tick") << true << hour << 10 << 0;
        QTest::newRow("on, ticks arriving mid-burst are dropped") << true << 50 << 10 << 0;
        QTest::newRow("off: the first tick prints one") << false << hour << 1 << 0;
        // A poll reaches the server some time after its tick, and that delay
        // varies on a loaded machine; the gap allowed absorbs it, while polls of
        // a burst would come a few ms apart.
        QTest::newRow("off: one per tick") << false << 250 << 10 << 150;
    }
    void burstOfTickets() {
        QFETCH(bool, burstDrain);
        QFETCH(int, tickMs);
        QFETCH(int, printed);
        QFETCH(int, minPollGap);
        Bench b;
        // Both settings have to be made before run(), which hands them to the runner when it is
        // created.
        b.tick = std::chrono::milliseconds(tickMs);
        b.options.burstDrain = burstDrain;
        QVERIFY(b.up());
        const std::vector<std::string> queued = tickets(10);
        for (const std::string& ticket : queued) b.sim->enqueueJob(1, ticket);
        b.run();
        QTRY_COMPARE_WITH_TIMEOUT(b.sim->results().size(), size_t(printed), 10000);
        QTest::qWait(300);  // nothing more comes
        // Compares content and order with the first tickets queued. With printed = 1 that is just
        // "MESA-1\n", and the other nine must not have gone out.
        QCOMPARE(b.printer.connections(), std::vector<std::string>(queued.begin(), queued.begin() + printed));
        QCOMPARE(b.sim->starts().size(), size_t(printed));
        const auto results = b.sim->results();
        QCOMPARE(results.size(), size_t(printed));
        for (const auto& r : results) QVERIFY(r["body"]["status"] == "sent" && r["counted"] == true);
        const QList<double> polls = b.arrivals("poll");
        // The timeline lists only the polls that handed out a job. Those that found the queue
        // empty during the wait above do not disturb the number.
        QCOMPARE(polls.size(), printed);
        for (qsizetype i = 1; i < polls.size(); ++i) {
            // With a 250 ms tick, 150 leaves 100 ms for polls that arrive unevenly. In the rows
            // with 0 the check cannot fail in practice, as there the polls may follow each other
            // at once.
            QVERIFY2(polls[i] - polls[i - 1] >= minPollGap,
                     qPrintable(QStringLiteral("poll %1 came %2 ms after the one before").arg(i + 1).arg(polls[i] - polls[i - 1])));
        }
        QTRY_COMPARE(b.phases().size(), 2 * printed);
        QVERIFY(!b.record());
        QVERIFY(b.lines(QStringLiteral("ERROR")).isEmpty());
    }

    // A poll that fails in the middle of a burst ends it: the next poll waits
    // for the tick, and from there the burst goes on.
    void failedPollInBurstWaitsForTheTick() {
        Bench b;
        // Long compared with one job, so half of it, 750 ms, separates a poll that waited for the
        // tick from one that followed the last report directly.
        b.tick = 1500ms;
        QVERIFY(b.up());
        const std::vector<std::string> queued = tickets(3);
        for (const std::string& ticket : queued) b.sim->enqueueJob(1, ticket);
        b.runner = b.makeRunner();
        b.runner->setCheckpoint([&b](JobCheckpoint step, const QString& jobId) {
            // Set while job-1 is being finished, so the fault meets the burst's next poll. The
            // check on the job keeps later jobs from setting it again.
            if (step != JobCheckpoint::written || jobId != QStringLiteral("job-1")) return;
            tpvsim::Fault fault;
            fault.kind = tpvsim::Fault::Kind::drop;
            fault.times = 1;
            b.sim->setFault("poll", fault);
        });
        b.runner->start();
        QTRY_COMPARE_WITH_TIMEOUT(b.sim->results().size(), size_t(3), 10000);
        QCOMPARE(b.printer.connections(), queued);
        QTRY_COMPARE(b.lines(QStringLiteral("ERROR")).size(), 1);
        QVERIFY(b.lines(QStringLiteral("ERROR"))[0].contains(QStringLiteral("JobRunner: fallo en tick de poll: ")));
        const QList<double> polls = b.arrivals("poll");
        const QList<double> reports = b.arrivals("result");
        // The dropped poll handed out nothing and is not listed, so polls[1] is the one that
        // fetched job-2, after the tick.
        QCOMPARE(polls.size(), 3);
        // job-2 waited for the tick after job-1's report; job-3 did not.
        QVERIFY2(polls[1] - reports[0] >= 750, qPrintable(QString::number(polls[1] - reports[0])));
        QVERIFY2(polls[2] - reports[1] < 750, qPrintable(QString::number(polls[2] - reports[1])));
    }

    // Whatever stops the runner stops a burst too: the cycle in flight ends
    // with its report, and no further poll is made.
    void burstEndsWhenTheRunnerStops_data() {
        QTest::addColumn<Intervention>("stop");
        QTest::newRow("runner disposed") << Intervention([](Bench& b) { b.runner->dispose(); });
        // Started without waiting for it: the checkpoint runs inside the cycle that still has to
        // send its report.
        QTest::newRow("gate closed for shutdown")
            << Intervention([](Bench& b) { spawn(b.gate->closeForShutdown(), QStringLiteral("test.close")); });
    }
    void burstEndsWhenTheRunnerStops() {
        QFETCH(Intervention, stop);
        Bench b;
        // Without a second tick only the burst could take job-2, so a job left in the queue proves
        // that the burst ended.
        b.tick = 3600s;
        QVERIFY(b.up());
        for (const std::string& ticket : tickets(4)) b.sim->enqueueJob(1, ticket);
        b.runner = b.makeRunner();
        b.runner->setCheckpoint([&b, stop](JobCheckpoint step, const QString& jobId) {
            // At this point the ticket is with the printer but its result has not been reported.
            // Stopping here must not lose the report, or the server would keep job-1 as started.
            if (step == JobCheckpoint::written && jobId == QStringLiteral("job-1")) stop(b);
        });
        b.runner->start();
        QTRY_COMPARE(b.sim->results().size(), size_t(1));
        QTRY_VERIFY(!b.gate->busy());
        QTest::qWait(300);
        // job-1 is finished in the regular way. The other three were not even claimed, so they
        // wait in the queue for the next run.
        QCOMPARE(b.jobStates(), (QStringList{QStringLiteral("finished"), QStringLiteral("queued"),
                                             QStringLiteral("queued"), QStringLiteral("queued")}));
        QCOMPARE(b.printer.connections().size(), size_t(1));
        QVERIFY(!b.record());
    }

    // A cycle that failed after the start leaves a started record; the next
    // cycle settles it before a new job's record could replace it.
    void startedRecordIsSettledBeforeTheNextPoll() {
        Bench b;
        QVERIFY(b.up());
        // The asterisks are not in the Base64 alphabet, so decoding fails. That happens after the
        // start, which is how the cycle comes to end with a started record and no result.
        b.sim->enqueueJobB64(1, "no*es*base64");
        b.sim->enqueueJob(1, "dos\n");
        b.run();
        QTRY_COMPARE(b.phases().size(), 4);
        QCOMPARE(b.phases(), strings({"job-1:printing", "job-1:uncertain", "job-2:printing", "job-2:sent"}));
        const auto results = b.sim->results();
        QVERIFY(results[0]["job_id"] == "job-1");
        // The prefix shows that the report was made from the leftover record by the following
        // cycle. It says "uncertain" although nothing was printed, because a started record alone
        // cannot tell.
        QVERIFY(text(results[0]["body"]["event_id"]).rfind("recover-", 0) == 0);
        QCOMPARE(b.printer.connections(), std::vector<std::string>{"dos\n"});
        QVERIFY(b.lines(QStringLiteral("ERROR"))[0].contains(QStringLiteral("fallo en tick de poll: los datos de impresión no son Base64 válido")));
    }
};

// Gives the tests a QCoreApplication, whose event loop the network, the timers and the QTRY waits
// depend on, without needing a display.
QTEST_GUILESS_MAIN(TestJobRunner)
#include "tst_job_runner.moc"
