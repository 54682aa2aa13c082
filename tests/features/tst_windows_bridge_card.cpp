/*
 * Works the printer-sharing card as an operator would and checks what it then shows, in Spanish
 * and in Catalan. Fixture builds a real controller over a fake spooler and an in-memory store,
 * waits for the printer list, then puts the card on top with a made-up list of network addresses.
 * Clicks go from the card to the controller, and the tests read the outcome back from the
 * controller's state and from child widgets found by object name. Answers arrive through the event
 * loop, so checks made after a click mostly retry until they hold. FakeFirewall supplies what a
 * FirewallCheck reads before and after permission is asked for.
 */
#include <QComboBox>
#include <QLabel>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <atomic>
#include <memory>

#include "app/windows_bridge_controller.h"
#include "core/services/app_logger.h"
#include "core/services/firewall_check.h"
#include "core/storage/windows_bridge_store.h"
#include "features/printers/windows_bridge_card.h"
#include "support/catalan.h"
#include "support/fake_raw_spooler.h"
#include "support/in_memory_secure_store.h"
#include "widgets/printer_health_chip.h"
#include "widgets/vireo_button.h"

using namespace vireo;

using Interfaces = QList<InterfaceAddress>;
// Test data columns travel as meta-types, so a type used in addColumn and QFETCH is declared here,
// at global scope, ahead of its first use.
Q_DECLARE_METATYPE(Interfaces)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Listening on port 0 lets the system pick an unused port. The probe closes as the function
// returns, which leaves the number free for the card to open later; nothing reserves it in
// between. If listening fails the result is 0.
quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::AnyIPv4, 0) ? probe.serverPort() : 0;
}

InterfaceAddress entry(const char* address, QNetworkInterface::InterfaceFlags flags = QNetworkInterface::IsUp) {
    return {QHostAddress(QLatin1String(address)), flags};
}

// The card over a controller with a fake spooler; it shares on a free port.
struct Fixture {
    // Declaration order matters: the logger needs the directory's path, the store needs the secure
    // store, and the controller is built over the store and the logger. Members are destroyed in
    // reverse, so whatever is used outlives its user.
    QTemporaryDir logs;
    AppLogger logger{logs.path()};
    test::InMemorySecureStore secure;
    WindowsBridgeStore store{secure};
    // Shared with the controller, so a test can change the printers, their states or the hold
    // after construction and the controller meets the change the next time it asks.
    std::shared_ptr<test::FakeRawSpooler> spooler = std::make_shared<test::FakeRawSpooler>();
    std::unique_ptr<WindowsBridgeController> controller;
    std::unique_ptr<WindowsBridgeCard> card;
    // Set before the constructor's body runs, because the card takes it there. Tests also put it
    // into the texts they expect, as the number differs from run to run.
    quint16 port = freePort();

    // The defaults describe the plain case: one LAN address, no driver marks, no firewall check
    // and a spooler that answers at once. A test passes just what it needs to differ.
    explicit Fixture(QStringList installed, Interfaces interfaces = {entry("192.168.1.20")},
                     QHash<QString, RawSupport> raw = {}, FirewallCheck* firewall = nullptr, bool holdListing = false) {
        spooler->installed = std::move(installed);
        // The hold, like the printers and their marks, has to be in place before the controller
        // exists: the listing starts without any further call from here, so a later hold could
        // miss it.
        if (holdListing) spooler->hold();
        spooler->raw = std::move(raw);
        // The constants are the controller's own and are spelled out just to reach the last
        // argument, the firewall.
        controller = std::make_unique<WindowsBridgeController>(
            spooler, store, logger, nullptr, WindowsBridgeController::kRestoreRetry,
            WindowsBridgeController::kRestoreAttempts, BridgeSources{}, WindowsBridgeController::kStateInterval, firewall);
        // Lets the list arrive before the card is built, so tests can read the choice straight
        // away without retrying. A timeout is ignored here and shows up in the test's own checks.
        // With the listing held, this would wait the full 5 s for nothing.
        if (!holdListing) static_cast<void>(QTest::qWaitFor([this] { return controller->state().printersListed; }, 5000));
        // The card asks this function for the addresses instead of the machine's network, so the
        // address line is the same on every computer.
        card = std::make_unique<WindowsBridgeCard>(*controller, nullptr, [interfaces] { return interfaces; }, port);
        card->resize(640, 300);
        card->show();
    }
    // The card goes first, while the controller it refers to is still alive; the event loop then
    // runs for a moment with controller and store both in place.
    ~Fixture() {
        card.reset();
        QTest::qWait(20);  // the store's last reply, before the store goes
    }

    // A label that is missing or hidden gives an empty string, so an empty result means the
    // operator reads nothing there. Visibility is taken relative to the card: a label counts as
    // shown even while the card itself is hidden, unless it or a parent below the card was hidden.
    QString text(const char* name) const {
        const auto* label = card->findChild<QLabel*>(QLatin1String(name));
        return label != nullptr && label->isVisibleTo(card.get()) ? label->text() : QString();
    }
    // False for a missing widget as well as for a hidden one. An object name changed in the card
    // must be changed here too, or a check that something is not shown goes on passing.
    bool shown(const char* name) const {
        const auto* widget = card->findChild<QWidget*>(QLatin1String(name));
        return widget != nullptr && widget->isVisibleTo(card.get());
    }
    // Returned whether or not it is visible, and null if no child has that name; the tests use the
    // pointer without checking it.
    QComboBox* printers() const { return card->findChild<QComboBox*>(QStringLiteral("bridgePrinters")); }
    VireoButton* button(const char* name) const { return card->findChild<VireoButton*>(QLatin1String(name)); }
};

// A firewall that keeps the agent out until the elevated run has allowed it,
// and how that run ends. The reader and the run are called on threads of
// their own.
struct FakeFirewall {
    // The facts the reader gives until a run succeeds, the facts it gives from then on, and what
    // the run itself reports.
    FirewallFacts before;
    FirewallFacts after;
    FirewallElevationFacts run;
    // Atomic because the reader and the run use it from different threads; shared so that both
    // functions keep it alive by themselves. It also lets the const check() hand out something
    // that changes later.
    std::shared_ptr<std::atomic<bool>> allowed = std::make_shared<std::atomic<bool>>(false);

    // Everything is copied into locals and captured by value, so the functions never reach back
    // into this object from another thread.
    FirewallCheck* check() const {
        const auto was = allowed;
        const FirewallFacts closed = before;
        const FirewallFacts open = after;
        const FirewallElevationFacts ran = run;
        // Always holds a value: this reader never stands for a firewall that could not be read.
        return new FirewallCheck([was, closed, open] { return std::optional(*was ? open : closed); },
                                 [was, ran](int) {
                                     // The real outcome function judges the run, so a declined or
                                     // failed run leaves the flag down and the reader keeps giving
                                     // the earlier facts. The flag is raised before the result is
                                     // returned, so a reading made after the run sees the new
                                     // facts.
                                     if (firewallAllowOutcomeOf(ran) == FirewallAllowOutcome::allowed) *was = true;
                                     return ran;
                                 },
                                 kProgram);
    }

    // Both the check and the rules from agentRule use this path, so the rules are about the very
    // program being checked.
    static inline const QString kProgram = QStringLiteral("C:\\Vireo\\vireo-agent.exe");
};

// Facts with a single network profile, private unless told otherwise. An empty rule list is a case
// of its own: on a private network nothing then lets the agent in, and the tests expect the card
// to say so.
FirewallFacts privateNetwork(std::vector<FirewallRuleFacts> rules, std::uint32_t profile = kFirewallPrivate) {
    return FirewallFacts{{FirewallProfileFacts{profile, true, false, false}}, std::move(rules)};
}

// An allow or a block rule for the agent on private and domain networks together; the public
// profile is left out.
FirewallRuleFacts agentRule(bool allow) {
    FirewallRuleFacts rule;
    rule.allow = allow;
    rule.application = FakeFirewall::kProgram;
    rule.profiles = kFirewallPrivate | kFirewallDomain;
    return rule;
}

}  // namespace

Q_DECLARE_METATYPE(FirewallFacts)
Q_DECLARE_METATYPE(FirewallElevationFacts)

class TestWindowsBridgeCard final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty optional in the second column means that no address is fit to show.
    void lanAddressSkipsLoopbackAndLinkLocal_data() {
        QTest::addColumn<Interfaces>("interfaces");
        QTest::addColumn<std::optional<QString>>("address");
        QTest::newRow("private LAN") << Interfaces{entry("127.0.0.1", QNetworkInterface::IsLoopBack),
                                                   entry("192.168.1.20")}
                                     << std::optional<QString>(QStringLiteral("192.168.1.20"));
        QTest::newRow("link-local only") << Interfaces{entry("169.254.10.3")} << std::optional<QString>();
        // Neither IPv6 address is taken, not even the one that is not link-local; the search goes
        // on to 10.0.0.7.
        QTest::newRow("IPv6 first, then IPv4") << Interfaces{entry("fe80::1"), entry("2001:db8::5"), entry("10.0.0.7")}
                                               << std::optional<QString>(QStringLiteral("10.0.0.7"));
        QTest::newRow("first of two") << Interfaces{entry("10.1.2.3"), entry("192.168.0.9")}
                                      << std::optional<QString>(QStringLiteral("10.1.2.3"));
        QTest::newRow("nothing") << Interfaces{} << std::optional<QString>();
    }
    void lanAddressSkipsLoopbackAndLinkLocal() {
        QFETCH(Interfaces, interfaces);
        QFETCH(std::optional<QString>, address);
        QCOMPARE(WindowsBridgeCard::lanAddress(interfaces), address);
    }

    // Two printers and nothing stored: the first is chosen and can be shared
    // at once; the operator's choice is what gets shared.
    void sharesTheChosenPrinterAndSaysWhere() {
        Fixture f({QStringLiteral("Caja USB"), QStringLiteral("Cocina USB")});
        QCOMPARE(f.printers()->count(), 2);
        QCOMPARE(f.printers()->currentText(), QStringLiteral("Caja USB"));
        QVERIFY(f.button("bridgeStart")->hasAction());
        QVERIFY(!f.shown("bridgeRunning"));

        f.printers()->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the test emits it to stand for the operator's pick.
        Q_EMIT f.printers()->activated(1);
        QCOMPARE(f.card->selectedPrinter(), std::optional<QString>(QStringLiteral("Cocina USB")));
        f.button("bridgeStart")->click();

        QTRY_VERIFY(f.shown("bridgeRunning"));
        QVERIFY(!f.shown("bridgePrinters"));
        QCOMPARE(f.controller->state().servingPrinter, std::optional<QString>(QStringLiteral("Cocina USB")));
        QCOMPARE(f.text("bridgeServing"), QStringLiteral("Sirviendo \"Cocina USB\""));
        QCOMPARE(f.text("bridgeAddress"),
                 QStringLiteral("En 192.168.1.20:%1 — usa esta dirección al añadir la impresora en el centro.")
                     .arg(f.port));

        f.button("bridgeStop")->click();
        QTRY_VERIFY(!f.shown("bridgeRunning"));
        QVERIFY(f.shown("bridgePrinters"));
        QVERIFY(!f.controller->state().servingPrinter);
    }

    void withoutALanAddressTheLineNamesThePortOnly() {
        Fixture f({QStringLiteral("Caja USB")}, {entry("169.254.10.3")});
        f.button("bridgeStart")->click();
        QTRY_VERIFY(f.shown("bridgeRunning"));
        QCOMPARE(f.text("bridgeAddress"),
                 QStringLiteral("En puerto %1 — usa esta dirección al añadir la impresora en el centro.").arg(f.port));
    }

    void aTakenPortIsShownAndTheCardStaysIdle() {
        Fixture f({QStringLiteral("Caja USB")});
        QTcpServer other;
        // Takes the port after the fixture has chosen it and before the card tries to open it. The
        // card notices nothing until the click, hence the check for no error in between.
        QVERIFY(other.listen(QHostAddress::AnyIPv4, f.port));
        QVERIFY(!f.shown("bridgeError"));
        f.button("bridgeStart")->click();
        QTRY_VERIFY(f.shown("bridgeError"));
        // Compared up to the colon; the reason that follows is left open.
        QVERIFY(f.controller->state().errorMessage->startsWith(
            QStringLiteral("No se pudo abrir el puerto %1: ").arg(f.port)));
        QVERIFY(f.shown("bridgePrinters"));
        QVERIFY(!f.shown("bridgeRunning"));
        // The next change of state clears it.
        f.card->findChild<QToolButton*>(QStringLiteral("bridgeRefresh"))->click();
        QTRY_VERIFY(!f.shown("bridgeError"));
    }

    void aPrinterPluggedInAppearsOnRefresh() {
        // The empty list has already been answered, so the card says there are no printers rather
        // than that it is still looking.
        Fixture f({});
        QCOMPARE(f.text("bridgeNoPrinters"), QStringLiteral("No se detectaron impresoras instaladas en Windows."));
        QVERIFY(!f.shown("bridgePrinters"));
        // Changing the spooler's list does nothing by itself; the click on refresh makes the
        // controller ask again.
        f.spooler->installed = {QStringLiteral("Nueva USB")};
        f.card->findChild<QToolButton*>(QStringLiteral("bridgeRefresh"))->click();
        QTRY_VERIFY(f.text("bridgeNoPrinters").isEmpty());
        QCOMPARE(f.printers()->currentText(), QStringLiteral("Nueva USB"));
        QVERIFY(f.button("bridgeStart")->hasAction());
    }

    // The choice marks a printer whose driver refuses raw documents and
    // will not share it, saying what to do; one that filters carries a note
    // and is shared as usual.
    void marksPrintersByWhatTheirDriverTakes() {
        // The third printer has no entry in the map and stands for one with nothing to report: its
        // name must appear without a mark.
        Fixture f({QStringLiteral("Caja USB"), QStringLiteral("Cocina USB"), QStringLiteral("Barra USB")},
                  {entry("192.168.1.20")},
                  {{QStringLiteral("Caja USB"), RawSupport::refuses}, {QStringLiteral("Cocina USB"), RawSupport::filters}});
        QCOMPARE(f.printers()->itemText(0), QStringLiteral("Caja USB — no acepta RAW"));
        QCOMPARE(f.printers()->itemText(1), QStringLiteral("Cocina USB — con controlador"));
        QCOMPARE(f.printers()->itemText(2), QStringLiteral("Barra USB"));
        // A printer that refuses raw data is still chosen when it comes first; what stops the
        // share is the button without an action. The value is the plain name, without the mark
        // shown in the list, since it is what gets shared.
        QCOMPARE(f.card->selectedPrinter(), std::optional<QString>(QStringLiteral("Caja USB")));
        QVERIFY(f.shown("bridgeRawBox"));
        QCOMPARE(f.text("bridgeRawRefused"),
                 QStringLiteral("No se puede compartir: el controlador de esta impresora no acepta datos directos "
                                "(RAW): los tickets saldrían en blanco o con caracteres sin sentido. Instala el "
                                "controlador del fabricante de la impresora o el controlador «Generic / Text Only» "
                                "de Windows y vuelve a elegirla."));
        QVERIFY(!f.button("bridgeStart")->hasAction());
        QVERIFY(!f.shown("bridgeRawNote"));

        // Moving to a printer that merely filters must take the refusal away and give the button
        // its action back.
        f.printers()->setCurrentIndex(1);
        Q_EMIT f.printers()->activated(1);
        QCOMPARE(f.card->selectedPrinter(), std::optional<QString>(QStringLiteral("Cocina USB")));
        QVERIFY(!f.shown("bridgeRawBox"));
        QVERIFY(f.text("bridgeRawNote").startsWith(QStringLiteral("Nota: esta cola de CUPS tiene un controlador propio")));
        QVERIFY(f.button("bridgeStart")->hasAction());
        f.button("bridgeStart")->click();
        QTRY_VERIFY(f.shown("bridgeRunning"));
        QCOMPARE(f.text("bridgeServing"), QStringLiteral("Sirviendo \"Cocina USB\""));
        f.button("bridgeStop")->click();
        QTRY_VERIFY(!f.shown("bridgeRunning"));

        f.printers()->setCurrentIndex(2);
        Q_EMIT f.printers()->activated(2);
        QVERIFY(!f.shown("bridgeRawBox") && !f.shown("bridgeRawNote"));
        QVERIFY(f.button("bridgeStart")->hasAction());
    }

    // While serving, the spooler's word on the printer is shown as a
    // network printer's health is, with what to do; a printer that is fine
    // shows nothing more than the share.
    void showsWhatTheSpoolerSaysOfTheSharedPrinter() {
        Fixture f({QStringLiteral("Caja USB")});
        // Set before the share starts, so the first answer already carries it. Both parts reach
        // the note: paused gives the first sentence, and the 2 gives "2 documentos en error" in
        // the second.
        f.spooler->setState(QStringLiteral("Caja USB"), SpoolerPrinterState{PrinterHealth::paused, 2});
        f.button("bridgeStart")->click();
        QTRY_VERIFY(f.shown("bridgePrinterStateNote"));
        // The same pointer is read again after the stop and the new share, so the card has to keep
        // this chip rather than build another.
        const auto* chip = f.card->findChild<PrinterHealthChip*>(QStringLiteral("bridgePrinterState"));
        QVERIFY(chip != nullptr);
        QCOMPARE(chip->text(), QStringLiteral("En pausa"));
        QCOMPARE(f.text("bridgePrinterStateNote"),
                 QStringLiteral("La impresora está en pausa en el sistema: reanúdala para que salgan los tickets. "
                                "2 documentos en error en la cola del sistema: nada de lo que va detrás se imprime "
                                "hasta que se borren o se reinicien."));
        SpoolerPrinterState fine;
        f.spooler->setState(QStringLiteral("Caja USB"), fine);
        // The next answer comes in 20 s; a stop and a new share ask at once.
        f.button("bridgeStop")->click();
        QTRY_VERIFY(!f.shown("bridgeRunning"));
        f.button("bridgeStart")->click();
        // Waits for the new answer to arrive before checking that the note has gone; otherwise the
        // check could pass merely because no answer had come yet.
        QTRY_COMPARE(f.controller->state().printerState, std::optional(fine));
        QVERIFY(!f.shown("bridgePrinterStateNote"));
        QVERIFY(chip->text().isEmpty());
    }

    // The printers are listed off the interface thread: until the spooler
    // answers, the card says it is looking, not that there are none.
    void saysItIsLookingUntilTheSpoolerAnswers() {
        // The last argument holds the listing, so the fixture builds the card while the printers
        // are still unknown.
        Fixture f({QStringLiteral("Caja USB")}, {entry("192.168.1.20")}, {}, nullptr, true);
        QCOMPARE(f.text("bridgeNoPrinters"), QStringLiteral("Buscando las impresoras instaladas…"));
        QVERIFY(!f.shown("bridgePrinters"));
        f.spooler->release();
        QTRY_VERIFY(f.shown("bridgePrinters"));
        QVERIFY(!f.shown("bridgeNoPrinters"));
        QCOMPARE(f.printers()->currentText(), QStringLiteral("Caja USB"));
    }

    // While serving, a firewall that keeps the other computers out is told
    // with what to do; the button asks Windows once and the card shows what
    // the firewall says afterwards, or why nothing changed.
    void saysWhenTheFirewallKeepsOthersOut_data() {
        // The first and third columns are the facts before and after a successful run, and the
        // second is the run's own report; FakeFirewall is filled from these three.
        QTest::addColumn<FirewallFacts>("before");
        QTest::addColumn<FirewallElevationFacts>("run");
        QTest::addColumn<FirewallFacts>("after");
        QTest::addColumn<QString>("told");      // the box's text; empty: no box
        QTest::addColumn<bool>("button");
        QTest::addColumn<QString>("afterwards");  // the note once the run ended; empty: the box has gone
        // The failed run below differs from this one just in its last value, 1 instead of 0, and
        // that is enough for the card to report a failure.
        const FirewallElevationFacts allowed{true, 0, 0u};
        const FirewallElevationFacts declined{false, kElevationCancelled, std::nullopt};
        const FirewallFacts open = privateNetwork({agentRule(true)});
        // The %1 stays in the text because the port is known only once the row's fixture exists;
        // the test fills it in.
        const QString blocks = QStringLiteral("Otros equipos de la red no pueden llegar a esta impresora: el firewall "
                                              "de Windows bloquea las conexiones al puerto %1.");
        QTest::newRow("reachable: nothing to say") << open << allowed << open << QString() << false << QString();
        QTest::newRow("the block Windows made, allowed")
            << privateNetwork({agentRule(false)}) << allowed << open << blocks << true << QString();
        // The facts after the run are open on purpose: they must not show, because a declined run
        // never raises the flag.
        QTest::newRow("nothing allows it, consent refused")
            << privateNetwork({}) << declined << open << blocks << true
            << QStringLiteral("Windows no dio permiso y no se cambió nada. Hace falta aceptar su aviso con una "
                              "cuenta de administrador de este equipo.");
        QTest::newRow("the run failed")
            << privateNetwork({}) << FirewallElevationFacts{true, 0, 1u} << open << blocks << true
            << QStringLiteral("No se pudo añadir la regla en el firewall de Windows. Pide ayuda al técnico.");
        // The run succeeds but the facts stay without a rule, so the card must go by the new
        // reading and not by the run's success.
        QTest::newRow("allowed, still blocked")
            << privateNetwork({}) << allowed << privateNetwork({}) << blocks << true
            << QStringLiteral("Se añadió la regla, pero el firewall sigue sin dejar pasar las conexiones: puede que "
                              "lo impida una directiva de este equipo. Pide ayuda al técnico.");
        // Without a button the test ends before any run, so the run and the facts after it play no
        // part in this row.
        QTest::newRow("a public network: no rule helps")
            << privateNetwork({}, kFirewallPublic) << allowed << open
            << QStringLiteral("Otros equipos de la red no pueden llegar a esta impresora: Windows trata esta red "
                              "como pública y su firewall no deja entrar conexiones. Márcala como red privada en "
                              "Configuración, Red e Internet.")
            << false << QString();
    }
    void saysWhenTheFirewallKeepsOthersOut() {
        QFETCH(FirewallFacts, before);
        QFETCH(FirewallElevationFacts, run);
        QFETCH(FirewallFacts, after);
        QFETCH(QString, told);
        QFETCH(bool, button);
        QFETCH(QString, afterwards);
        const FakeFirewall firewall{before, after, run};
        Fixture f({QStringLiteral("Caja USB")}, {entry("192.168.1.20")}, {}, firewall.check());
        f.button("bridgeStart")->click();
        QTRY_VERIFY(f.shown("bridgeRunning"));
        // The firewall's answer comes separately from the start of the share. Without this wait,
        // the check that no box is shown would pass before anything had been read.
        QTRY_VERIFY(f.controller->state().firewall.has_value());
        if (told.isEmpty()) {
            QVERIFY(!f.shown("bridgeFirewall"));
            return;
        }
        QVERIFY(f.shown("bridgeFirewall"));
        // The public network's text has no %1, and calling arg on a string without a placeholder
        // makes Qt print a warning.
        QCOMPARE(f.text("bridgeFirewallText"), told.contains(QLatin1String("%1")) ? told.arg(f.port) : told);
        QCOMPARE(f.shown("bridgeFirewallAllow"), button);
        if (!button) return;
        QCOMPARE(f.button("bridgeFirewallAllow")->text(), QStringLiteral("Permitir en el firewall"));
        QCOMPARE(f.text("bridgeFirewallNote"), QStringLiteral("Windows pedirá permiso de administrador una vez."));
        f.button("bridgeFirewallAllow")->click();
        // Checked without a retry: the controller has to mark the request as under way within the
        // click itself. The next two lines then wait for the run to end and for a firewall answer
        // to be present.
        QVERIFY(f.controller->state().firewallAllowing);
        QTRY_VERIFY(!f.controller->state().firewallAllowing);
        QTRY_VERIFY(f.controller->state().firewall.has_value());
        if (afterwards.isEmpty()) {
            QTRY_VERIFY(!f.shown("bridgeFirewall"));
            QCOMPARE(f.controller->state().firewall, std::optional(FirewallReach::reachable));
        } else {
            // The outcome takes the place of the note about Windows asking for permission, in the
            // same label, while the box stays up.
            QTRY_COMPARE(f.text("bridgeFirewallNote"), afterwards);
            QVERIFY(f.shown("bridgeFirewall"));
        }
    }

    // What the firewall said while the printers screen was hidden is there
    // when it is shown again.
    void aCardDrawnWhileHiddenShowsTheFirewallOnceSeen() {
        // The button is never pressed here, so the facts after a run and the run's report are mere
        // fillers.
        const FakeFirewall firewall{privateNetwork({agentRule(false)}), privateNetwork({}), {}};
        Fixture f({QStringLiteral("Caja USB")}, {entry("192.168.1.20")}, {}, firewall.check());
        f.card->hide();
        f.button("bridgeStart")->click();
        QTRY_VERIFY(f.controller->state().firewall.has_value());
        f.card->show();
        // No retry here: the box has to be in place as soon as the card is shown, drawn from the
        // answer that came while it was hidden.
        QVERIFY(f.shown("bridgeFirewall"));
        QVERIFY(f.text("bridgeFirewallText").startsWith(QStringLiteral("Otros equipos de la red no pueden llegar")));
    }

    void speaksCatalan() {
        // Created before the fixture so that the card is built with the translation in place, and
        // destroyed after it. The check on loaded() tells a missing translation apart from a wrong
        // text.
        test::Catalan catalan;
        QVERIFY(catalan.loaded());
        Fixture f({QStringLiteral("Caja USB")}, {entry("169.254.1.1")});
        QCOMPARE(f.card->findChild<QLabel*>(QStringLiteral("cardTitle"))->text(), QStringLiteral("Pont d'impressora USB"));
        QCOMPARE(f.card->findChild<QToolButton*>(QStringLiteral("bridgeRefresh"))->toolTip(),
                 QStringLiteral("Actualitzar la llista"));
        QCOMPARE(f.button("bridgeStart")->text(), QStringLiteral("Començar a compartir"));
        f.button("bridgeStart")->click();
        QTRY_VERIFY(f.shown("bridgeRunning"));
        QCOMPARE(f.text("bridgeServing"), QStringLiteral("Servint \"Caja USB\""));
        QCOMPARE(f.text("bridgeAddress"),
                 QStringLiteral("A port %1 — fes servir aquesta adreça en afegir la impressora al centre.").arg(f.port));
        QCOMPARE(f.button("bridgeStop")->text(), QStringLiteral("Aturar"));
    }

    void marksSpeakCatalan() {
        test::Catalan catalan;
        QVERIFY(catalan.loaded());
        Fixture f({QStringLiteral("Caja USB"), QStringLiteral("Cocina USB")}, {entry("169.254.1.1")},
                  {{QStringLiteral("Caja USB"), RawSupport::refuses}, {QStringLiteral("Cocina USB"), RawSupport::filters}});
        QCOMPARE(f.printers()->itemText(0), QStringLiteral("Caja USB — no accepta RAW"));
        QCOMPARE(f.printers()->itemText(1), QStringLiteral("Cocina USB — amb controlador"));
        // Prints the actual text on failure, which a bare startsWith check would not show.
        QVERIFY2(f.text("bridgeRawRefused")
                     .startsWith(QStringLiteral("No es pot compartir: el controlador d'aquesta impressora no accepta "
                                                "dades directes (RAW)")),
                 qPrintable(f.text("bridgeRawRefused")));
        f.printers()->setCurrentIndex(1);
        Q_EMIT f.printers()->activated(1);
        QVERIFY(f.text("bridgeRawNote").startsWith(QStringLiteral("Nota: aquesta cua de CUPS té un controlador propi")));
    }
};

// Creates the QApplication that widgets need; the generated moc file is included below because the
// test class is declared in this source file.
QTEST_MAIN(TestWindowsBridgeCard)
#include "tst_windows_bridge_card.moc"
