/*
 * Runs the built agent as a separate process against a simulated TPV on a loopback address, and
 * checks exit codes, output, files and logs. A command is tried both ways: with no agent running,
 * when its own process does the work, and with one running, when it is passed on over the local
 * socket; the log lines tell the two apart. Each test has a fresh home directory, but the
 * simulator and the session's keyring are shared, so the agent's keys are removed before every
 * test and every table row. Pairing has to come before the steps that read a session, and
 * unpairing ends them.
 */
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/exit_code.h"
#include "app/single_instance.h"
#include "core/models/job_activity.h"
#include "core/models/pending_job_record.h"
#include "core/platform/keychain_secure_store.h"
#include "core/storage/activity_log_store.h"
#include "core/storage/credential_store.h"
#include "core/storage/job_queue_store.h"
#include "core/storage/locale_store.h"
#include "core/utils/json.h"
#include "support/await.h"
#include "support/sim_fixture.h"
#include "support/zip_contents.h"

using namespace vireo;

namespace {

// The simulator is started on this address and the agent is sent to kOrigin, so the two must name
// the same host.
const std::string kHost = "127.0.0.64";
const QString kOrigin = QStringLiteral("http://127.0.0.64");
// Nothing listens there: a connection is refused at once.
const QString kNobody = QStringLiteral("http://127.0.0.65");
// A recognisable value put into a queued job, so that the diagnostics bundle can be searched for
// it afterwards.
const QByteArray kClaimToken = "claim-cli-5e1f";

// What one finished command left behind. An exitCode of -1 means it did not finish in time and -2
// that it crashed; a normal exit on Unix gives 0 to 255, so neither can be mistaken for one.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// The program's sandbox: its own home (settings, app-support files, logs)
// and runtime directory. The keyring is the test session's one (see
// tests/CMakeLists.txt); the agent's keys are removed before each test.
class Sandbox {
public:
    // The runtime directory is open to its owner alone, as the XDG rules ask of XDG_RUNTIME_DIR.
    Sandbox() {
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString runtime() const { return m_home.filePath(QStringLiteral("run")); }
    // Must match where the agent puts its data under the XDG_DATA_HOME set in environment(); if
    // one changes without the other, the tests seed and look for files in the wrong place.
    QString appSupport() const {
        return m_home.filePath(QStringLiteral(".local/share/Vireo/vireo-agent"));
    }
    QString logs() const { return appSupport() + QStringLiteral("/logs"); }
    // Reads the logs again on every call, so it can be polled while an agent is still writing.
    QString allLogText() const { return test::logLines(logs()).join(QLatin1Char('\n')); }

    // No display at all, unless the agent with its window is wanted
    // (then the offscreen platform); `noKeyring`: no session bus to reach.
    QProcessEnvironment environment(bool window, bool noKeyring = false) const {
        // Starts from the test's own environment because the address of the session bus, and with
        // it the keyring, has to reach the program; the sandbox's paths then replace the user's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"),
                   m_home.filePath(QStringLiteral(".local/share")));
        // Removed even when a window is wanted, so that a display or platform inherited from
        // whoever runs the tests cannot change the outcome.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (window) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Points the bus address at a socket that does not exist, so connecting to the session bus
        // fails and the secure store cannot be reached.
        if (noKeyring)
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent"));
        return env;
    }

    // `window`: as started from the desktop (the offscreen platform).
    Run run(const QStringList& arguments, bool noKeyring = false, bool window = false) const {
        QProcess process;
        process.setProcessEnvironment(environment(window, noKeyring));
        process.start(QStringLiteral(VIREO_AGENT), arguments);
        Run result;
        // After 90 seconds the process is killed and waited for, so that it does not outlive the
        // sandbox; the result keeps exitCode -1 and says why in `err`.
        if (!process.waitForFinished(90000)) {
            process.kill();
            process.waitForFinished();
            result.err = QStringLiteral("(did not finish)");
            return result;
        }
        // After a crash exitCode() has no meaning, hence the separate -2.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

private:
    QTemporaryDir m_home;
};

// The agent with its window (offscreen), over the sandbox.
class RunningAgent {
public:
    // Returns without waiting for the agent to be ready; callers poll listening() first. Standard
    // error is forwarded, so the agent's messages show up in the test's own output.
    explicit RunningAgent(const Sandbox& sandbox, const QStringList& arguments = {}) {
        m_process.setProcessEnvironment(sandbox.environment(true));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(VIREO_AGENT), arguments);
        m_socket = sandbox.appSupport() + QStringLiteral("/agent.sock");
    }
    // Asks the agent to quit, gives it 10 seconds, then kills it. Waiting matters because the
    // sandbox's directory is removed next: the Sandbox must be declared before the agent so that
    // it goes last.
    ~RunningAgent() {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // The socket answers once the agent has taken the lock and opened it.
    bool listening() const {
        // Makes a new connection each time and drops it on return. The 200 ms limit keeps a single
        // try short inside a polling loop.
        QLocalSocket socket;
        socket.connectToServer(m_socket);
        return socket.waitForConnected(200);
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    const QString& socketPath() const { return m_socket; }

private:
    QProcess m_process;
    QString m_socket;
};

Json parsed(const QString& text) {
    return json::parse(text.toUtf8());
}

}  // namespace

Q_DECLARE_METATYPE(vireo::ExitCode)

class TestAgentCli final : public QObject {
    Q_OBJECT

private:
    // Shared by all the tests; stays null when initTestCase skips or fails, which cleanupTestCase
    // relies on.
    std::unique_ptr<tpvsim::TpvSim> m_sim;

    // Asks the simulator for a new code on each call, so a second pairing attempt does not reuse
    // the first one's.
    QString code() { return QString::fromStdString(m_sim->createPairingCode()); }

private Q_SLOTS:
    void initTestCase() {
        // The commands reach the secure store through the session bus.
        KeychainSecureStore probe;
        // One read of the keyring decides whether the tests can run at all: a SecureStoreError
        // means there is no usable store, while another kind of exception is not caught here.
        bool reachable = true;
        try {
            test::await(probe.read(CredentialStore::kKey));
        } catch (const SecureStoreError&) {
            reachable = false;
        }
        if (!reachable) {
            // With this variable set a missing keyring is a failure rather than a skip, so a run
            // that is meant to have one cannot pass by skipping everything.
            if (qEnvironmentVariableIsSet("VIREO_REQUIRE_KEYRING"))
                QFAIL("no session bus with a Secret Service");
            QSKIP("no Secret Service on the session bus (scripts/test starts one)");
        }
        m_sim = std::make_unique<tpvsim::TpvSim>(test::simFixture());
        QVERIFY(m_sim->start(kHost));
    }
    // The keyring outlives each sandbox, so a pairing or a language left by the previous test
    // would carry over. Removing the language matters as much as the credentials: most expected
    // messages are in Spanish, and speaksTheAgentsLanguage stores "ca".
    void init() {
        KeychainSecureStore store;
        test::await(store.remove(CredentialStore::kKey));
        test::await(store.remove(LocaleStore::kKey));
    }
    void cleanupTestCase() {
        // QtTest calls this even after initTestCase has skipped, when there is neither a simulator
        // to stop nor a keyring to clear.
        if (!m_sim) return;
        m_sim->stop();
        KeychainSecureStore store;
        test::await(store.remove(CredentialStore::kKey));
    }

    // With no agent running, each command is carried out by the process
    // itself, with no display, and ends.
    void headlessPairStatusDiagnosticsUnpair() {
        // The steps build on one another: pairing creates the session, the seeded files give the
        // status something to report, the bundle is compared with that status, and unpairing comes
        // last. Every result is kept, so that all the output can be searched for the pairing code
        // at the end.
        Sandbox box;
        const QString pairingCode = code();
        const Run paired = box.run({QStringLiteral("--pair"), kOrigin, pairingCode,
                                    QStringLiteral("--name"), QStringLiteral("Caja CLI")});
        QCOMPARE(paired.exitCode, int(ExitCode::ok));
        QVERIFY2(paired.out.contains(QStringLiteral("«Bar Test»")),
                 qPrintable(paired.out + paired.err));

        // A job half done and one reported, as the agent's runner leaves them.
        HardwareJob job;
        // Saved through the agent's own store classes, straight into the sandbox, so that the next
        // commands find them on disk. The claim expires at the moment it is written, so the status
        // commands see it already past and must still list the job as pending.
        job.id = QStringLiteral("job-41");
        job.printerId = 1;
        job.claimToken = QString::fromLatin1(kClaimToken);
        job.claimExpiresAt = DateTime::nowLocal();
        job.bytesB64 = QStringLiteral("SE9MQQo=");
        test::await(JobQueueStore(box.appSupport() + QStringLiteral("/queue"))
                        .save(PendingJobRecord{job, PendingJobStage::started}));
        JobActivityEntry done;
        done.jobId = QStringLiteral("job-40");
        done.printerName = QStringLiteral("Caja");
        done.status = JobResultStatus::failed;
        done.occurredAt = DateTime::nowLocal();
        test::await(
            ActivityLogStore(box.appSupport() + QStringLiteral("/activity_log.json")).append(done));

        // The text form has words for the stored states: `started` reads "iniciado" and `failed`
        // reads "fallido". The JSON form below gives the same two as "started" and "failed".
        const Run text = box.run({QStringLiteral("--status")});
        QCOMPARE(text.exitCode, int(ExitCode::ok));
        QVERIFY2(text.out.contains(QStringLiteral("Centro: Bar Test")), qPrintable(text.out));
        QVERIFY(text.out.contains(QStringLiteral("Caja — 127.0.0.1:9100")));
        QVERIFY(text.out.contains(QStringLiteral("Versión: 1.0.0")));
        QVERIFY(text.out.contains(QStringLiteral("Trabajo pendiente: job-41 (iniciado)")));
        QVERIFY(text.out.contains(QStringLiteral("Último trabajo: job-40 en Caja, fallido")));

        const Run asJson = box.run({QStringLiteral("--status"), QStringLiteral("--json")});
        QCOMPARE(asJson.exitCode, int(ExitCode::ok));
        const Json status = parsed(asJson.out);
        QVERIFY(status["session"] == "ready");
        QVERIFY(status["center"] == "Bar Test");
        QVERIFY(status["agent"] == "Caja CLI");
        QVERIFY(status["server"] == kOrigin.toStdString());
        QCOMPARE(status["printers"].size(), size_t(1));
        QVERIFY(status["printers"][0]["host"] == "127.0.0.1" &&
                status["printers"][0]["port"] == 9100);
        // With no agent running nothing is asked of the printers, and no
        // printer is shared; the list is remembered for when the TPV is away.
        QVERIFY(status["printers_from"] == "tpv" && status["printers"][0]["health"] == "not_checked");
        QVERIFY(status["bridge"].is_null());
        // Its presence is checked here so that its absence after --unpair means that unpairing
        // removed it.
        QVERIFY(QFile::exists(box.appSupport() + QStringLiteral("/printers_cache.json")));
        QVERIFY(status["pending_job"]["job_id"] == "job-41" &&
                status["pending_job"]["stage"] == "started");
        QVERIFY(status["last_job"]["job_id"] == "job-40" &&
                status["last_job"]["result"] == "failed");
        // The token this pairing got, as stored in the keyring.
        const std::optional<QString> stored =
            test::await(KeychainSecureStore().read(CredentialStore::kKey));
        QVERIFY(stored);
        // QByteArray copies the characters, so the temporary std::string may go at the end of the
        // statement.
        const QByteArray token = json::parse(stored->toUtf8())["token"].get<std::string>().c_str();
        // An empty token would be found in any text; checking here reports a missing one for what
        // it is, and not as a leak in the checks that follow.
        QVERIFY(!token.isEmpty());
        QVERIFY(!asJson.out.toUtf8().contains(token));

        const QString bundle = box.runtime() + QStringLiteral("/bundle.zip");
        const Run diagnostics = box.run({QStringLiteral("--diagnostics"), bundle});
        QCOMPARE(diagnostics.exitCode, int(ExitCode::ok));
        const auto entries = test::zipContents(bundle);
        QVERIFY(entries);
        // The whole status is compared with the one printed earlier by another process, so it must
        // not hold anything that differs from run to run, such as the time it was made.
        QVERIFY(parsed(QString::fromUtf8(entries->value(QStringLiteral("status.json")))) == status);
        QVERIFY(entries->contains(QStringLiteral("queue/pending_job.json")));
        QVERIFY(entries->contains(QStringLiteral("activity_log.json")));
        // Searches every entry, not just the status. The queue file is the telling case: it is in
        // the bundle, and the job seeded above carries kClaimToken, so the token has to be left
        // out on the way into the bundle.
        for (auto it = entries->cbegin(); it != entries->cend(); ++it) {
            QVERIFY2(!it.value().contains(token) && !it.value().contains(kClaimToken),
                     qPrintable(it.key()));
        }

        const Run unpaired = box.run({QStringLiteral("--unpair")});
        QCOMPARE(unpaired.exitCode, int(ExitCode::ok));
        const Run after = box.run({QStringLiteral("--status")});
        // --status still prints a report when there is no pairing, but the exit code differs, so a
        // script can tell the two cases apart without reading the text.
        QCOMPARE(after.exitCode, int(ExitCode::notPaired));
        QVERIFY(!QFile::exists(box.appSupport() + QStringLiteral("/printers_cache.json")));

        // The one-time code is in nobody's output and in no log line.
        for (const Run& r : {paired, text, asJson, diagnostics, unpaired, after}) {
            QVERIFY(!(r.out + r.err).contains(pairingCode));
        }
        // Shows that the command's own process did the work; runningAgentCarriesThemOut checks
        // that this line is absent.
        QVERIFY(box.allLogText().contains(QStringLiteral("orden sin agente en marcha: --pair")));
        QVERIFY(!box.allLogText().contains(pairingCode));
    }

    // Each row breaks one thing and leaves the rest valid, so the exit code can be put down to
    // that cause: the unreachable server gets a fresh valid code, and the missing store gets a
    // good server and a good code.
    void failuresHaveTheirExitCodes_data() {
        QTest::addColumn<QStringList>("arguments");  // "CODE": a fresh valid pairing code
        QTest::addColumn<bool>("noKeyring");
        QTest::addColumn<ExitCode>("expected");
        QTest::addColumn<QString>("said");  // on standard error
        const QString fresh = QStringLiteral("CODE");
        QTest::newRow("wrong code")
            << QStringList{QStringLiteral("--pair"), kOrigin, QStringLiteral("WRONG7")} << false
            << ExitCode::pairingRefused
            << QStringLiteral("El código de vinculación no es válido o ha caducado.");
        QTest::newRow("unreachable server")
            << QStringList{QStringLiteral("--pair"), kNobody, fresh} << false
            << ExitCode::serverUnreachable << QStringLiteral("No se pudo contactar con el TPV");
        QTest::newRow("no secure store, pairing")
            << QStringList{QStringLiteral("--pair"), kOrigin, fresh} << true
            << ExitCode::secureStoreUnavailable << QStringLiteral("almacén seguro");
        QTest::newRow("no secure store, status") << QStringList{QStringLiteral("--status")} << true
                                                 << ExitCode::secureStoreUnavailable << QString();
        QTest::newRow("unpair while not paired")
            << QStringList{QStringLiteral("--unpair")} << false << ExitCode::notPaired
            << QStringLiteral("Este equipo no está vinculado.");
        QTest::newRow("pair without its code")
            << QStringList{QStringLiteral("--pair"), kOrigin} << false << ExitCode::badArguments
            << QStringLiteral("--pair necesita");
    }
    void failuresHaveTheirExitCodes() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, noKeyring);
        QFETCH(ExitCode, expected);
        QFETCH(QString, said);
        Sandbox box;
        QString pairingCode;
        // The code is made here and not in the table because the table is filled in before its
        // first row runs; this way it is created just before use. The loop takes references, so
        // the placeholder is replaced in the list passed to the command.
        for (QString& argument : arguments) {
            if (argument == QLatin1String("CODE")) argument = pairingCode = code();
        }
        const Run r = box.run(arguments, noKeyring);
        QVERIFY2(r.exitCode == int(expected),
                 qPrintable(QStringLiteral("exit %1: %2%3").arg(r.exitCode).arg(r.out, r.err)));
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        // Rows without "CODE" leave pairingCode empty, and an empty string would be found in any
        // output.
        if (!pairingCode.isEmpty()) {
            QVERIFY(!(r.out + r.err).contains(pairingCode));
            QVERIFY(!box.allLogText().contains(pairingCode));
        }
        // A refused code must not be repeated back either.
        if (arguments.contains(QStringLiteral("WRONG7")))
            QVERIFY(!(r.out + r.err).contains(QStringLiteral("WRONG7")));
        // Nothing was stored: the next status finds no pairing (or no store).
        const Run status = box.run({QStringLiteral("--status")}, noKeyring);
        QVERIFY(status.exitCode ==
                int(noKeyring ? ExitCode::secureStoreUnavailable : ExitCode::notPaired));
    }

    // Messages follow the interface language chosen in the agent.
    void speaksTheAgentsLanguage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<ExitCode>("expected");
        QTest::addColumn<QString>("said");  // on standard output and error
        QTest::newRow("not paired")
            << QStringList{QStringLiteral("--unpair")} << ExitCode::notPaired
            << QStringLiteral("Aquest equip no està vinculat.");
        QTest::newRow("status") << QStringList{QStringLiteral("--status")} << ExitCode::notPaired
                                << QStringLiteral("Estat: sense vincular");
        QTest::newRow("bad argument")
            << QStringList{QStringLiteral("--bogus")} << ExitCode::badArguments
            << QStringLiteral("Opció desconeguda: --bogus");
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << ExitCode::ok
                              << QStringLiteral("Mostra aquesta ajuda.");
    }
    void speaksTheAgentsLanguage() {
        QFETCH(QStringList, arguments);
        QFETCH(ExitCode, expected);
        QFETCH(QString, said);
        KeychainSecureStore store;
        // The language is kept in the keyring and not in the sandbox's files, so it is written
        // before the command starts; init removes it again before the next row.
        test::await(store.write(LocaleStore::kKey, QStringLiteral("ca")));
        Sandbox box;
        const Run r = box.run(arguments);
        QCOMPARE(r.exitCode, int(expected));
        QVERIFY2((r.out + r.err).contains(said), qPrintable(r.out + r.err));
    }

    // With the agent running, the commands are carried out by it (its log
    // says so) and the caller prints its answer.
    // A command run while no agent was holds the lock and answers nothing:
    // the start at login meanwhile waits for it instead of leaving the
    // computer without an agent.
    void startWaitsForACommandsLock() {
        Sandbox box;
        // The test plays the part of the command: it holds the lock of the sandbox's directory and
        // never opens the socket. The pointer lets it give the lock up halfway through the test.
        auto command = std::make_unique<SingleInstance>(box.appSupport());
        QCOMPARE(command->claim(), SingleInstance::Claim::acquired);
        RunningAgent agent(box, {QStringLiteral("--background")});
        // Waits for the agent to say that it is waiting, so that the checks below do not merely
        // catch it before it has reached the lock.
        QTRY_VERIFY_WITH_TIMEOUT(box.allLogText().contains(QStringLiteral("se espera hasta 180 s")), 20000);
        // Half a second more, in which the agent must neither give up and exit nor go ahead and
        // open its socket while the lock is held.
        QTest::qWait(500);
        QVERIFY(agent.running());
        QVERIFY(!agent.listening());
        command.reset();  // the command ends
        QTRY_VERIFY_WITH_TIMEOUT(agent.listening(), 20000);
        QTRY_VERIFY(box.allLogText().contains(QStringLiteral("bloqueo de agente único soltado; el agente arranca")));
    }

    void runningAgentCarriesThemOut() {
        Sandbox box;
        RunningAgent agent(box);
        // Without this wait a command could start before the agent has its socket open, and so not
        // be carried out by it.
        QTRY_VERIFY_WITH_TIMEOUT(agent.listening(), 20000);

        const QString pairingCode = code();
        const Run paired = box.run({QStringLiteral("--pair"), kOrigin, pairingCode,
                                    QStringLiteral("--name"), QStringLiteral("Caja en marcha")});
        QVERIFY2(paired.exitCode == int(ExitCode::ok), qPrintable(paired.out + paired.err));
        // Uses a new valid code, so the refusal comes from the existing pairing and not from a
        // spent code.
        const Run again = box.run({QStringLiteral("--pair"), kOrigin, code()});
        QCOMPARE(again.exitCode, int(ExitCode::alreadyPaired));

        const Run asJson = box.run({QStringLiteral("--status"), QStringLiteral("--json")});
        QCOMPARE(asJson.exitCode, int(ExitCode::ok));
        const Json status = parsed(asJson.out);
        QVERIFY(status["session"] == "ready");
        QVERIFY(status["agent"] == "Caja en marcha");

        // What is not a command it carries out is answered as bad arguments,
        // one answer per line, and the agent goes on.
        QLocalSocket raw;
        raw.connectToServer(agent.socketPath());
        QVERIFY(raw.waitForConnected(5000));
        // Three lines in one write, so the agent has to split them itself: a --pair without its
        // code, an argument it does not carry out over the socket, and text that is not JSON. A
        // bad line must not cost the others their answers.
        raw.write(
            "{\"arguments\":[\"--pair\",\"http://"
            "127.0.0.64\"]}\n{\"arguments\":[\"--version\"]}\n{no\n");
        QStringList answers;
        // Each try adds whatever has arrived since the last one and then counts. Reading empties
        // the socket, so the lines must be collected outside the expression. The macro evaluates
        // it once more after it succeeds; an empty read adds nothing, so the count stays at 3.
        QTRY_VERIFY_WITH_TIMEOUT(
            (answers +=
             QString::fromUtf8(raw.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             answers.size() == 3),
            10000);
        for (const QString& line : answers)
            QVERIFY2(parsed(line)["exit"] == int(ExitCode::badArguments), qPrintable(line));
        QVERIFY(agent.running());

        // Written by the agent, with its own status.
        const QString bundle = box.runtime() + QStringLiteral("/agent-bundle.zip");
        // The bundle's path is a full one, so it names the same file for the caller and for the
        // agent, whatever directory each runs in.
        QCOMPARE(box.run({QStringLiteral("--diagnostics"), bundle}).exitCode, int(ExitCode::ok));
        const auto entries = test::zipContents(bundle);
        QVERIFY(entries);
        QVERIFY(parsed(QString::fromUtf8(entries->value(QStringLiteral("status.json"))))["agent"] ==
                "Caja en marcha");

        const Run unpaired = box.run({QStringLiteral("--unpair")});
        QCOMPARE(unpaired.exitCode, int(ExitCode::ok));
        const Run after = box.run({QStringLiteral("--status")});
        QCOMPARE(after.exitCode, int(ExitCode::notPaired));
        QVERIFY(after.out.contains(QStringLiteral("Estado: sin vincular")));

        // A later plain start still just asks for the window; one at login does nothing.
        QCOMPARE(box.run({QStringLiteral("--show")}, false, true).exitCode, 0);
        QCOMPARE(box.run({QStringLiteral("--background")}, false, true).exitCode, 0);
        QVERIFY(agent.running());

        // The log is written by another process, so it is polled for the --unpair line before
        // being read once for the remaining checks.
        QTRY_VERIFY(box.allLogText().contains(
            QStringLiteral("orden recibida por el canal local: --unpair")));
        const QString log = box.allLogText();
        for (const char* command : {"--pair", "--status", "--diagnostics"}) {
            QVERIFY2(log.contains(QStringLiteral("orden recibida por el canal local: ") +
                                  QLatin1String(command)),
                     command);
        }
        // Not one of the commands may have fallen back to doing the work in its own process.
        QVERIFY(!log.contains(QStringLiteral("orden sin agente en marcha")));
        QVERIFY(log.contains(QStringLiteral("se le pide que muestre su ventana")));
        QVERIFY(log.contains(QStringLiteral("el arranque en segundo plano no hace nada")));
        QVERIFY(!log.contains(pairingCode));
        QVERIFY(!(paired.out + paired.err).contains(pairingCode));
    }
};

// No widgets are used here, so a QCoreApplication is enough; its event loop still serves the
// polling macros and the raw socket.
QTEST_GUILESS_MAIN(TestAgentCli)
#include "tst_agent_cli.moc"
