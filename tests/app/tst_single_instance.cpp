#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTimer>

#include "app/single_instance.h"
#include "core/platform/local_peer.h"
#include "core/services/app_logger.h"

using namespace vireo;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(vireo::SingleInstance::Claim)

namespace {

// This program in its other role, "--agent DIR [--no-listen] [--timeout-ms N]":
// an entry point that takes the lock as the agent does. It says on stdout
// which role it got ("agent" once its socket is open, "handed-over" or
// "no-answer") and each command it receives ("received: show").
int runAgent(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString directory = args.at(2);
    const qsizetype timeoutAt = args.indexOf(QStringLiteral("--timeout-ms"));
    const auto timeout = timeoutAt > 0 ? std::chrono::milliseconds(args.value(timeoutAt + 1).toInt())
                                       : SingleInstance::kAnswerTimeout;
    auto say = [](const QString& line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    };
    AppLogger logger(directory + QStringLiteral("/logs"));
    SingleInstance instance(directory);
    switch (instance.claim()) {
        case SingleInstance::Claim::acquired:
            QObject::connect(&instance, &SingleInstance::messageReceived, &instance,
                             [&](const QString& command) {
                                 say(QStringLiteral("received: ") + command);
                                 if (command == SingleInstance::kQuitCommand) QCoreApplication::quit();
                             });
            if (!args.contains(QStringLiteral("--no-listen")) && !instance.start()) return 3;
            say(QStringLiteral("agent"));
            return app.exec();
        case SingleInstance::Claim::heldElsewhere:
            say(instance.handOver(logger, timeout) ? QStringLiteral("handed-over") : QStringLiteral("no-answer"));
            QTimer::singleShot(0, &app, &QCoreApplication::quit);  // behind the log line
            return app.exec();
        case SingleInstance::Claim::unavailable: break;
    }
    return 4;
}

// One agent process over a directory.
class Agent final {
public:
    explicit Agent(const QString& directory, const QStringList& options = {}) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        QStringList{QStringLiteral("--agent"), directory} + options);
        m_process.waitForStarted();
    }
    ~Agent() {
        if (m_process.state() != QProcess::NotRunning) kill();
    }

    qint64 pid() const { return m_process.processId(); }
    const QString& output() {
        // Windows ends the lines of a text-mode stream with CRLF.
        m_output += QString::fromUtf8(m_process.readAllStandardOutput()).remove(QLatin1Char('\r'));
        return m_output;
    }
    // Whether the process said `line` within `ms`.
    bool waitForLine(const QString& line, int ms = 15000) {
        const QDeadlineTimer deadline(ms);
        while (!output().split(QLatin1Char('\n')).contains(line)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) return false;
            m_process.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(100, deadline.remainingTime()))));
        }
        return true;
    }
    // For a failure's message: what the process said and how it stands.
    QByteArray describe() {
        return QStringLiteral("state %1, exit code %2, error %3, said: %4")
            .arg(int(m_process.state()))
            .arg(m_process.exitCode())
            .arg(m_process.errorString(), output())
            .toUtf8();
    }
    // Whether the process ended by itself with status 0 within `ms`.
    bool endsWithZero(int ms = 15000) {
        return m_process.waitForFinished(ms) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }
    void kill() {  // SIGKILL
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QString m_output;
};

qint64 lockHolder(const QString& directory) {
    QLockFile probe(SingleInstance(directory).lockFilePath());
    qint64 pid = 0;
    QString host;
    QString application;
    return probe.getLockInfo(&pid, &host, &application) ? pid : 0;
}

QString logText(const QString& directory) {
    QString text;
    const QDir logs(directory + QStringLiteral("/logs"));
    for (const QString& name : logs.entryList({QStringLiteral("agent-*.log")}, QDir::Files)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly)) text += QString::fromUtf8(file.readAll());
    }
    return text;
}

const QString kHandedOverLine =
    QStringLiteral("[INFO] VireoAgent: ya hay un agente en marcha para este usuario; se le pide que muestre su ventana");
const QString kNoAnswerLine = QStringLiteral("[INFO] VireoAgent: el bloqueo de agente único lo tiene un proceso que no "
                                             "responde (un agente colgado o una orden en curso)");

}  // namespace

class TestSingleInstance final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What a start finds in the directory, and whether it becomes the agent.
    void claim_data() {
        QTest::addColumn<bool>("liveHolder");
        QTest::addColumn<QByteArray>("lockContent");  // null: as the holder wrote it
        QTest::addColumn<SingleInstance::Claim>("expected");

        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
        QTest::newRow("nothing there") << false << QByteArray() << SingleInstance::Claim::acquired;
        QTest::newRow("held by a live agent") << true << QByteArray() << SingleInstance::Claim::heldElsewhere;
#ifndef Q_OS_WIN  // there the live holder keeps its file open for itself alone
        QTest::newRow("held by a live agent whose file reads as nothing")
            << true << QByteArray("") << SingleInstance::Claim::heldElsewhere;
#endif
        QTest::newRow("left empty by a kill while it was made")
            << false << QByteArray("") << SingleInstance::Claim::acquired;
        QTest::newRow("garbled") << false << QByteArray("no es un bloqueo\n") << SingleInstance::Claim::acquired;
        QTest::newRow("naming this very process (an earlier run with the same id)")
            << false << self + "\ntst_single_instance\n" + host + "\n" << SingleInstance::Claim::acquired;
        QTest::newRow("written on another machine")
            << false << "1\nvireo-agent\notra-maquina-" + host + "\n" << SingleInstance::Claim::acquired;
    }

    void claim() {
        QFETCH(bool, liveHolder);
        QFETCH(QByteArray, lockContent);
        QFETCH(SingleInstance::Claim, expected);
        QTemporaryDir dir;
        SingleInstance holder(dir.path());
        if (liveHolder) QCOMPARE(holder.claim(), SingleInstance::Claim::acquired);
        if (!lockContent.isNull()) {
            QFile file(holder.lockFilePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(lockContent);
        }

        SingleInstance claimant(dir.path());
        QCOMPARE(claimant.claim(), expected);
        QCOMPARE(claimant.holdsLock(), expected == SingleInstance::Claim::acquired);
        QCOMPARE(holder.holdsLock(), liveHolder);
        if (expected == SingleInstance::Claim::acquired) {
            QCOMPARE(lockHolder(dir.path()), QCoreApplication::applicationPid());
#ifndef Q_OS_WIN  // there the profile's access list keeps others out
            QCOMPARE(QFile::permissions(claimant.lockFilePath()) & 0x0077, QFile::Permissions());
#endif
        }
    }

    void commandsAreLinesEachAnswered() {
        QTemporaryDir dir;
        SingleInstance agent(dir.path());
        QCOMPARE(agent.claim(), SingleInstance::Claim::acquired);
        QVERIFY2(agent.start(), qPrintable(agent.errorString()));
#ifndef Q_OS_WIN  // a named pipe, not a file: its access list admits the user alone
        // Only the user may open the socket.
        const QFileInfo socketFile(agent.serverName());
        QVERIFY(socketFile.exists());
        QCOMPARE(socketFile.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                             QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
#endif
        QStringList received;
        connect(&agent, &SingleInstance::messageReceived, this, [&](const QString& command) { received << command; });

        QLocalSocket client;
        client.connectToServer(agent.serverName());
        QVERIFY(client.waitForConnected(5000));
        // A line may arrive in pieces, end in CRLF, and share a write with the next.
        client.write("sh");
        client.flush();
        QTest::qWait(50);
        QVERIFY(received.isEmpty());
        client.write("ow\r\nimprimir prueba\n\n");
        QTRY_COMPARE(received, (QStringList{QStringLiteral("show"), QStringLiteral("imprimir prueba")}));
        QTRY_COMPARE(client.bytesAvailable(), qint64(6));
        QCOMPARE(client.readAll(), QByteArray("ok\nok\n"));

        // A run-away line is no command: its sender is dropped.
        client.write(QByteArray(SingleInstance::kMaxLineBytes + 10, 'x') + '\n');
        QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(received.size(), 2);
    }

    // A request is answered when its handler ends; the lines sent after it
    // wait for it, so the answers come in the order of the lines.
    void requestsAreAnsweredInOrder() {
        QTemporaryDir dir;
        SingleInstance agent(dir.path());
        QCOMPARE(agent.claim(), SingleInstance::Claim::acquired);
        QVERIFY(agent.start());
        QStringList received;
        connect(&agent, &SingleInstance::messageReceived, this, [&](const QString& command) { received << command; });
        QByteArrayList handled;
        agent.setRequestHandler([&handled](QByteArray request) -> QCoro::Task<QByteArray> {
            handled << request;
            co_await QCoro::sleepFor(std::chrono::milliseconds(200));  // a pairing waits for its server
            co_return QByteArrayLiteral("{\"exit\":0}");
        });

        QLocalSocket client;
        client.connectToServer(agent.serverName());
        QVERIFY(client.waitForConnected(5000));
        client.write("{\"arguments\":[\"--status\"]}\nshow\n");
        QTRY_COMPARE(handled, (QByteArrayList{"{\"arguments\":[\"--status\"]}"}));
        QTest::qWait(50);
        QVERIFY(received.isEmpty());  // behind the request
        QTRY_VERIFY(client.canReadLine() && client.bytesAvailable() >= 14);
        QCOMPARE(client.readAll(), QByteArray("{\"exit\":0}\nok\n"));
        QCOMPARE(received, QStringList{QStringLiteral("show")});
    }

    // What a sender may make the agent hold stays bounded: the lines queued
    // behind a request running, and the number of connections.
    void sendersStayBounded() {
        QTemporaryDir dir;
        SingleInstance agent(dir.path());
        QCOMPARE(agent.claim(), SingleInstance::Claim::acquired);
        QVERIFY(agent.start());
        // Long enough to hold the request while the flood arrives; awaited at
        // the end, so that nothing is left suspended.
        auto handled = std::make_shared<bool>(false);
        agent.setRequestHandler([handled](QByteArray) -> QCoro::Task<QByteArray> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(800));
            *handled = true;
            co_return QByteArrayLiteral("{}");
        });
        QLocalSocket flooder;
        flooder.connectToServer(agent.serverName());
        QVERIFY(flooder.waitForConnected(5000));
        flooder.write("{\"arguments\":[\"--status\"]}\n");
        flooder.flush();
        QTest::qWait(100);
        flooder.write(QByteArray(SingleInstance::kMaxLineBytes + 10, 'x'));
        QTRY_COMPARE(flooder.state(), QLocalSocket::UnconnectedState);

        std::vector<std::unique_ptr<QLocalSocket>> held;
        for (qsizetype i = 0; i <= SingleInstance::kMaxConnections; ++i) {
            held.push_back(std::make_unique<QLocalSocket>());
            held.back()->connectToServer(agent.serverName());
            QVERIFY(held.back()->waitForConnected(5000));
        }
        // The one past the cap is turned away; the others stay.
        QTRY_COMPARE(held.back()->state(), QLocalSocket::UnconnectedState);
        QTest::qWait(50);
        for (qsizetype i = 0; i < SingleInstance::kMaxConnections; ++i) {
            QCOMPARE(held[size_t(i)]->state(), QLocalSocket::ConnectedState);
        }
        QTRY_VERIFY(*handled);
    }

    // Who connects is decided before a byte of theirs is read: a process
    // the check turns away gets nothing done and no answer, and is named in
    // the log once, not once per connection.
    void clientsTheCheckRefusesGetNothing() {
        QTemporaryDir dir;
        SingleInstance agent(dir.path());
        QCOMPARE(agent.claim(), SingleInstance::Claim::acquired);
        LocalPeer stranger = thisProcessPeer();
        stranger.user.push_back(0x2a);  // another account
        std::optional<LocalPeer> next = stranger;
        agent.setClientReader([&next](std::intptr_t) { return next; });
        QVERIFY2(agent.start(), qPrintable(agent.errorString()));
        QStringList received;
        QStringList refusals;
        connect(&agent, &SingleInstance::messageReceived, this, [&](const QString& command) { received << command; });
        connect(&agent, &SingleInstance::clientRefused, this, [&](const QString& reason) { refusals << reason; });

        for (int attempt = 0; attempt < 3; ++attempt) {
            QLocalSocket client;
            client.connectToServer(agent.serverName());
            QVERIFY(client.waitForConnected(5000));
            client.write("show\n{\"arguments\":[\"--unpair\"]}\n");
            client.flush();
            QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
            QCOMPARE(client.readAll(), QByteArray());
        }
        QVERIFY(received.isEmpty());
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().contains(describe(LocalPeerVerdict::otherUser)), qPrintable(refusals.first()));

        // The agent's own user is served on the same channel.
        next = thisProcessPeer();
        QLocalSocket own;
        own.connectToServer(agent.serverName());
        QVERIFY(own.waitForConnected(5000));
        own.write("show\n");
        QTRY_COMPARE(received, QStringList{QStringLiteral("show")});
        QTRY_COMPARE(own.bytesAvailable(), qint64(3));
        QCOMPARE(own.readAll(), QByteArray("ok\n"));
    }

#ifdef Q_OS_WIN
    // A pipe of the agent's name made first by someone else: the agent does
    // not listen beside it, and says why.
    void takenPipeNameIsNotListenedOn() {
        QTemporaryDir dir;
        {
            SingleInstance first(dir.path());
            QCOMPARE(first.claim(), SingleInstance::Claim::acquired);
            QVERIFY2(first.start(), qPrintable(first.errorString()));
        }
        // The name is the agent's random one, kept for the next start.
        QFile key(SingleInstance(dir.path()).channelKeyPath());
        QVERIFY(key.open(QIODevice::ReadOnly));
        QCOMPARE(key.readAll().size(), 32);
        const QString name = SingleInstance(dir.path()).serverName();
        QVERIFY(name.startsWith(QStringLiteral("vireo-agent-")));

        QLocalServer squatter;
        squatter.setSocketOptions(QLocalServer::WorldAccessOption);
        QVERIFY(squatter.listen(name));
        SingleInstance agent(dir.path());
        QCOMPARE(agent.claim(), SingleInstance::Claim::acquired);
        QVERIFY(!agent.start());
        QVERIFY2(agent.errorString().contains(QStringLiteral("otro proceso ya tiene abierto el canal local")),
                 qPrintable(agent.errorString()));
        // Once the name is free again, the agent takes it.
        squatter.close();
        QVERIFY2(agent.start(), qPrintable(agent.errorString()));
        QLocalSocket own;
        own.connectToServer(name);
        QVERIFY(own.waitForConnected(5000));
        own.write("show\n");
        QTRY_COMPARE(own.bytesAvailable(), qint64(3));
        QCOMPARE(own.readAll(), QByteArray("ok\n"));
    }
#endif

    // A second start against a first one, each in its own process.
    void secondStartHandsOver() {
        QTemporaryDir dir;
        Agent first(dir.path());
        QVERIFY2(first.waitForLine(QStringLiteral("agent")), first.describe().constData());

        Agent second(dir.path());
        QVERIFY(second.endsWithZero());
        QCOMPARE(second.output(), QStringLiteral("handed-over\n"));
        QVERIFY(first.waitForLine(QStringLiteral("received: show")));
        QCOMPARE(lockHolder(dir.path()), first.pid());
        QCOMPARE(logText(dir.path()).count(kHandedOverLine), 1);
    }

    void unansweredStartStillEnds_data() {
        QTest::addColumn<QStringList>("firstOptions");
        QTest::addColumn<bool>("stopFirst");  // SIGSTOP: its socket accepts, nobody reads
#ifndef Q_OS_WIN  // stopped with SIGSTOP
        QTest::newRow("agent hung") << QStringList() << true;
#endif
        QTest::newRow("agent holding the lock before opening its socket")
            << QStringList{QStringLiteral("--no-listen")} << false;
    }

    void unansweredStartStillEnds() {
        QFETCH(QStringList, firstOptions);
        QFETCH(bool, stopFirst);
        QTemporaryDir dir;
        Agent first(dir.path(), firstOptions);
        QVERIFY2(first.waitForLine(QStringLiteral("agent")), first.describe().constData());
#ifndef Q_OS_WIN
        if (stopFirst) QCOMPARE(::kill(pid_t(first.pid()), SIGSTOP), 0);
#else
        QVERIFY(!stopFirst);
#endif

        Agent second(dir.path(), {QStringLiteral("--timeout-ms"), QStringLiteral("300")});
        QVERIFY(second.endsWithZero());
        QCOMPARE(second.output(), QStringLiteral("no-answer\n"));
        QCOMPARE(lockHolder(dir.path()), first.pid());
        QCOMPARE(logText(dir.path()).count(kNoAnswerLine), 1);
    }

    // What an installer does before replacing the program.
    void endRunningAgent_data() {
        QTest::addColumn<QStringList>("agentOptions");
        QTest::addColumn<bool>("ended");
        QTest::newRow("agent running") << QStringList{} << true;
        QTest::newRow("no agent") << QStringList() << true;
        QTest::newRow("agent holding the lock without its channel")
            << QStringList{QStringLiteral("--no-listen")} << false;
    }

    void endRunningAgent() {
        QFETCH(QStringList, agentOptions);
        QFETCH(bool, ended);
        QTemporaryDir dir;
        std::optional<Agent> agent;
        if (qstrcmp(QTest::currentDataTag(), "no agent") != 0) {
            agent.emplace(dir.path(), agentOptions);
            QVERIFY2(agent->waitForLine(QStringLiteral("agent")), agent->describe().constData());
        }
        SingleInstance installer(dir.path());
        QCOMPARE(installer.endRunningAgent(1500ms), ended);
        QCOMPARE(installer.holdsLock(), ended);
        if (agent && ended) {
            QVERIFY(agent->endsWithZero());
            QCOMPARE(lockHolder(dir.path()), QCoreApplication::applicationPid());
        }
    }

    void killedAgentsLockIsTakenOver() {
        QTemporaryDir dir;
        const SingleInstance paths(dir.path());
        Agent first(dir.path());
        QVERIFY2(first.waitForLine(QStringLiteral("agent")), first.describe().constData());
        first.kill();
        // What the kill left behind.
        QVERIFY(QFile::exists(paths.lockFilePath()));
#ifndef Q_OS_WIN  // a pipe ends with its process
        QVERIFY(QFile::exists(paths.serverName()));
#endif

        Agent second(dir.path());
        QVERIFY2(second.waitForLine(QStringLiteral("agent")), second.describe().constData());
        QCOMPARE(lockHolder(dir.path()), second.pid());
        // Its socket took the dead one's place.
        Agent third(dir.path());
        QVERIFY(third.endsWithZero());
        QCOMPARE(third.output(), QStringLiteral("handed-over\n"));
        QVERIFY(second.waitForLine(QStringLiteral("received: show")));
    }
};

int main(int argc, char** argv) {
    if (argc > 2 && qstrcmp(argv[1], "--agent") == 0) return runAgent(argc, argv);
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
