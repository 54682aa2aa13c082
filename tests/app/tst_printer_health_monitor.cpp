/*
 * Tests how often and when a monitor asks network printers for their status, and how the answers
 * reach the dashboard, the printers screen and a technician's status report. A desk runs two
 * virtual printers and a server double on one loopback address, starts a session from them, then
 * builds the monitor on that session. The job runner and the monitor share one gate, whose printer
 * lines show when a printer is being written to. Tests set a printer's mode or health, then
 * compare chip texts, connection counts or the status JSON and its text. The status tests at the
 * end feed the report hand-made bridge states, mostly without starting the desk.
 */
#include <QApplication>
#include <QHostInfo>
#include <QTest>

#include <QDeadlineTimer>

#include <algorithm>
#include <memory>

#include "app/activity_feed.h"
#include "app/agent_commands.h"
#include "app/current_screen.h"
#include "app/job_runner_factory.h"
#include "app/printer_health_monitor.h"
#include "app/windows_bridge_controller.h"
#include "core/services/job_runner.h"
#include "core/storage/activity_log_store.h"
#include "core/storage/job_queue_store.h"
#include "core/storage/printer_cache_store.h"
#include "core/storage/windows_bridge_store.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/printers/printers_screen.h"
#include "support/await.h"
#include "support/catalan.h"
#include "support/fake_raw_spooler.h"
#include "support/session_desk.h"
#include "theme/theme.h"
#include "virtual_printer.h"
#include "widgets/printer_health_chip.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

const std::string kHost = "127.0.0.77";
using VirtualHealth = tpvsim::VirtualPrinter::Health;
using VirtualMode = tpvsim::VirtualPrinter::Mode;

// The waits below are multiples of this: two intervals (300 ms) let a question in flight end or an
// answer grow old, and five (750 ms) give a monitor that is asking several chances to show it.
constexpr auto kInterval = 150ms;

// The server double, whose printers are virtual printers on loopback, a
// session over it with its job runner, and the monitor sharing the runner's
// gate, asking often.
struct HealthDesk : test::SessionDesk {
    // Members go in reverse order of declaration, so the monitor is destroyed first and the
    // printers last, after the server and the gate.
    tpvsim::VirtualPrinter printer;
    tpvsim::VirtualPrinter other;
    std::unique_ptr<tpvsim::TpvSim> sim;
    JobQueueStore queue{dir.filePath(QStringLiteral("queue"))};
    PrinterCacheStore printerCache{dir.filePath(QStringLiteral("cache"))};
    // One gate for both sides: the runner is built with it in start() and the monitor gets the
    // same pointer. With a gate each, neither could see that the other holds a printer.
    std::shared_ptr<JobCycleGate> gate = std::make_shared<JobCycleGate>();
    // Read through a callback given to the monitor, so a test can change the list after start().
    QList<int> bridgePorts;
    // Null until start() has succeeded, because it needs the session. The destructor copes with a
    // desk that was never started.
    std::unique_ptr<PrinterHealthMonitor> monitor;

    // Printer 1 on `printer`, printer 2 on `other`.
    bool start(const char* token) {
        // The printers come first because their ports are written into the configuration the
        // server hands out.
        if (!printer.start(kHost) || !other.start(kHost)) return false;
        tpvsim::Json fixture = test::simFixture(token);
        tpvsim::Json first = fixture["config"]["printers"][0];
        first["host"] = kHost;
        first["port"] = printer.port();
        // Copied after host and port were set, so the second printer shares everything with the
        // first but its id, name and port.
        tpvsim::Json second = first;
        second["id"] = 2;
        second["name"] = "Cocina";
        second["port"] = other.port();
        // Replaces the fixture's whole list, so the session knows exactly these two printers, in
        // this order.
        fixture["config"]["printers"] = tpvsim::Json::array({first, second});
        sim = std::make_unique<tpvsim::TpvSim>(fixture);
        if (!sim->start(kHost)) return false;
        SessionOptions options;
        JobRunnerSettings runner;
        // Short times, so that a job held up in a printer fails within a test's patience: 3000 ms
        // for the flush is below the 5000 ms that noProbeDuringWrite allows for it.
        runner.tick = 100ms;
        runner.printerConnect = 1000ms;
        runner.printerFlush = 3000ms;
        options.runnerFactory = makeJobRunnerFactory(queue, logger, gate, runner);
        options.printerCache = &printerCache;
        // On failure the monitor is left unbuilt, and the test's QVERIFY on start() ends it there.
        if (!startSession(token, kHost.c_str(), options)) return false;
        PrinterHealthOptions health;
        health.interval = kInterval;
        health.probe = PrinterProbeTimeouts{.connect = 500ms, .answer = 300ms, .hold = 600ms};
        // The monitor is given the session itself, not a copy, so it has to be built after the
        // session and dropped before it. The callback captures the desk, which therefore must not
        // move.
        monitor = std::make_unique<PrinterHealthMonitor>(*session, gate, [this] { return bridgePorts; }, health);
        return true;
    }
    // Counts from zero, so index 0 is printer 1. It needs a loaded configuration, and at() throws
    // for an index past the end.
    const Printer& configured(int index) const { return session->state().config->printers.at(index); }

    ~HealthDesk() {
        // The session is null when start() was not called or stopped early. It is disposed of but
        // not yet destroyed, since the monitor still refers to it and the loop below reads its
        // configuration.
        if (session) session->dispose();
        monitor.reset();
        // A cycle or a question still in flight uses what is above: let it end.
        const QDeadlineTimer deadline(20000);
        // Waits while a job cycle runs or while any configured printer's line is taken, by a job
        // or by a question. The configuration is tested first because a session may have none. The
        // deadline keeps a stuck line from hanging the whole test run.
        while ((gate->busy() || (session && session->state().config &&
                                 std::any_of(session->state().config->printers.cbegin(),
                                             session->state().config->printers.cend(),
                                             [this](const Printer& p) {
                                                 return gate->printerLines().isTaken(p.endpoint());
                                             }))) &&
               !deadline.hasExpired()) {
            // Events are processed between the checks so that work which ends through the event
            // loop can end; a plain sleep would block it until the deadline.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        }
    }
};

// A screen shown in a window of its own, as the shell would show it.
void show(QWidget& screen) {
    screen.resize(1100, 720);
    screen.show();
    // A failure here returns from this helper only. The test is marked as failed, but its
    // remaining lines still run.
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
}

// Finds the printer's row by object name, "printerRow-1" for printer 1, and the chip inside it. A
// missing row, a missing chip and a hidden chip all give an empty text, so a screen has to be on
// show before its chip can be compared.
QString chipText(QWidget& screen, int printerId) {
    auto* row = screen.findChild<QWidget*>(QStringLiteral("printerRow-%1").arg(printerId));
    auto* chip = row != nullptr ? row->findChild<PrinterHealthChip*>() : nullptr;
    return chip != nullptr && chip->isVisible() ? chip->text() : QString();
}

}  // namespace

// Lets these types travel as test data columns. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(tpvsim::VirtualPrinter::Health)
Q_DECLARE_METATYPE(tpvsim::VirtualPrinter::Mode)
Q_DECLARE_METATYPE(vireo::RawSupport)

class TestPrinterHealthMonitor final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so every screen is built with the application's fonts and
    // style sheet.
    void initTestCase() {
        loadFonts();
        qApp->setStyleSheet(applicationStyleSheet());
    }

    // Each state of the virtual printer, as the dashboard's card and the
    // printers screen's row show it; nothing before the first answer.
    void chips_data() {
        // Two knobs per row: the mode says how the printer treats connections, the health what it
        // reports when asked. The last column is the text expected on both screens.
        QTest::addColumn<VirtualMode>("mode");
        QTest::addColumn<VirtualHealth>("health");
        QTest::addColumn<QString>("chip");
        QTest::newRow("ready") << VirtualMode::normal << VirtualHealth::ready << QStringLiteral("Lista");
        QTest::newRow("near end") << VirtualMode::normal << VirtualHealth::nearEnd << QStringLiteral("Poco papel");
        QTest::newRow("paper out") << VirtualMode::normal << VirtualHealth::paperOut << QStringLiteral("Sin papel");
        QTest::newRow("cover open") << VirtualMode::normal << VirtualHealth::coverOpen
                                    << QStringLiteral("Tapa abierta");
        QTest::newRow("error") << VirtualMode::normal << VirtualHealth::error << QStringLiteral("Error");
        // Silence and refusal are told apart: a printer in normal mode that reports nothing is
        // "Sin estado", while one in refuse mode is "No responde", whatever its health.
        QTest::newRow("silent") << VirtualMode::normal << VirtualHealth::silent << QStringLiteral("Sin estado");
        QTest::newRow("switched off") << VirtualMode::refuse << VirtualHealth::ready << QStringLiteral("No responde");
    }
    void chips() {
        QFETCH(VirtualMode, mode);
        QFETCH(VirtualHealth, health);
        QFETCH(QString, chip);
        HealthDesk d;
        QVERIFY(d.start("tok-chips"));
        // Set before any screen is shown, so the first answer already carries the row's state and
        // no earlier "Lista" can appear.
        d.printer.setHealth(health);
        d.printer.setMode(mode);
        CurrentScreen current;
        DashboardScreen dashboard(*d.session, d.session->activityFeed(), current, d.busy, *d.monitor);
        WindowsBridgeStore bridgeStore{d.secure};
        // The printers screen needs a bridge controller even though this test shares nothing; a
        // fake spooler keeps the computer's real printers out of it.
        WindowsBridgeController bridge(std::make_shared<test::FakeRawSpooler>(), bridgeStore, d.logger);
        PrintersScreen::Services services{*d.session, d.busy, d.logger, bridge};
        // The dashboard takes the monitor in its constructor, the printers screen through this
        // field. Both read the same monitor, so their chips must agree.
        services.health = d.monitor.get();
        PrintersScreen printers(services);
        QCOMPARE(chipText(dashboard, 1), QString());  // nothing until the first answer
        show(dashboard);
        show(printers);
        QTRY_COMPARE(chipText(dashboard, 1), chip);
        QTRY_COMPARE(chipText(printers, 1), chip);
        // Printer 2 was left alone, so its chip must say ready in every row; this catches an
        // answer credited to the wrong printer.
        QTRY_COMPARE(chipText(dashboard, 2), QStringLiteral("Lista"));
        // The virtual printer counts status questions apart, in statusConnections(), so this list
        // holds only connections of the printing kind.
        QVERIFY(d.printer.connections().empty());  // asked, never printed on
    }

    // A job stalled in the printer: while it is being written, that printer
    // is not asked (the other one is); once the write ended, it is again.
    void noProbeDuringWrite() {
        HealthDesk d;
        QVERIFY(d.start("tok-stall"));
        // Set before the job is queued, so that the job's very first connection is the one held
        // up.
        d.printer.setMode(VirtualMode::stall);
        // 4 << 20 is 4,194,304 bytes. A short document could fit in the socket buffers and count
        // as written although the printer reads nothing.
        d.sim->enqueueJob(1, std::string(4 << 20, 'x'));
        QTRY_COMPARE(d.printer.connections().size(), size_t(1));  // the job's connection, held up
        // The test object serves as the viewer, with no screen needed. It joins only once the job
        // holds the printer, so the monitor's first question already finds the line taken.
        d.monitor->addViewer(this);
        const size_t otherBefore = d.other.statusConnections();
        QTest::qWait(int(kInterval.count()) * 5);
        // The control for the checks that follow: without questions to the other printer, silence
        // towards the stalled one would prove nothing.
        QVERIFY(d.other.statusConnections() > otherBefore);  // the monitor is asking
        QVERIFY(d.gate->printerLines().isTaken(d.configured(0).endpoint()));
        QCOMPARE(d.printer.connections().size(), size_t(1));  // and nobody else knocked on the stalled one
        // The line is freed when the attempt to write ends, though the printer is still stalled;
        // only then is the mode set back to normal.
        QTRY_VERIFY_WITH_TIMEOUT(!d.gate->printerLines().isTaken(d.configured(0).endpoint()), 5000);
        d.printer.setMode(VirtualMode::normal);
        // The viewer is still registered, so the monitor must come back to this printer by itself.
        QTRY_VERIFY_WITH_TIMEOUT(d.printer.statusConnections() > 0, 5000);
        d.monitor->removeViewer(this);
    }

    // Hidden in the notification area: nothing is asked, and asking starts
    // again when the window comes back.
    void noProbeWhileHidden() {
        HealthDesk d;
        QVERIFY(d.start("tok-hidden"));
        CurrentScreen current;
        DashboardScreen dashboard(*d.session, d.session->activityFeed(), current, d.busy, *d.monitor);
        show(dashboard);
        // Proves that the visible dashboard made the monitor ask; otherwise the quiet after hiding
        // would mean nothing.
        QTRY_VERIFY(d.printer.statusConnections() > 0);
        dashboard.hide();
        QTest::qWait(int(kInterval.count()) * 2);  // a question in flight ends
        const size_t asked = d.printer.statusConnections();
        QVERIFY(!d.monitor->isWatching());
        // Five intervals, 750 ms: a monitor that went on asking would have raised the count
        // several times.
        QTest::qWait(int(kInterval.count()) * 5);
        QCOMPARE(d.printer.statusConnections(), asked);
        dashboard.show();
        // Compared with the count taken while hidden, so only a new question satisfies it.
        QTRY_VERIFY(d.printer.statusConnections() > asked);
    }

    // The port this computer's bridge serves is never asked, even on an
    // address of this computer other than 127.0.0.1.
    void bridgePortNeverAsked() {
        HealthDesk d;
        QVERIFY(d.start("tok-bridge"));
        // Declares printer 1's own port as the bridge's. The printer really listens there, so a
        // wrong question would be answered and counted.
        d.bridgePorts = {d.printer.port()};
        d.monitor->addViewer(this);
        // More than two questions to the other printer means at least three, by when printer 1
        // would have had its turn.
        QTRY_VERIFY(d.other.statusConnections() > 2);
        QCOMPARE(d.printer.statusConnections(), size_t(0));
        // A printer that is not asked has no health at all, which is different from one that
        // failed to answer.
        QVERIFY(!d.monitor->health(d.configured(0)).has_value());
        d.monitor->removeViewer(this);
    }

    // A technician's status asks the printers there and then (not the one
    // the bridge serves) and says what each answered and what the bridge
    // shares; once the TPV cannot be reached, the printers of its last
    // configuration are still listed, unasked.
    void aStatusSaysWhatThePrintersAnswered() {
        HealthDesk d;
        QVERIFY(d.start("tok-status"));
        d.printer.setHealth(VirtualHealth::paperOut);
        // One printer answers with a state and the other refuses the connection, so the report has
        // to carry both an answer and a failure.
        d.other.setMode(VirtualMode::refuse);
        ActivityLogStore activity(d.dir.filePath(QStringLiteral("activity.json")));
        WindowsBridgeStore bridgeStore{d.secure};
        // The stored name matters later: when the bridge serves nothing, the report still names
        // this printer.
        test::await(bridgeStore.save(QStringLiteral("USB Caja")));
        WindowsBridgeState bridge;
        bridge.servingPrinter = QStringLiteral("USB Caja");
        bridge.port = 9100;
        // The bridge callback returns a copy of the local variable at each call, so changing that
        // variable below changes what the next status reports.
        AgentCommands::Sources sources{*d.session, d.queue, activity, d.logger, {}, d.monitor.get(),
                                       [&bridge] { return std::optional(bridge); }, &bridgeStore, &d.printerCache, nullptr};
        AgentCommands commands(sources);

        Json status = test::await(commands.status());
        QVERIFY(status["printers_from"] == "tpv");
        QVERIFY(status["printers"][0]["health"] == "paper_out");
        QVERIFY(status["printers"][0]["checked_at"].is_string());
        QVERIFY(status["printers"][1]["health"] == "no_answer");
        // The whole object is compared, so an added or a lost key fails too. What the bridge does
        // not know is reported as null, or as "unknown" for the raw support.
        QVERIFY(status["bridge"] == Json({{"printer", "USB Caja"}, {"port", 9100}, {"state", "serving"},
                                          {"error", nullptr}, {"raw", "unknown"}, {"raw_note", nullptr},
                                          {"printer_state", nullptr}, {"jobs_in_error", nullptr},
                                          {"firewall", nullptr}}));
        QVERIFY(status["tpv"]["generation"].is_number_integer() && status["tpv"]["min_agent_version"] == "1.0.0");
        QVERIFY(status["agent_version"] == "1.0.0");
        const QString text = AgentCommands::statusText(status);
        // The match stops at the opening bracket, so what follows it in the line is left
        // unchecked.
        QVERIFY2(text.contains(QStringLiteral("Caja — %1:%2 · sin papel (")
                                   .arg(QString::fromStdString(kHost))
                                   .arg(d.printer.port())),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Impresora USB compartida: USB Caja en el puerto 9100 · compartiendo")));
        QVERIFY(d.monitor->isWatching() == false);  // asked for the status only

        // The bridge's own port is not asked; a failed share says why.
        d.bridgePorts = {d.printer.port()};
        // The printer would now answer ready, so a report that still says paper_out shows that it
        // was not asked.
        d.printer.setHealth(VirtualHealth::ready);
        bridge = WindowsBridgeState{};
        bridge.errorMessage = QStringLiteral("El puerto 9100 está en uso");
        // Without this wait an unchanged answer might only mean that the last one was still fresh.
        QTest::qWait(int(kInterval.count()) * 2);  // due again
        status = test::await(commands.status());
        QVERIFY(status["printers"][0]["health"] == "paper_out");  // the earlier answer, not asked again
        QVERIFY(status["bridge"]["state"] == "not_serving" && status["bridge"]["printer"] == "USB Caja" &&
                status["bridge"]["error"] == "El puerto 9100 está en uso");

        // The TPV gone: a session that cannot load the configuration lists
        // the printers it remembered, and none from another TPV.
        d.session->dispose();
        d.sim->stop();
        SessionOptions unreachable;
        unreachable.printerCache = &d.printerCache;
        unreachable.apiTimeouts = ApiTimeouts{500ms, 500ms};
        // Built on the same credentials, so it belongs to the same TPV as the remembered printers.
        // With the server stopped it can only end in configError.
        SessionController later(d.credentials, d.logger, unreachable);
        later.start();
        QTRY_VERIFY_WITH_TIMEOUT(later.state().status == SessionStatus::configError, 5000);
        // No monitor and no bridge callback, as when no agent is running: the printers come out as
        // not_checked and the bridge as agent_not_running.
        AgentCommands headless(AgentCommands::Sources{later, d.queue, activity, d.logger, {}, nullptr, {},
                                                      &bridgeStore, &d.printerCache, nullptr});
        status = test::await(headless.status());
        QVERIFY(status["printers_from"] == "cache");
        QCOMPARE(status["printers"].size(), size_t(2));
        QVERIFY(status["printers"][1]["name"] == "Cocina" && status["printers"][1]["health"] == "not_checked");
        QVERIFY(status["bridge"]["state"] == "agent_not_running");
        QVERIFY(AgentCommands::statusText(status).contains(QStringLiteral("de la última configuración cargada")));
        // Saved under another origin. The session's own origin then finds nothing, so the list is
        // empty and its source null.
        d.printerCache.save(QStringLiteral("http://127.0.0.99"), QStringLiteral("Otro"), {Printer{}});
        status = test::await(headless.status());
        QVERIFY(status["printers"].empty() && status["printers_from"].is_null());
        later.dispose();
    }

    // A stored share whose printer's driver cannot take raw documents says
    // so in the status, from the running bridge's listing or, with no agent
    // running, from the spooler itself; a driver that filters is noted.
    void aStatusSaysWhatTheSharedPrintersDriverTakes_data() {
        QTest::addColumn<bool>("agentRunning");
        QTest::addColumn<RawSupport>("raw");
        QTest::addColumn<QString>("rawName");
        QTest::addColumn<QString>("line");  // the bridge's lines of the text
        // Taken from the controller itself, so the rows check where a note appears and not its
        // wording.
        const QString refused = WindowsBridgeController::rawSupportNote(RawSupport::refuses);
        const QString filters = WindowsBridgeController::rawSupportNote(RawSupport::filters);
        const QString idle = QStringLiteral("Impresora USB compartida: USB Caja en el puerto 9100 · ");
        // Here the refusal is already part of the bridge's error text, so the expected line has no
        // separate "Nota:" after it, unlike the rows without an agent.
        QTest::newRow("running, XPS driver: the refusal says it once")
            << true << RawSupport::refuses << QStringLiteral("refuses")
            << idle + QStringLiteral("sin compartir: No se puede compartir \"USB Caja\": ") + refused;
        QTest::newRow("not running, XPS driver")
            << false << RawSupport::refuses << QStringLiteral("refuses")
            << idle + QStringLiteral("sin compartir: el agente no está en marcha\n  Nota: ") + refused;
        QTest::newRow("not running, CUPS queue with a driver")
            << false << RawSupport::filters << QStringLiteral("filters")
            << idle + QStringLiteral("sin compartir: el agente no está en marcha\n  Nota: ") + filters;
        QTest::newRow("not running, raw queue") << false << RawSupport::accepts << QStringLiteral("accepts")
                                                << idle + QStringLiteral("sin compartir: el agente no está en marcha\n");
    }
    void aStatusSaysWhatTheSharedPrintersDriverTakes() {
        QFETCH(bool, agentRunning);
        QFETCH(RawSupport, raw);
        QFETCH(QString, rawName);
        QFETCH(QString, line);
        HealthDesk d;
        // Neither this session nor the desk is started: what the report says of the bridge must
        // not depend on a configuration.
        SessionController session(d.credentials, d.logger);
        ActivityLogStore activity(d.dir.filePath(QStringLiteral("activity.json")));
        WindowsBridgeStore bridgeStore{d.secure};
        test::await(bridgeStore.save(QStringLiteral("USB Caja")));
        auto spooler = std::make_shared<test::FakeRawSpooler>();
        spooler->installed = {QStringLiteral("Cocina"), QStringLiteral("USB Caja")};
        spooler->raw.insert(QStringLiteral("USB Caja"), raw);
        AgentCommands::Sources sources{session, d.queue, activity, d.logger, {}, nullptr, {}, &bridgeStore,
                                       &d.printerCache, nullptr};
        WindowsBridgeState running;
        // Exactly one source is set in each row: the running bridge's state, or the spooler to be
        // asked directly.
        if (agentRunning) {
            // The state the running bridge holds after refusing the restore.
            running.availablePrinters = spooler->installed;
            running.rawSupport.insert(QStringLiteral("USB Caja"), raw);
            running.errorMessage = QStringLiteral("No se puede compartir \"USB Caja\": ") +
                                   WindowsBridgeController::rawSupportNote(raw);
            sources.bridge = [&running] { return std::optional(running); };
        } else {
            sources.spooler = spooler;
        }
        AgentCommands commands(sources);
        const Json status = test::await(commands.status());
        QCOMPARE(QString::fromStdString(status["bridge"]["raw"].get<std::string>()), rawName);
        const QString note = WindowsBridgeController::rawSupportNote(raw);
        // Raw support that calls for no remark has an empty note, and the JSON then carries null,
        // not an empty string.
        QVERIFY(note.isEmpty() ? status["bridge"]["raw_note"].is_null()
                               : status["bridge"]["raw_note"] == note.toStdString());
        const QString text = AgentCommands::statusText(status);
        // The added line break makes the match reach the end of the line, so nothing may follow
        // the expected words. Rows that already end in one are left as they are.
        QVERIFY2(text.contains(line + (line.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n"))),
                 qPrintable(text));
    }

    // What the spooler says of the printer being shared is in the status,
    // as a network printer's health is.
    void aStatusSaysHowTheSharedPrinterIs() {
        const test::Spanish spanish;  // its file has the forms of a count
        QVERIFY(spanish.loaded());
        HealthDesk d;
        SessionController session(d.credentials, d.logger);
        ActivityLogStore activity(d.dir.filePath(QStringLiteral("activity.json")));
        WindowsBridgeState running;
        running.servingPrinter = QStringLiteral("USB Caja");
        running.port = 9100;
        running.printerState = SpoolerPrinterState{PrinterHealth::paused, 1};
        // The store of the shared printer is null here, so the name in the report can only come
        // from the running state.
        AgentCommands commands(AgentCommands::Sources{session, d.queue, activity, d.logger, {}, nullptr,
                                                      [&running] { return std::optional(running); }, nullptr,
                                                      &d.printerCache, nullptr});
        Json status = test::await(commands.status());
        QVERIFY(status["bridge"]["printer_state"] == "paused" && status["bridge"]["jobs_in_error"] == 1);
        QString text = AgentCommands::statusText(status);
        QVERIFY2(text.contains(QStringLiteral("USB Caja en el puerto 9100 · compartiendo · en pausa\n  1 documento en "
                                              "error en la cola del sistema: nada de lo que va detrás se imprime "
                                              "hasta que se borre o se reinicie.\n")),
                 qPrintable(text));
        // A default state reads as ready with no job in error. The text then adds nothing, which
        // the line break right after "compartiendo" checks.
        running.printerState = SpoolerPrinterState{};
        status = test::await(commands.status());
        QVERIFY(status["bridge"]["printer_state"] == "ready" && status["bridge"]["jobs_in_error"] == 0);
        text = AgentCommands::statusText(status);
        QVERIFY2(text.contains(QStringLiteral("USB Caja en el puerto 9100 · compartiendo\n")), qPrintable(text));

        // The firewall's word on the port served, and what a technician does about it.
        running.firewall = FirewallReach::blockedByRule;
        status = test::await(commands.status());
        QVERIFY(status["bridge"]["firewall"] == "blocked_by_rule");
        text = AgentCommands::statusText(status);
        QVERIFY2(text.contains(QStringLiteral("compartiendo\n  El firewall de Windows no deja que otros equipos "
                                              "lleguen al puerto 9100; como administrador, vireo-agent "
                                              "--firewall-allow 9100 lo permite.\n")),
                 qPrintable(text));
        running.firewall = FirewallReach::publicNetwork;
        text = AgentCommands::statusText(test::await(commands.status()));
        QVERIFY2(text.contains(QStringLiteral("  Windows trata esta red como pública")), qPrintable(text));
        // A reachable port is reported in the JSON but left out of the text, since the technician
        // has nothing to do about it.
        running.firewall = FirewallReach::reachable;
        status = test::await(commands.status());
        QVERIFY(status["bridge"]["firewall"] == "reachable");
        text = AgentCommands::statusText(status);
        QVERIFY2(text.contains(QStringLiteral("USB Caja en el puerto 9100 · compartiendo\n")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("firewall")));
    }

    void ownBridge_data() {
        // Each row is checked against a bridge on port 9100 only, so the answer is true when the
        // host is this computer and the port is 9100.
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("own");
        QTest::newRow("loopback") << QStringLiteral("127.0.0.1") << 9100 << true;
        QTest::newRow("another loopback address") << QStringLiteral("127.0.0.77") << 9100 << true;
        // Mixed case on purpose: the host name has to match whatever its capitals.
        QTest::newRow("localhost by name") << QStringLiteral("LocalHost") << 9100 << true;
        QTest::newRow("IPv6 loopback") << QStringLiteral("::1") << 9100 << true;
        // Looked up at run time, so the row holds on any computer.
        QTest::newRow("this computer's name") << QHostInfo::localHostName() << 9100 << true;
        QTest::newRow("loopback, another port") << QStringLiteral("127.0.0.1") << 9101 << false;
        QTest::newRow("another computer") << QStringLiteral("192.0.2.10") << 9100 << false;
    }
    void ownBridge() {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, own);
        QCOMPARE(PrinterHealthMonitor::isOwnBridge(host, port, {9100}), own);
    }

    // Runs after every test row and gives the event loop 20 ms for what the row left queued.
    void cleanup() { QTest::qWait(20); }
};

// The widgets need an application object, which this macro creates before running the tests.
QTEST_MAIN(TestPrinterHealthMonitor)
#include "tst_printer_health_monitor.moc"
