#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/agent_commands.h"
#include "app/session_controller.h"
#include "core/services/app_logger.h"
#include "core/storage/activity_log_store.h"
#include "core/storage/credential_store.h"
#include "core/storage/job_queue_store.h"
#include "core/storage/windows_bridge_store.h"
#include "core/utils/errors.h"
#include "support/await.h"
#include "support/in_memory_secure_store.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

// The commands over a session with no pairing (nothing is asked of a
// server), its stores in a temporary folder and a shared printer's store
// whose keyring answers late.
struct Desk {
    QTemporaryDir dir;
    AppLogger logger{dir.filePath(QStringLiteral("logs"))};
    test::InMemorySecureStore secure;
    CredentialStore credentials{secure, logger};
    SessionController session{credentials, logger};
    JobQueueStore queue{dir.filePath(QStringLiteral("queue"))};
    ActivityLogStore activity{dir.filePath(QStringLiteral("activity_log.json"))};
    test::InMemorySecureStore bridgeSecure;
    WindowsBridgeStore bridgeStore{bridgeSecure};
    std::unique_ptr<AgentCommands> commands;

    Desk() {
        bridgeSecure.delay = 400ms;
        commands = std::make_unique<AgentCommands>(AgentCommands::Sources{
            session, queue, activity, logger, {}, nullptr, {}, &bridgeStore, nullptr, nullptr});
    }
    QString bundle() const { return dir.filePath(QStringLiteral("diagnostico.zip")); }
};

QCoro::Task<void> ended(QCoro::Task<Json> status) {
    co_await std::move(status);
}

QCoro::Task<void> ended(QCoro::Task<AgentCommands::Answer> command) {
    co_await std::move(command);
}

// Sets the commands waiting; gives the caller's side of that work.
using BeginWaiting = QCoro::Task<void> (*)(Desk&);

QCoro::Task<void> statusAtTheSharedPrinterStore(Desk& d) {
    d.session.start();
    static_cast<void>(QTest::qWaitFor([&d] { return d.session.state().status == SessionStatus::unauthenticated; }));
    QCoro::Task<void> status = ended(d.commands->status());
    static_cast<void>(QTest::qWaitFor([&d] { return d.bridgeSecure.unanswered == 1; }));
    return status;
}

QCoro::Task<void> commandWhileTheSessionSettles(Desk& d) {
    d.secure.delay = 400ms;  // the stored pairing is still being read
    d.session.start();
    return ended(d.commands->run(CommandLine::parse({QStringLiteral("--status")})));
}

QCoro::Task<void> diagnosticsAtTheSharedPrinterStore(Desk& d) {
    d.session.start();
    static_cast<void>(QTest::qWaitFor([&d] { return d.session.state().status == SessionStatus::unauthenticated; }));
    QCoro::Task<void> exporting = d.commands->exportDiagnostics(d.bundle());
    static_cast<void>(QTest::qWaitFor([&d] { return d.bridgeSecure.unanswered == 1; }));
    return exporting;
}

}  // namespace

Q_DECLARE_METATYPE(BeginWaiting)

class TestAgentCommands final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Commands that go while their work waits (the window closed, the agent
    // ending): the answer, when it comes, touches nothing of them (the
    // sanitizer build sees any access) and the caller's side still ends. A
    // bundle whose commands went is refused, not written.
    void workOfCommandsThatWentTouchesNothing_data() {
        QTest::addColumn<BeginWaiting>("begin");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a status at the shared printer's store") << &statusAtTheSharedPrinterStore << false;
        QTest::newRow("a command while the session settles") << &commandWhileTheSessionSettles << false;
        QTest::newRow("a diagnostics bundle at the shared printer's store")
            << &diagnosticsAtTheSharedPrinterStore << true;
    }
    void workOfCommandsThatWentTouchesNothing() {
        QFETCH(BeginWaiting, begin);
        QFETCH(bool, refused);
        Desk d;
        QCoro::Task<void> work = begin(d);
        QVERIFY(!work.isReady());  // it waits (at the store, or for the session)
        d.commands.reset();
        QTest::qWait(700);  // the answer comes meanwhile
        bool wasRefused = false;
        try {
            test::await(std::move(work), 2000);
        } catch (const StateError&) {
            wasRefused = true;
        }
        QCOMPARE(wasRefused, refused);
        QVERIFY(!QFile::exists(d.bundle()));
    }
};

QTEST_GUILESS_MAIN(TestAgentCommands)
#include "tst_agent_commands.moc"
