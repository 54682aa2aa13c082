/*
 * Follows a print result that failed, or may have failed, to what the operator sees: the activity
 * feed takes the result, FailureAlerts decides whether a notification is due and how to word it,
 * and the tray shows it with its tooltip and icon. Desk puts the whole chain together, either with
 * the real job runner or with results handed straight to the feed; two tests use FailureAlerts
 * alone. The session and the tray do not exist until Desk::ready() has run, so each test checks
 * that first. Time comes from a clock passed in, so the one-minute limit is tested without
 * waiting.
 */
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <memory>

#include "app/activity_feed.h"
#include "app/failure_alerts.h"
#include "app/job_runner_factory.h"
#include "app/session_controller.h"
#include "app/tray_controller.h"
#include "core/services/app_logger.h"
#include "core/services/job_runner.h"
#include "core/storage/credential_store.h"
#include "core/storage/job_queue_store.h"
#include "support/catalan.h"
#include "support/in_memory_secure_store.h"
#include "support/session_desk.h"
#include "support/sim_fixture.h"
#include "theme/theme.h"
#include "virtual_printer.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

const std::string kHost = "127.0.0.72";
const QString kTitle = QStringLiteral("Vireo — Agente de impresión");

struct Notification {
    QString title;
    QString message;
};

HardwareJob job(const QString& id, qint64 printerId) {
    HardwareJob j;
    j.id = id;
    j.printerId = printerId;
    return j;
}

// The agent as it runs: a session against the POS server double whose
// printer "Cocina" is a virtual printer, the window, and the tray with a
// clock the test moves and its notifications recorded.
struct Desk {
    // Members are destroyed in reverse order: the tray goes before the window, session, queue and
    // logger it was given, and the temporary folder goes after everything that keeps files in it.
    QTemporaryDir home;
    AppLogger logger{home.filePath(QStringLiteral("logs"))};
    tpvsim::VirtualPrinter printer;
    std::unique_ptr<tpvsim::TpvSim> sim;
    test::InMemorySecureStore secure;
    CredentialStore credentials{secure, logger};
    JobQueueStore queue{home.filePath(QStringLiteral("queue"))};
    std::shared_ptr<JobCycleGate> gate = std::make_shared<JobCycleGate>();
    std::unique_ptr<SessionController> session;
    QWidget window;
    std::unique_ptr<TrayController> tray;
    QList<Notification> notifications;
    // Stands still unless a test sets it, so for the tray no time passes between two results,
    // however long the test really takes.
    std::chrono::steady_clock::time_point now{};

    // Ready, with the icon in the notification area and the window hidden
    // in it. Without a runner the test hands results to the feed itself.
    [[nodiscard]] bool ready(bool withRunner, bool trayAvailable = true) {
        // Port 0 lets the system pick a free one. The printer therefore starts first, and its real
        // port goes into the fixture before the server double is built from it.
        if (!printer.start(kHost, 0)) return false;
        tpvsim::Json fixture = test::simFixture("tok-alerts");
        fixture["config"]["printers"][0]["name"] = "Cocina";
        fixture["config"]["printers"][0]["host"] = kHost;
        fixture["config"]["printers"][0]["port"] = printer.port();
        sim = std::make_unique<tpvsim::TpvSim>(fixture);
        if (!sim->start(kHost)) return false;
        // The credential must be in the store before the session starts, so that it comes up
        // already paired; its token is the one the fixture was made with.
        secure.values.insert(CredentialStore::kKey,
                             test::credentialText("tok-alerts", kHost.c_str()));
        SessionOptions options;
        options.apiTimeouts = ApiTimeouts{2000ms, 2000ms};
        options.printingHold = 0ms;
        if (withRunner) {
            // Short times keep a refused connection well within the five seconds that the QTRY
            // macros wait by default.
            JobRunnerSettings settings;
            settings.tick = 50ms;
            settings.printerConnect = 500ms;
            settings.printerFlush = 500ms;
            options.runnerFactory = makeJobRunnerFactory(queue, logger, gate, settings);
        }
        session = std::make_unique<SessionController>(credentials, logger, options);
        TrayController::Hooks hooks;
        // The tray's icon files go to the temporary folder, which is where icon() expects them.
        hooks.iconDirectory = home.path();
        hooks.trayAvailable = trayAvailable;
        hooks.notify = [this](const QString& title, const QString& message) {
            notifications.append({title, message});
        };
        hooks.clock = [this] { return now; };
        // Set up before the session starts, so that the tray is already there for the first change
        // of state.
        tray = std::make_unique<TrayController>(*session, queue, window, logger, hooks);
        tray->init();
        session->start();
        return QTest::qWaitFor([this] { return session->state().status == SessionStatus::ready; });
    }
    QString icon(const char* status) const {
        return home.filePath(QStringLiteral("vireo_tray_") + QLatin1String(status) +
                             QStringLiteral(".ico"));
    }
    QString tooltip() { return tray->trayIcon().toolTip(); }
    // Enters the chain at the feed, as if the server had just accepted the result. Printer 1 is
    // the one the fixture calls Cocina.
    void result(const char* id, JobResultStatus status,
                std::optional<QString> code = std::nullopt) {
        session->activityFeed().onActivityUpdate(JobActivityUpdate::resultAccepted(
            job(QString::fromLatin1(id), 1), status, std::move(code)));
    }

    ~Desk() {
        if (session) session->dispose();
        // A cycle still in flight uses the stores above: let it end first.
        const QDeadlineTimer deadline(20000);
        // Events keep being delivered while waiting, which a plain sleep would hold back. The
        // deadline of 20 seconds keeps a cycle that never ends from hanging the run.
        while (gate->busy() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            20);
        }
    }
};

// One result handed to the feed, `second` seconds after the first.
struct Event {
    int second = 0;
    qint64 printerId = 0;
    JobResultStatus status = JobResultStatus::failed;
};

}  // namespace

// Needed for the QTest columns of these types. QList<Event> needs no declaration of its own, as Qt
// derives it from that of Event.
Q_DECLARE_METATYPE(Event)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestFailureAlerts final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { loadFonts(); }  // and the icons
    // Turns the event loop briefly, so that late events of one test are not left for the next.
    void cleanup() { QTest::qWait(20); }

    // A ticket for a printer that refuses the connection: one notification
    // naming it and the reason, the tooltip and the warning icon; the next
    // ticket sent to it puts everything back.
    void refusedPrinterWarnsUntilItPrintsAgain() {
        Desk d;
        QVERIFY(d.ready(true));
        QCOMPARE(d.tray->status(), TrayStatus::ok);
        QCOMPARE(d.tooltip(), kTitle);

        // With the connection refused no byte reaches the printer, so the result is failed and not
        // uncertain, and the message can say outright that the ticket was not printed.
        d.printer.setMode(tpvsim::VirtualPrinter::Mode::refuse);
        d.sim->enqueueJob(1, "\x1b@uno\n");
        QTRY_COMPARE(d.notifications.size(), 1);
        QCOMPARE(d.notifications.first().title, QStringLiteral("No se pudo imprimir en Cocina"));
        QCOMPARE(
            d.notifications.first().message,
            QStringLiteral("La impresora no responde: comprueba que esté encendida y conectada. "
                           "El ticket no se imprimió."));
        QCOMPARE(d.tooltip(), kTitle + QStringLiteral("\nCocina: no responde"));
        QCOMPARE(d.tray->status(), TrayStatus::warn);
        QCOMPARE(d.tray->iconPath(), d.icon("warn"));
        const tpvsim::Json first = d.sim->results()[0]["body"];
        QVERIFY(first["status"] == "failed");
        QVERIFY(first["error_code"] == "PRINTER_NOT_REACHABLE");

        d.printer.setMode(tpvsim::VirtualPrinter::Mode::normal);
        d.sim->enqueueJob(1, "\x1b@dos\n");
        QTRY_COMPARE(d.tray->status(), TrayStatus::ok);
        QCOMPARE(d.tray->iconPath(), d.icon("ok"));
        QCOMPARE(d.tooltip(), kTitle);
        // Recovery is silent: the icon and the tooltip go back, but no second notification
        // announces it.
        QCOMPARE(d.notifications.size(), 1);
        QVERIFY(d.sim->results()[1]["body"]["status"] == "sent");
    }

    // At most one notification per printer a minute, however many tickets
    // fail; the tooltip always names the newest problem.
    void oneNotificationPerPrinterAMinute_data() {
        QTest::addColumn<QList<Event>>("events");
        QTest::addColumn<int>("notifications");
        const auto failed = JobResultStatus::failed;
        const auto uncertain = JobResultStatus::uncertain;
        // Everything falls within 60 seconds of the first failure, so only that one is shown; an
        // uncertain result counts against the limit just as a failed one does.
        QTest::newRow("a burst within the minute")
            << QList<Event>{{0, 1, failed}, {1, 1, failed}, {30, 1, uncertain}, {59, 1, failed}}
            << 1;
        // Second 59 is still held back, and second 60 is exactly late enough. That notification
        // starts a new minute, which holds back second 61: two in all.
        QTest::newRow("again once the minute is over")
            << QList<Event>{{0, 1, failed}, {59, 1, failed}, {60, 1, failed}, {61, 1, failed}} << 2;
        QTest::newRow("each printer its own minute")
            << QList<Event>{{0, 1, failed}, {1, 2, uncertain}, {2, 1, failed}, {3, 2, failed}} << 2;
        // A printed ticket ends the problem but does not forget when the last notification was
        // shown, so the failure at second 20 stays quiet.
        QTest::newRow("a ticket sent between does not start the minute again")
            << QList<Event>{{0, 1, failed}, {10, 1, JobResultStatus::sent}, {20, 1, failed}} << 1;
    }
    void oneNotificationPerPrinterAMinute() {
        QFETCH(QList<Event>, events);
        QFETCH(int, notifications);
        // Without a store the rows live in memory only. The lookup names any printer after its id,
        // so printer 2 appears as P2.
        ActivityFeed feed(
            nullptr,
            [](qint64 id) { return std::optional<QString>(QStringLiteral("P%1").arg(id)); }, 0ms);
        std::chrono::steady_clock::time_point now{};
        FailureAlerts alerts(feed, [&now] { return now; });
        int shown = 0;
        connect(&alerts, &FailureAlerts::notificationDue, this, [&shown] { ++shown; });
        for (const Event& event : events) {
            now = std::chrono::steady_clock::time_point{} + std::chrono::seconds(event.second);
            const int rows = int(feed.state().rows.size());
            feed.onActivityUpdate(JobActivityUpdate::resultAccepted(
                job(QStringLiteral("j"), event.printerId), event.status,
                QStringLiteral("PRINTER_NOT_REACHABLE")));
            // The row may arrive after the call returns. Moving the clock on before then would
            // judge this event by the time of the next one.
            QTRY_COMPARE(feed.state().rows.size(), rows + 1);
        }
        QCOMPARE(shown, notifications);
        // Every row of the table ends in a failure, so there is a problem to name. With each
        // printer in its own minute, the last event gives "P2: no responde" although its
        // notification was held back.
        const Event& last = events.last();
        QCOMPARE(alerts.lastProblemText(), QStringLiteral("P%1: no responde").arg(last.printerId));
    }

    // The reason in a few words for each code the runner reports, in both languages.
    void reasonsInPlainWords_data() {
        QTest::addColumn<JobResultStatus>("status");
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<QString>("spanish");
        QTest::addColumn<QString>("catalan");
        const auto failed = JobResultStatus::failed;
        const auto uncertain = JobResultStatus::uncertain;
        QTest::newRow("not reachable")
            << failed << std::optional(QStringLiteral("PRINTER_NOT_REACHABLE")) << "no responde"
            << "no respon";
        QTest::newRow("stopped while printing")
            << uncertain << std::optional(QStringLiteral("PRINT_TIMEOUT")) << "se cortó al imprimir"
            << "s'ha tallat en imprimir";
        QTest::newRow("connection dropped")
            << uncertain << std::optional(QStringLiteral("PRINTER_WRITE_FAILED"))
            << "se cortó al imprimir"
            << "s'ha tallat en imprimir";
        QTest::newRow("not saved here")
            << failed << std::optional(QStringLiteral("AGENT_STORAGE_FAILED"))
            << "no se pudo guardar el trabajo"
            << "no s'ha pogut desar el treball";
        QTest::newRow("bad port") << failed << std::optional(QStringLiteral("INVALID_PRINTER_PORT"))
                                  << "datos de impresión no válidos"
                                  << "dades d'impressió no vàlides";
        // With no code to go by, the wording rests on the status alone.
        QTest::newRow("recovered after a restart")
            << uncertain << std::optional<QString>() << "puede que no haya impreso"
            << "potser no ha imprès";
        // A code that has no words of its own still gets a readable phrase, never the raw code.
        QTest::newRow("unknown failure")
            << failed << std::optional(QStringLiteral("SOMETHING_NEW")) << "no imprimió"
            << "no ha imprès";
    }
    void reasonsInPlainWords() {
        QFETCH(JobResultStatus, status);
        QFETCH(std::optional<QString>, code);
        QFETCH(QString, spanish);
        QFETCH(QString, catalan);
        QCOMPARE(FailureAlerts::shortReason(status, code), spanish);
        // Taken before the Catalan texts are loaded, to compare with afterwards. The switch must
        // end with this function, since the next row begins by expecting Spanish again.
        const QString spanishSentence = FailureAlerts::longReason(status, code);
        QVERIFY(spanishSentence.endsWith(QLatin1Char('.')));
        test::Catalan inCatalan;
        QVERIFY(inCatalan.loaded());
        QCOMPARE(FailureAlerts::shortReason(status, code), catalan);
        // Shows only that the long sentence has a translation; its exact words are not checked.
        QVERIFY(FailureAlerts::longReason(status, code) != spanishSentence);
    }

    // Opening the window counts as seeing the problem.
    void openingTheWindowClearsTheWarning() {
        Desk d;
        QVERIFY(d.ready(false));
        d.result("a", JobResultStatus::uncertain, QStringLiteral("PRINT_TIMEOUT"));
        QTRY_COMPARE(d.tray->status(), TrayStatus::warn);
        QCOMPARE(d.tooltip(), kTitle + QStringLiteral("\nCocina: se cortó al imprimir"));
        QCOMPARE(d.notifications.size(), 1);
        // An uncertain result gets a more careful title than a failed one, since the ticket may be
        // on paper after all.
        QCOMPARE(d.notifications.first().title,
                 QStringLiteral("Puede que no se haya impreso en Cocina"));

        d.tray->showWindow();
        QCOMPARE(d.tray->status(), TrayStatus::ok);
        QCOMPARE(d.tooltip(), kTitle);
        QCOMPARE(d.tray->iconPath(), d.icon("ok"));
    }

    // Without a notification area nothing else changes.
    void withoutNotificationAreaNothingChanges() {
        Desk d;
        QVERIFY(d.ready(false, false));
        d.result("a", JobResultStatus::failed, QStringLiteral("PRINTER_NOT_REACHABLE"));
        // Waiting for the row proves that the result got through; without it the checks below
        // could pass simply because nothing had happened yet.
        QTRY_COMPARE(d.session->activityFeed().state().rows.size(), 1);
        QCOMPARE(d.tray->failureAlerts(), nullptr);
        QCOMPARE(d.tray->status(), TrayStatus::ok);
        QCOMPARE(d.tooltip(), kTitle);
        QVERIFY(d.notifications.isEmpty());
    }
};

// The window and the tray icon need a QApplication, so the main function without a GUI would not
// do here.
QTEST_MAIN(TestFailureAlerts)
#include "tst_failure_alerts.moc"
