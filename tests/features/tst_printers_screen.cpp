/*
 * Runs the printers screen over a session with a simulated POS server and checks what the operator
 * sees, what the server holds and what the log says. A test starts the server, then calls
 * startSession() on a Desk, then open(), which needs that session to build the screen; after that
 * it presses and types by object name. Saves, deletions and scans finish later through the event
 * loop, so their results are awaited with the QTRY macros. The toast is global and outlives a
 * screen, so it is removed before each test.
 */
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>

#include "app/busy_controller.h"
#include "app/session_controller.h"
#include "app/windows_bridge_controller.h"
#include "core/services/network_printer_scanner.h"
#include "core/storage/credential_store.h"
#include "core/storage/windows_bridge_store.h"
#include "features/printers/network_scan_dialog.h"
#include "features/printers/printer_form_drawer.h"
#include "features/printers/printers_screen.h"
#include "support/await.h"
#include "support/catalan.h"
#include "support/fake_raw_spooler.h"
#include "support/in_memory_secure_store.h"
#include "support/session_desk.h"
#include "theme/theme.h"
#include "widgets/vireo_switch.h"
#include "widgets/kit_dialog.h"
#include "widgets/toast.h"
#include "widgets/vireo_button.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

using test::toastText;

// The server and the scanned device use two different loopback addresses, so the device found by a
// scan cannot be mistaken for the server itself.
const std::string kHost = "127.0.0.62";
const QString kDevice = QStringLiteral("127.0.0.63");

// Listening on port 0 lets the system choose. The probe closes on return, so the port is not held:
// the caller either listens on it or lets the scan look for it. A failed listen gives 0.
quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::AnyIPv4, 0) ? probe.serverPort() : 0;
}

// The names of the server's printers, in its order.
QStringList serverNames(const tpvsim::TpvSim& sim) {
    QStringList names;
    // Kept in a local because the loop runs over a part of it; a temporary could be gone before
    // the first name is read.
    const tpvsim::Json config = sim.config();
    for (const auto& printer : config["printers"]) names << QString::fromStdString(printer["name"]);
    return names;
}

// The printers screen over a real session against the POS server double.
struct Desk : test::SessionDesk {
    // Members are destroyed in reverse order: first the screen, then the bridge it was given, then
    // the store the bridge was built on. Reordering them would break that.
    WindowsBridgeStore bridgeStore{secure};
    std::unique_ptr<WindowsBridgeController> bridge;
    std::unique_ptr<PrintersScreen> screen;
    // Read when a scanner is made, not when the screen opens, so a test has to set it before it
    // presses the scan button.
    quint16 scanPort = 0;

    // Hides the base method to fix the server's address. The token may be null, for a session with
    // no configuration.
    bool startSession(const char* token) { return SessionDesk::startSession(token, kHost.c_str()); }
    // Needs startSession() first, as it dereferences the session. A failed check in here only
    // leaves open(), not the test that called it.
    void open(QSize size = {1100, 800}) {
        bridge = std::make_unique<WindowsBridgeController>(std::make_shared<test::FakeRawSpooler>(), bridgeStore,
                                                           logger);
        PrintersScreen::Services services{*session, busy, logger, *bridge};
        // A scan of one loopback address, on the one port a device listens on.
        services.makeScanner = [this] {
            NetworkScanSettings settings;
            settings.ports = {scanPort};
            // Answers with no name for each address, so a scan does no real name lookup and gives
            // the same result on any network.
            auto lookup = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
            return new NetworkPrinterScanner([] { return QStringList{QStringLiteral("127.0.0")}; }, settings,
                                             lookup);
        };
        screen = std::make_unique<PrintersScreen>(services);
        screen->resize(size);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }
    // Returns null when nothing matches, and the helpers below use the result directly, so the
    // names passed to them must exist. deleteDialog() is the one that turns null into an answer:
    // no dialog is open.
    template <typename T>
    T* find(const QString& name) const {
        return screen->findChild<T*>(name);
    }
    // Selects the old text so that the first key replaces it. An empty text sends no keys and so
    // leaves the field as it was. The keys go straight to the field, whether or not it has focus.
    void type(const char* field, const QString& text) const {
        auto* edit = find<QLineEdit>(QString::fromLatin1(field));
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Calls the button's click() instead of sending a mouse event, so the button's position and
    // the window's state do not matter. A disabled button still does nothing.
    void press(const char* button) const { find<VireoButton>(QString::fromLatin1(button))->click(); }
    // Buttons have the same names in each row, so the row is found first by the printer's id and
    // the button is searched inside it.
    void pressInRow(qint64 id, const char* button) const {
        auto* row = find<QWidget>(QStringLiteral("printerRow-%1").arg(id));
        auto* clickable = row->findChild<QAbstractButton*>(QString::fromLatin1(button));
        clickable->click();
    }
    // Searched afresh on each call, because the dialog is gone once it has been answered.
    KitDialog* deleteDialog() const { return find<KitDialog>(QStringLiteral("deletePrinterDialog")); }
    // Taken from the printers the screen holds, not from its labels, so shortened or translated
    // text does not affect it.
    QStringList shownNames() const {
        QStringList names;
        for (const Printer& printer : screen->shownPrinters()) names << printer.name;
        return names;
    }
};

using Answer = std::function<void(KitDialog&)>;

}  // namespace

// Lets deletingAsksFirst carry an Answer in a data column. The macro has to stand at global scope,
// hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Answer)

class TestPrintersScreen final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every control a keyboard reaches can be named by a screen reader.
    void everyFocusableControlHasAName() {
        // The server is declared before the Desk, so it outlives the session that talks to it.
        // Most tests here follow the same order, and use one token for both the fixture and the
        // session.
        tpvsim::TpvSim sim(test::simFixture("tok-a11y"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-a11y"));
        d.open();
        // Opens the form first, so that its controls are searched along with those of the list.
        d.pressInRow(1, "printerEdit");
        QCOMPARE(test::unnamedFocusable(d.screen.get()), QStringList());
    }

    // QtTest runs this once before the first test, wherever it is declared. Fonts and style sheet
    // affect text widths, so they have to be in place before a layout is measured.
    void initTestCase() {
        loadFonts();
        qApp->setStyleSheet(applicationStyleSheet());
        markKeyboardFocus(*qApp);
    }
    // Runs before each test and each data row. A toast left from the previous one could otherwise
    // satisfy a toastText() check too early. Deleting null is harmless when there is none.
    void init() { delete currentToast(); }
    // What the last steps queued (a dialog's answer, a store's reply) runs
    // before the next test, so no operation stays suspended.
    void cleanup() { QTest::qWait(20); }

    void withoutAConfigurationTheListSaysSo() {
        Desk d;
        // No server is started and there is no token, so the screen has nothing to list.
        QVERIFY(d.startSession(nullptr));
        d.open();
        QVERIFY(d.find<QLabel>(QStringLiteral("printersEmpty"))->isVisible());
        QCOMPARE(d.find<QLabel>(QStringLiteral("printersEmpty"))->text(), QStringLiteral("Sin impresoras todavía."));
        QVERIFY(d.shownNames().isEmpty());
    }

    // A new printer with only a name and an address: created on the server,
    // the list reloaded, the form closed, the operator told. The name holds
    // a "%1", which the log line must keep as typed.
    void addingAPrinter() {
        tpvsim::TpvSim sim(test::simFixture("tok-a"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-a"));
        d.open();
        d.press("printersAdd");
        QVERIFY(d.screen->isFormOpen());
        // No id means the save will create a printer; editing sets the id of the row.
        QVERIFY(!d.screen->editingId());
        // The blanks at both ends are there to be removed: the server, the toast and the log all
        // get the name without them.
        d.type("printerName", QStringLiteral("  Barra %1  "));
        d.type("printerHost", QStringLiteral("192.168.1.40"));
        d.press("formSave");
        QTRY_VERIFY(!d.screen->isFormOpen());
        // The new printer comes after the one from the fixture.
        QCOMPARE(serverNames(sim), (QStringList{QStringLiteral("Caja"), QStringLiteral("Barra %1")}));
        QCOMPARE(d.shownNames(), serverNames(sim));
        QCOMPARE(toastText(), QStringLiteral("Impresora \"Barra %1\" guardada."));
        // The port was not typed, so the log line also shows that the form's default of 9100 was
        // used.
        QVERIFY(d.logLines().filter(QStringLiteral("impresora añadida: \"Barra %1\" (192.168.1.40:9100)")).size() == 1);
        QVERIFY(!d.screen->isSaving());
    }

    // Names come from the server: markup in one is shown as typed, never
    // drawn (nor an image it names loaded), in the list and in the toast.
    void markupInANameIsShownAsText() {
        tpvsim::TpvSim sim(test::simFixture("tok-m"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-m"));
        d.open();
        d.press("printersAdd");
        const QString name = QStringLiteral("<b>Barra</b><img src=\"file:///etc/hostname\">");
        d.type("printerName", name);
        d.type("printerHost", QStringLiteral("192.168.1.40"));
        d.press("formSave");
        QTRY_VERIFY(!d.screen->isFormOpen());
        QVERIFY(d.shownNames().contains(name));
        QList<QLabel*> labels = d.screen->findChildren<QLabel*>();
        // The toast may not be a child of the screen, so its labels are added separately.
        if (QWidget* toast = currentToast()) labels += toast->findChildren<QLabel*>();
        bool shown = false;
        for (QLabel* label : labels) {
            if (!label->text().contains(QLatin1Char('<'))) continue;  // nothing that could be read as markup
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName() + label->text()));
            shown = shown || label->text().contains(name);  // the toast says it whole
        }
        // Without this the loop could pass having checked no label at all, for example if the name
        // were shown nowhere.
        QVERIFY(shown);
    }

    // A long name is cut at the width its row gives it: the list never
    // scrolls sideways, the name keeps a column of its own beside (or above)
    // the details, and the label keeps the name whole.
    void aLongNameFitsItsRow_data() {
        QTest::addColumn<QSize>("window");
        // The narrow window is below the 600 pixels that speaksCatalan finds compact, so the two
        // rows cover both ways of laying out a printer.
        QTest::newRow("narrow") << QSize(560, 700);
        QTest::newRow("wide") << QSize(1100, 700);
    }
    void aLongNameFitsItsRow() {
        QFETCH(QSize, window);
        tpvsim::TpvSim sim(test::simFixture("tok-n"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-n"));
        d.open(window);
        d.press("printersAdd");
        const QString name = QStringLiteral("Impresora de la barra del fondo, junto a la cafetera grande de la terraza");
        d.type("printerName", name);
        d.type("printerHost", QStringLiteral("192.168.1.41"));
        d.press("formSave");
        QTRY_VERIFY(!d.screen->isFormOpen());
        QTRY_VERIFY(d.shownNames().contains(name));
        // The rows were just rebuilt after the save; the short wait lets their layout settle
        // before it is measured.
        QTest::qWait(50);
        for (QWidget* row : d.screen->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^printerRow-")))) {
            QVERIFY2(row->width() <= d.screen->width(), qPrintable(QString::number(row->width())));
            auto* label = row->findChild<QLabel*>(QStringLiteral("printerName"));
            QVERIFY(label->width() <= row->width());
            // A lower limit as well as an upper one: a name squeezed to almost nothing would fit
            // its row and overlap nothing, yet could not be read.
            QVERIFY2(label->width() >= 100, qPrintable(QString::number(label->width())));
            for (QWidget* other : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                // Hidden neighbours are skipped because they take no room in the layout and their
                // geometry may be out of date.
                if (other == label || !other->isVisible()) continue;
                QVERIFY2(!label->geometry().intersects(other->geometry()),
                         qPrintable(QString::fromLatin1(other->metaObject()->className()) + QLatin1Char(' ') + other->objectName()));
            }
        }
        bool whole = false;
        // Compares the label's text, not what is painted, so the shortening has to happen while
        // drawing and must not replace the stored name.
        for (QLabel* label : d.screen->findChildren<QLabel*>(QStringLiteral("printerName"))) {
            whole = whole || label->text() == name;
        }
        QVERIFY(whole);
    }

    // An invalid form sends nothing and keeps the form open.
    void anInvalidFormSendsNothing() {
        tpvsim::TpvSim sim(test::simFixture("tok-b"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-b"));
        d.open();
        d.press("printersAdd");
        // Two errors at once: the name stays empty and the underscore makes the host invalid.
        d.type("printerHost", QStringLiteral("cocina_1"));
        // Counted just before the save, so the requests made while starting the session do not
        // matter.
        const int before = sim.requestCount();
        d.press("formSave");
        // There is no event to wait for when nothing should happen, so a fixed wait gives an
        // unwanted request time to arrive.
        QTest::qWait(100);
        QVERIFY(d.screen->isFormOpen());
        QCOMPARE(sim.requestCount(), before);
        QCOMPARE(serverNames(sim), QStringList{QStringLiteral("Caja")});
    }

    // Edited meanwhile on another computer: the save is refused, the list is
    // reloaded behind the form, the operator's values stay, and saving again
    // goes through against the new configuration.
    void aConflictingEditKeepsTheFormAndSavesOnTheSecondTry() {
        tpvsim::TpvSim sim(test::simFixture("tok-c"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-c"));
        d.open();
        d.pressInRow(1, "printerEdit");
        QCOMPARE(d.screen->editingId(), std::optional<qint64>(1));
        d.type("printerName", QStringLiteral("Caja nueva"));
        // Changes the server's configuration behind the screen's back, after the form was opened
        // and filled in. The screen's copy is now out of date, which is what makes the first save
        // fail.
        tpvsim::Json printers = sim.config()["printers"];
        printers[0]["name"] = "Caja de otro equipo";
        sim.changeConfig({{"printers", printers}});

        d.press("formSave");
        QTRY_COMPARE(toastText(),
                     QStringLiteral("Otro equipo cambió la configuración. Se recargó — revisa y guarda de nuevo."));
        QVERIFY(d.screen->isFormOpen());
        QVERIFY(!d.screen->isSaving());
        QCOMPARE(d.screen->editingId(), std::optional<qint64>(1));
        QCOMPARE(d.find<QLineEdit>(QStringLiteral("printerName"))->text(), QStringLiteral("Caja nueva"));
        // The list already shows the other computer's name while the form above still holds the
        // operator's. The reload must not refill the form.
        QCOMPARE(d.shownNames(), QStringList{QStringLiteral("Caja de otro equipo")});

        d.press("formSave");
        QTRY_VERIFY(!d.screen->isFormOpen());
        // The second save is based on the reloaded configuration, so it is accepted and the
        // operator's name replaces the other one.
        QCOMPARE(serverNames(sim), QStringList{QStringLiteral("Caja nueva")});
        QVERIFY(d.logLines().filter(QStringLiteral("impresora 1 editada: \"Caja nueva\" (127.0.0.1:9100)")).size() == 1);
    }

    void aRefusedSaveShowsTheServersMessage() {
        tpvsim::TpvSim sim(test::simFixture("tok-d"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-d"));
        d.open();
        // Makes the server answer the save with a 422 and its own message, which has to reach both
        // the toast and the log word for word.
        tpvsim::Fault refusal;
        refusal.status = 422;
        refusal.code = "VALIDATION_ERROR";
        refusal.message = "Ya existe una impresora con ese nombre.";
        refusal.retryable = false;
        sim.setFault("printers", refusal);
        // Nothing is typed: saving an unchanged form still goes to the server.
        d.pressInRow(1, "printerEdit");
        d.press("formSave");
        QTRY_COMPARE(toastText(), QStringLiteral("Ya existe una impresora con ese nombre."));
        QVERIFY(d.screen->isFormOpen());
        QVERIFY(!d.screen->isSaving());
        QVERIFY(d.logLines()
                    .filter(QStringLiteral("fallo al guardar impresora \"Caja\": Ya existe una impresora con ese nombre."))
                    .size() == 1);
    }

    // Only "Eliminar" deletes; cancelling or dismissing sends nothing.
    void deletingAsksFirst_data() {
        // Each row carries the action to take on the open dialog, the names that must remain and
        // the toast expected. An empty toast means that none may appear.
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("toast");
        QTest::newRow("Eliminar") << Answer([](KitDialog& dialog) {
            dialog.findChild<VireoButton*>(QStringLiteral("deleteConfirm"))->click();
        }) << QStringList{} << QStringLiteral("Impresora \"Caja\" eliminada.");
        QTest::newRow("Cancelar") << Answer([](KitDialog& dialog) {
            dialog.findChild<VireoButton*>(QStringLiteral("deleteCancel"))->click();
        }) << QStringList{QStringLiteral("Caja")} << QString();
        QTest::newRow("click outside") << Answer([](KitDialog& dialog) { dialog.clickOutside(); })
                                       << QStringList{QStringLiteral("Caja")} << QString();
    }
    void deletingAsksFirst() {
        QFETCH(Answer, answer);
        QFETCH(QStringList, left);
        QFETCH(QString, toast);
        tpvsim::TpvSim sim(test::simFixture("tok-e"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-e"));
        d.open();
        d.pressInRow(1, "printerDelete");
        QVERIFY(d.deleteDialog() != nullptr);
        QCOMPARE(d.deleteDialog()->titleLabel()->text(), QStringLiteral("¿Eliminar \"Caja\"?"));
        answer(*d.deleteDialog());
        // For the two rows with no toast this passes at once, so the wait after it is what gives a
        // wrongly sent deletion time to show up.
        QTRY_COMPARE(toastText(), toast);
        QTest::qWait(100);
        QCOMPARE(serverNames(sim), left);
        QCOMPARE(d.shownNames(), left);
    }

    void aConflictingDeleteReloadsAndSaysSo() {
        tpvsim::TpvSim sim(test::simFixture("tok-f"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-f"));
        d.open();
        // The rename happens after the screen loaded its list, so the deletion is sent against an
        // old configuration.
        tpvsim::Json printers = sim.config()["printers"];
        printers[0]["name"] = "Caja renombrada";
        sim.changeConfig({{"printers", printers}});
        d.pressInRow(1, "printerDelete");
        d.deleteDialog()->findChild<VireoButton*>(QStringLiteral("deleteConfirm"))->click();
        QTRY_COMPARE(toastText(), QStringLiteral("Otro equipo cambió la configuración. Se recargó — repite la acción si "
                                                 "todavía hace falta."));
        // The printer is still there under its new name: a refused deletion is not repeated by
        // itself, as the toast tells the operator.
        QCOMPARE(serverNames(sim), QStringList{QStringLiteral("Caja renombrada")});
        QCOMPARE(d.shownNames(), QStringList{QStringLiteral("Caja renombrada")});
    }

    // Going to another screen and back leaves an open form as it was.
    void anOpenFormSurvivesNavigation() {
        tpvsim::TpvSim sim(test::simFixture("tok-n"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-n"));
        d.open();
        d.pressInRow(1, "printerEdit");
        d.type("printerName", QStringLiteral("Caja nueva"));
        // Hiding and showing the screen has the effect of moving to another one and back.
        d.screen->hide();
        d.screen->show();
        QVERIFY(d.screen->isFormOpen());
        QVERIFY(d.screen->form()->isVisible());
        QCOMPARE(d.find<QLineEdit>(QStringLiteral("printerName"))->text(), QStringLiteral("Caja nueva"));
        // The form must also remember which printer it edits: the save renames the existing one
        // and does not add a second.
        d.press("formSave");
        QTRY_VERIFY(!d.screen->isFormOpen());
        QCOMPARE(serverNames(sim), QStringList{QStringLiteral("Caja nueva")});
    }

    // The screen goes (a new pairing drops the shell's screens) while the
    // server is still answering a save, a deletion or a test page: the work
    // ends without touching it (the sanitizer build checks), and the
    // server's side and the log line still happen.
    void goneInTheMiddle_data() {
        // The endpoint is the one whose answer is delayed and the button is the one pressed in the
        // row. An empty logged column means that no log line is checked, as for the test page.
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("logged");
        QTest::newRow("save") << QStringLiteral("printers") << QStringLiteral("printerEdit")
                              << QStringList{QStringLiteral("Caja nueva")}
                              << QStringLiteral("impresora 1 editada: \"Caja nueva\"");
        QTest::newRow("delete") << QStringLiteral("printers") << QStringLiteral("printerDelete") << QStringList{}
                                << QStringLiteral("impresora \"Caja\" eliminada");
        QTest::newRow("test page") << QStringLiteral("printer_test") << QStringLiteral("printerTest")
                                   << QStringList{QStringLiteral("Caja")} << QString();
    }
    void goneInTheMiddle() {
        QFETCH(QString, endpoint);
        QFETCH(QString, button);
        QFETCH(QStringList, left);
        QFETCH(QString, logged);
        tpvsim::TpvSim sim(test::simFixture("tok-m"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-m"));
        d.open();
        tpvsim::Fault delay;
        // Holding the answer back for 300 ms leaves time to destroy the screen while the request
        // is still under way.
        delay.kind = tpvsim::Fault::Kind::delay;
        delay.delayMs = 300;
        sim.setFault(endpoint.toStdString(), delay);
        d.pressInRow(1, button.toLatin1().constData());
        // A save and a deletion need a second step in the form or the dialog. The test page starts
        // with the row's button alone, so it has no branch here.
        if (button == QStringLiteral("printerEdit")) {
            d.type("printerName", QStringLiteral("Caja nueva"));
            d.press("formSave");
        } else if (button == QStringLiteral("printerDelete")) {
            d.deleteDialog()->findChild<VireoButton*>(QStringLiteral("deleteConfirm"))->click();
        }
        // Waits until the operation has really begun. Destroying the screen earlier could cancel
        // the step before any request was sent, and the test would prove nothing.
        QTRY_COMPARE(d.busy.state(), 1);
        d.screen.reset();
        // The count falls back to 0 only if the operation ends properly without its screen; one
        // left suspended would keep the state at 1.
        QTRY_COMPARE(d.busy.state(), 0);
        QTest::qWait(100);
        // With the screen gone there is nobody to tell, so the result goes to the log but not to a
        // toast.
        QCOMPARE(toastText(), QString());
        QCOMPARE(serverNames(sim), left);
        if (!logged.isEmpty()) QCOMPARE(d.logLines().filter(logged).size(), 1);
        // The server must have received the page exactly once.
        if (endpoint == QStringLiteral("printer_test")) QCOMPARE(sim.jobs().size(), size_t(1));
    }

    // A device picked in the scan starts a new printer at its address and
    // port, with no name: the name must still be typed before saving.
    void aScannedDeviceStartsANewPrinter() {
        tpvsim::TpvSim sim(test::simFixture("tok-g"));
        QVERIFY(sim.start(kHost));
        Desk d;
        // The port is chosen before the device listens on it and before the scan reads it.
        d.scanPort = freePort();
        // A listening socket is enough to be found; it sends nothing and prints nothing.
        QTcpServer device;
        QVERIFY(device.listen(QHostAddress(kDevice), d.scanPort));
        QVERIFY(d.startSession("tok-g"));
        d.open();
        d.press("printersScan");
        auto* dialog = d.find<NetworkScanDialog>(QStringLiteral("networkScanDialog"));
        QVERIFY(dialog != nullptr);
        // The button appears only once the device has been found. The scan makes real connection
        // attempts, so it gets 10 seconds instead of the default 5.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->findChildren<VireoButton*>(QStringLiteral("scanAdd")).isEmpty(), 10000);
        dialog->findChild<VireoButton*>(QStringLiteral("scanAdd"))->click();
        QTRY_VERIFY(d.screen->isFormOpen());
        QVERIFY(!d.screen->editingId());
        QCOMPARE(d.find<QLineEdit>(QStringLiteral("printerHost"))->text(), kDevice);
        QCOMPARE(d.find<QLineEdit>(QStringLiteral("printerPort"))->text(), QString::number(d.scanPort));
        QCOMPARE(d.find<QLineEdit>(QStringLiteral("printerName"))->text(), QString());
        // Address and port are filled in, so the missing name is the reason the check fails.
        QVERIFY(!d.screen->form()->validateAll());
    }

    // A device that is already one of the centre's printers is marked so and
    // offers nothing to add.
    void aScannedPrinterAlreadyAddedIsMarked() {
        // The Desk comes first here because the fixture needs its scan port: the stored printer
        // must have the same address and port as the listening device to count as already added.
        Desk d;
        d.scanPort = freePort();
        tpvsim::Json fixture = test::simFixture("tok-y");
        fixture["config"]["printers"][0]["host"] = kDevice.toStdString();
        fixture["config"]["printers"][0]["port"] = d.scanPort;
        tpvsim::TpvSim sim(fixture);
        QVERIFY(sim.start(kHost));
        QTcpServer device;
        QVERIFY(device.listen(QHostAddress(kDevice), d.scanPort));
        QVERIFY(d.startSession("tok-y"));
        d.open();
        d.press("printersScan");
        auto* dialog = d.find<NetworkScanDialog>(QStringLiteral("networkScanDialog"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->findChild<QLabel*>(QStringLiteral("scanAlreadyAdded")) != nullptr, 10000);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("scanAlreadyAdded"))->text(), QStringLiteral("Ya añadida"));
        // Looked at after the mark has appeared, so the device is known to have been found and the
        // absence of a button means something.
        QVERIFY(dialog->findChildren<VireoButton*>(QStringLiteral("scanAdd")).isEmpty());
    }

    // A new printer at the address and port of one the centre has is
    // warned about, never refused; editing a printer does not warn about
    // itself.
    void anAddressInUseIsWarnedAbout() {
        tpvsim::TpvSim sim(test::simFixture("tok-z"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-z"));
        d.open();
        d.press("printersAdd");
        auto* warning = d.find<QLabel>(QStringLiteral("printerAddressTaken"));
        QVERIFY(!warning->isVisible());
        d.type("printerName", QStringLiteral("Otra"));
        // The blanks must be ignored in the comparison. The port is left at its default, which is
        // also the one of the fixture's printer, so address and port both match.
        d.type("printerHost", QStringLiteral(" 127.0.0.1 "));
        QTRY_VERIFY(warning->isVisible());
        // The warning does not make the form invalid.
        QVERIFY(d.screen->form()->validateAll());
        // Another port at the same address is another printer, so the warning goes away even
        // though the host has not changed.
        d.type("printerPort", QStringLiteral("9101"));
        QVERIFY(!warning->isVisible());
        d.screen->closeForm();
        // Printer 1 has exactly this address and port, so the comparison has to leave out the
        // printer being edited.
        d.pressInRow(1, "printerEdit");
        QVERIFY(!d.find<QLabel>(QStringLiteral("printerAddressTaken"))->isVisible());
    }

    // Without a mouse: Escape closes the form, Enter saves it; the icon-only buttons (edit,
    // delete, close) are named for a screen reader, in the language shown.
    void keyboardAndScreenReader() {
        tpvsim::TpvSim sim(test::simFixture("tok-k"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-k"));
        d.open();
        // Focus is checked throughout this test, and only an active window can hold it.
        d.screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.screen.get()));
        auto* row = d.find<QWidget>(QStringLiteral("printerRow-1"));
        QCOMPARE(row->findChild<QAbstractButton*>(QStringLiteral("printerEdit"))->accessibleName(), QStringLiteral("Editar"));
        QCOMPARE(row->findChild<QAbstractButton*>(QStringLiteral("printerDelete"))->accessibleName(),
                 QStringLiteral("Eliminar"));
        // Opening the form takes the keyboard into it; closing gives it back
        // (ringed, as it was reached with the keyboard).
        giveKeyboardFocus(d.find<QWidget>(QStringLiteral("printersAdd")));
        d.pressInRow(1, "printerEdit");
        auto* name = d.find<QLineEdit>(QStringLiteral("printerName"));
        QTRY_VERIFY(name->hasFocus());
        QCOMPARE(d.screen->form()->findChild<QAbstractButton*>(QStringLiteral("formClose"))->accessibleName(),
                 QStringLiteral("Cerrar"));
        // Sent to the field, not to the form, because that is where the keyboard is when the
        // operator presses it.
        QTest::keyClick(name, Qt::Key_Escape);
        QVERIFY(!d.screen->isFormOpen());
        QCOMPARE(QApplication::focusWidget(), d.find<QWidget>(QStringLiteral("printersAdd")));
        QVERIFY(hasKeyboardFocus(d.find<QWidget>(QStringLiteral("printersAdd"))));
        // Enter in a field saves, as the button does.
        d.pressInRow(1, "printerEdit");
        // Focus is set by hand so that Enter comes from inside a field of the reopened form.
        d.find<QLineEdit>(QStringLiteral("printerName"))->setFocus();
        d.type("printerName", QStringLiteral("Caja principal"));
        QTest::keyClick(d.find<QLineEdit>(QStringLiteral("printerName")), Qt::Key_Return);
        QTRY_VERIFY(!d.screen->isFormOpen());
        QCOMPARE(serverNames(sim), QStringList{QStringLiteral("Caja principal")});
        // Every control of the screen is reached with Tab; while the form
        // covers it, Tab goes round the form's own controls only (switches
        // included) in reading order, and Space flips a switch. The delete
        // dialog keeps Tab to itself and Escape cancels it.
        d.find<QWidget>(QStringLiteral("printersAdd"))->setFocus(Qt::TabFocusReason);
        // keyboardProblems() returns a list of complaints, so an empty list means that Tab reaches
        // what it should.
        QCOMPARE(test::keyboardProblems(d.screen.get()), QStringList());
        d.pressInRow(1, "printerEdit");
        d.find<QWidget>(QStringLiteral("formClose"))->setFocus(Qt::TabFocusReason);
        const QList<QWidget*> walk = test::tabWalk(d.screen->form());
        QCOMPARE(test::keyboardProblems(d.screen->form()), QStringList());
        // Only some relations are checked (the close icon first, name before host, switches before
        // the buttons, cancel and save last), so a field can be added in between without changing
        // the test.
        QStringList order;
        for (QWidget* control : walk) order << control->objectName();
        QCOMPARE(order.first(), QStringLiteral("formClose"));
        QVERIFY(order.indexOf(QStringLiteral("printerName")) < order.indexOf(QStringLiteral("printerHost")));
        QVERIFY(order.indexOf(QStringLiteral("cutSwitch")) < order.indexOf(QStringLiteral("formCancel")));
        QCOMPARE(order.mid(order.size() - 2), (QStringList{QStringLiteral("formCancel"), QStringLiteral("formSave")}));
        auto* cut = d.find<VireoSwitch>(QStringLiteral("cutSwitch"));
        // Read first and then compared with its opposite, so the test does not depend on how the
        // fixture sets the cut.
        const bool cutBefore = cut->value();
        cut->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cut, Qt::Key_Space);
        QCOMPARE(cut->value(), !cutBefore);
        // The switch has to look like a check box to a screen reader, and its checked state has to
        // follow the key press, not just the drawing.
        QAccessibleInterface* asRead = QAccessible::queryAccessibleInterface(cut);
        QCOMPARE(asRead->role(), QAccessible::CheckBox);
        QCOMPARE(bool(asRead->state().checked), !cutBefore);
        // Closes the form with the switch flipped but not saved.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!d.screen->isFormOpen());
        d.pressInRow(1, "printerDelete");
        QVERIFY(d.deleteDialog() != nullptr);
        QVERIFY(QTest::qWaitForWindowActive(d.deleteDialog()));
        // The dialog opens with the focus on the cancelling button, so the destructive one is not
        // where the keyboard starts.
        QTRY_COMPARE(QApplication::focusWidget(), d.deleteDialog()->findChild<QWidget*>(QStringLiteral("deleteCancel")));
        QCOMPARE(test::keyboardProblems(d.deleteDialog()), QStringList());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(d.deleteDialog() == nullptr);
        // Escape sent no deletion: the printer saved earlier in this test is still there.
        QCOMPARE(serverNames(sim), QStringList{QStringLiteral("Caja principal")});

        // Switched on while the screen already exists, so the form has to take its accessible
        // names from the current language and not keep those it was first built with.
        test::Catalan catalan;
        d.pressInRow(1, "printerEdit");
        QCOMPARE(d.screen->form()->findChild<QAbstractButton*>(QStringLiteral("formClose"))->accessibleName(),
                 QStringLiteral("Tancar"));
    }

    void speaksCatalan() {
        // In place before the screen is built, and destroyed after it.
        test::Catalan catalan;
        QVERIFY(catalan.loaded());
        tpvsim::TpvSim sim(test::simFixture("tok-h"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-h"));
        // 600 pixels wide is enough to get the compact layout, so the Catalan texts are checked in
        // that one.
        d.open({600, 800});
        QVERIFY(d.screen->isCompact());
        QCOMPARE(d.find<QLabel>(QStringLiteral("printersTitle"))->text(), QStringLiteral("Impressores"));
        QCOMPARE(d.find<QLabel>(QStringLiteral("printersSubtitle"))->text(),
                 QStringLiteral("Impressores físiques vinculades a aquest centre."));
        QCOMPARE(d.find<VireoButton>(QStringLiteral("printersAdd"))->text(), QStringLiteral("Afegir impressora"));
        QCOMPARE(d.find<VireoButton>(QStringLiteral("printersScan"))->text(), QStringLiteral("Cercar a la xarxa"));
        QCOMPARE(d.find<QLabel>(QStringLiteral("printerDrawer"))->text(), QStringLiteral("Calaix"));
        d.pressInRow(1, "printerDelete");
        QCOMPARE(d.deleteDialog()->titleLabel()->text(), QStringLiteral("Vols eliminar \"Caja\"?"));
        // Answers the dialog so that it does not stay open when the test ends.
        d.deleteDialog()->findChild<VireoButton*>(QStringLiteral("deleteCancel"))->click();
    }
};

// Supplies main(). The moc file follows because the Q_OBJECT class is defined here and not in a
// header.
QTEST_MAIN(TestPrintersScreen)
#include "tst_printers_screen.moc"
