/*
 * Drives the settings screen as an operator would, by picking, clicking and saving, against a
 * simulated POS server and a local HTTPS update server. The checks read the toast, the log, the
 * draft on the screen and the settings the server ends with. Tests that need a configuration build
 * a fixture, usually with centre(), and start the simulator on kHost before the session; the
 * others pass a null token. Desk joins the parts: startSession() has to come before open(),
 * because the screen refers to the session. The update server is shared by the whole class and
 * answers from m_site.
 */
#include <QApplication>
#include <QDir>
#include <QWheelEvent>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <functional>
#include <memory>

#include "app/locale_controller.h"
#include "app/update_controller.h"
#include "core/platform/autostart.h"
#include "core/services/update_checker.h"
#include "core/storage/locale_store.h"
#include "core/utils/errors.h"
#include "core/utils/latch.h"
#include "features/settings/logs_folder_card.h"
#include "features/settings/printer_picker.h"
#include "features/settings/settings_screen.h"
#include "features/settings/update_check_card.h"
#include "support/await.h"
#include "support/catalan.h"
#include "support/http_test_server.h"
#include "support/session_desk.h"
#include "support/test_certificate.h"
#include "theme/theme.h"
#include "widgets/spinner.h"
#include "widgets/toast.h"
#include "widgets/vireo_button.h"
#include "widgets/vireo_chip.h"
#include "widgets/vireo_switch.h"

using namespace vireo;

namespace {

using test::toastText;

const std::string kHost = "127.0.0.71";
// A second loopback address, apart from the simulator's, named in the test certificate. The
// manifest rows of theManualUpdateCheck_data() repeat it with the port, so the two must change
// together.
const std::string kUpdateHost = "127.0.0.74";
constexpr int kUpdatePort = 8443;
const char* const kManifestPath = "/actualizaciones/windows/version.json";

// A paused printer is still active: pausing only adds `paused_at`. perRegisterSection_data() uses
// this to show that paused printers count.
tpvsim::Json printerJson(int id, const std::string& name, bool active = true, bool paused = false) {
    tpvsim::Json printer = {{"id", id},         {"center_id", 1},         {"name", name},
                            {"function", "caja"}, {"host", "127.0.0.1"},  {"port", 9100},
                            {"width_mm", 80},    {"drawer_enabled", true}, {"cut_enabled", true},
                            {"profile", "termica"}, {"active", active}};
    if (paused) printer["paused_at"] = "2026-12-01T10:00:00Z";
    return printer;
}

// Ids run from 1 to count and the names follow them, as in "Caja 2", which perRegisterSection()
// uses to check each row. A count of 0 gives an empty array, not null.
tpvsim::Json registers(int count) {
    tpvsim::Json list = tpvsim::Json::array();
    for (int i = 1; i <= count; ++i) list.push_back({{"id", i}, {"name", "Caja " + std::to_string(i)}});
    return list;
}

// A centre with two registers and two active printers, a default printer and
// one register with a printer of its own.
tpvsim::Json centre(const std::string& token) {
    tpvsim::Json fixture = test::simFixture(token);
    fixture["config"]["printers"] = tpvsim::Json::array({printerJson(1, "Caja"), printerJson(2, "Barra")});
    fixture["config"]["cash_registers"] = registers(2);
    // The starting point of the save tests: printer 1 by default, printer 2 for register 1, and
    // "ask" for partial receipts. The override's key is text because JSON object keys are.
    fixture["config"]["print_settings"] = {
        {"id", 1},           {"center_id", 1},          {"default_printer_id", 1}, {"default_channel", "papel"},
        {"drawer_on_cash", true}, {"drawer_on_card", false}, {"partial_receipt", "ask"}, {"locale", "es"},
        {"register_overrides", {{"1", 2}}}};
    return fixture;
}

// The update server: a manifest, or a status that is not 200.
struct UpdateSite {
    std::string manifest;
    int status = 200;
};

// The settings screen over a real session against the POS server double, with
// the interface language and the update controller it uses.
struct Desk : test::SessionDesk {
    // Order matters from here on. The screen refers to the locale and update controllers, and the
    // update controller points at its record, so each is declared after what it uses and is
    // destroyed before it.
    LocaleStore localeStore{secure};
    std::unique_ptr<LocaleController> locale;
    QTemporaryDir recordDir;
    UpdateRecordStore updateRecord{recordDir.path()};
    std::unique_ptr<UpdateController> updates;
    std::unique_ptr<SettingsScreen> screen;
    QStringList opened;       // folders the logs card asked to open
    bool folderOpens = true;  // what opening a folder answers
    // The user's and the package's autostart folders, never the session's.
    QTemporaryDir autostartDir;
    // Built from autostartDir, and the places below from this path, so the three must stay in this
    // order. The two folders do not exist until writeEntry() or the program makes them.
    std::filesystem::path autostartRoot{autostartDir.path().toStdString()};
    AutostartPlaces autostart{autostartRoot / "user", {autostartRoot / "system"}};

    bool startSession(const char* token) { return SessionDesk::startSession(token, kHost.c_str()); }
    // The default size gives the wide layout; speaksCatalanWhenNarrow() passes a width of 600 to
    // get the compact one.
    void open(QSize size = {1100, 720}) {
        locale = std::make_unique<LocaleController>(localeStore);
        const UpdateServer server{QStringLiteral("https://%1:%2").arg(QString::fromStdString(kUpdateHost)).arg(kUpdatePort),
                                  QStringLiteral("tecnico"), QStringLiteral("clave")};
        UpdateChecker::Options options;
        // Shorter than the 5,000 ms that theManualUpdateCheck() waits, so an update server that
        // stays silent ends the check before the test gives up.
        options.manifestTimeout = std::chrono::milliseconds(3000);
        // 1.4.2 is the version this program claims to run. The manifests in
        // theManualUpdateCheck_data() are older, equal or newer in relation to it.
        updates = std::make_unique<UpdateController>(
            std::make_unique<UpdateChecker>(server, QStringLiteral("1.4.2"), options), logger, nullptr,
            &updateRecord);
        // The services hold references, so both controllers have to exist by now.
        SettingsScreen::Services services{*session, busy, logger, *locale, *updates};
        // Records the folder and answers with folderOpens, so no file manager is started by a
        // test.
        services.openFolder = [this](const QString& folder) {
            opened << folder;
            return folderOpens;
        };
        services.autostartPlaces = autostart;
        screen = std::make_unique<SettingsScreen>(services);
        screen->resize(size);
        screen->show();
        // The visibility checks need a window that is really shown. A failure here is recorded but
        // only leaves open(); the test that called it goes on.
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }
    template <typename T>
    T* find(const QString& name) const {
        // Searches the whole tree by object name and gives null when nothing of that type has it.
        // The helpers below use the result at once, so their names must exist.
        return screen->findChild<T*>(name);
    }
    void click(const QString& name) const { find<QAbstractButton>(name)->click(); }
    // No id picks the entry without a printer: "none" for the default, "use the default" for a
    // register.
    void pick(const QString& picker, std::optional<qint64> printerId) const {
        auto* combo = find<PrinterPicker>(picker);
        for (int i = 0; i < combo->entries().size(); ++i) {
            if (combo->entries()[i].printerId == printerId) {
                combo->setCurrentIndex(i);
                // Setting the index from code does not emit activated(), which Qt keeps for a
                // choice made by the user. It is emitted by hand so that the screen takes this as
                // the operator's choice.
                Q_EMIT combo->activated(i);
                return;
            }
        }
        QFAIL("no such entry");
    }
    void save() const { find<VireoButton>(QStringLiteral("settingsSave"))->click(); }
    // Writes an autostart entry whose Exec is this program; an empty text
    // writes nothing.
    static void writeEntry(const std::filesystem::path& folder, const char* lines) {
        if (*lines == '\0') return;
        std::filesystem::create_directories(folder);
        QFile file(QString::fromStdString((folder / "vireo-agent.desktop").string()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The placeholder becomes the path of the running test program, so the entry counts as
        // starting this very program.
        file.write(QByteArray(lines).replace("{program}", QCoreApplication::applicationFilePath().toUtf8()));
    }
    QString userEntry() const {
        QFile file(QString::fromStdString((autostart.userDir / "vireo-agent.desktop").string()));
        // A missing file and an empty one both give an empty string; theStartAtLoginSwitch() reads
        // that as no entry.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool chipSelected(const QString& name) const { return find<VireoChip>(name)->isSelected(); }
};

// The latch is a reference and must outlive the suspended coroutine. The path is taken by value,
// so it is kept in the coroutine's frame while it waits.
QCoro::Task<QString> pathOnceKnown(Latch& known, QString path) {
    co_await known.wait();
    co_return path;
}

using Action = std::function<void(Desk&)>;
using ServerSide = std::function<void(tpvsim::TpvSim&)>;

}  // namespace

// The tables hold functions, JSON and optional values. Each of these types has to be known to
// QVariant before a column or QFETCH can carry it.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(ServerSide)
Q_DECLARE_METATYPE(tpvsim::Json)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(PartialReceiptPolicy)

class TestSettingsScreen final : public QObject {
    Q_OBJECT

    test::TestCertificate m_certificate{{QString::fromStdString(kUpdateHost)}};
    // Started once in initTestCase(). Its handler reads m_site when a request arrives, so a test
    // sets m_site before it starts a check.
    test::HttpTestServer m_updateServer;
    UpdateSite m_site;

private Q_SLOTS:
    // Every control a keyboard reaches can be named by a screen reader.
    void everyFocusableControlHasAName() {
        tpvsim::TpvSim sim(centre("tok-a11y"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-a11y"));
        d.open();
        // Comparing with an empty list, and not just its size, makes a failure print the control
        // at fault.
        QCOMPARE(test::keyboardProblems(d.screen.get()), QStringList());
    }

    // Qt Test runs this before the first test, wherever it is declared. The style and fonts are
    // loaded first because the layout depends on them, and the certificate is trusted before any
    // HTTPS request is made.
    void initTestCase() {
        loadFonts();
        qApp->setStyleSheet(applicationStyleSheet());
        QVERIFY(m_certificate.ok());
        m_certificate.trustInProcess();
        QVERIFY(m_updateServer.start(kUpdateHost, kUpdatePort, m_certificate.certFile().toStdString(),
                                     m_certificate.keyFile().toStdString()));
        m_updateServer.setHandler([this](const httplib::Request& req, httplib::Response& res) {
            // Only the manifest's path gives the status chosen by the test; a request for any
            // other path gets 404.
            res.status = req.path == kManifestPath ? m_site.status : 404;
            res.set_content(m_site.manifest, "application/json");
        });
    }
    // A toast left by the previous test would be read by toastText() as this test's own. Deleting
    // a null pointer does nothing, so no check is needed.
    void init() { delete currentToast(); }
    // The test's Desk is gone by now; this lets the event loop finish what its destruction left
    // queued.
    void cleanup() { QTest::qWait(20); }

    void withoutAConfigurationShowsProgress() {
        Desk d;
        QVERIFY(d.startSession(nullptr));
        d.open();
        QVERIFY(d.find<Spinner>(QStringLiteral("settingsLoading"))->isVisible());
        QVERIFY(!d.find<QLabel>(QStringLiteral("settingsTitle"))->isVisible());
        // With no configuration there is nothing to make a draft from, so the screen must not
        // offer one.
        QVERIFY(!d.screen->draft());
    }

    // What the operator does, and the print settings the server holds after
    // the save: the fixture's with `changes` merged in.
    void savingSendsTheDraft_data() {
        QTest::addColumn<Action>("action");
        QTest::addColumn<tpvsim::Json>("changes");
        QTest::newRow("Sin predeterminada")
            << Action([](Desk& d) { d.pick(QStringLiteral("defaultPrinter"), std::nullopt); })
            << tpvsim::Json{{"default_printer_id", nullptr}};
        QTest::newRow("another default")
            << Action([](Desk& d) { d.pick(QStringLiteral("defaultPrinter"), 2); })
            << tpvsim::Json{{"default_printer_id", 2}};
        // Going back to the default removes the register's key; it does not store a null under it.
        QTest::newRow("Usar predeterminada removes the override")
            << Action([](Desk& d) { d.pick(QStringLiteral("registerPrinter-1"), std::nullopt); })
            << tpvsim::Json{{"register_overrides", tpvsim::Json::object()}};
        // The changes are merged by top-level key, so a row must give the whole map: register 1
        // keeps printer 2 and register 2 gets printer 1.
        QTest::newRow("a second override")
            << Action([](Desk& d) { d.pick(QStringLiteral("registerPrinter-2"), 1); })
            << tpvsim::Json{{"register_overrides", {{"1", 2}, {"2", 1}}}};
        QTest::newRow("always") << Action([](Desk& d) { d.click(QStringLiteral("partial-always")); })
                                << tpvsim::Json{{"partial_receipt", "always"}};
        QTest::newRow("never") << Action([](Desk& d) { d.click(QStringLiteral("partial-never")); })
                               << tpvsim::Json{{"partial_receipt", "never"}};
        // The draft ends where it began, at "ask". The save is still expected to go through and
        // say so.
        QTest::newRow("never, then ask") << Action([](Desk& d) {
            d.click(QStringLiteral("partial-never"));
            d.click(QStringLiteral("partial-ask"));
        }) << tpvsim::Json{{"partial_receipt", "ask"}};
        QTest::newRow("No imprimir") << Action([](Desk& d) { d.click(QStringLiteral("channel-ninguno")); })
                                     << tpvsim::Json{{"default_channel", "ninguno"}};
        QTest::newRow("drawer switches") << Action([](Desk& d) {
            // The signal is emitted directly, so the screen must take the new value from its
            // argument.
            Q_EMIT d.find<VireoSwitch>(QStringLiteral("drawerOnCash"))->toggled(false);
            Q_EMIT d.find<VireoSwitch>(QStringLiteral("drawerOnCard"))->toggled(true);
        }) << tpvsim::Json{{"drawer_on_cash", false}, {"drawer_on_card", true}};
        QTest::newRow("ticket in Catalan") << Action([](Desk& d) { d.click(QStringLiteral("ticketLocale-ca")); })
                                           << tpvsim::Json{{"locale", "ca"}};
    }
    void savingSendsTheDraft() {
        QFETCH(Action, action);
        QFETCH(tpvsim::Json, changes);
        tpvsim::TpvSim sim(centre("tok-a"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-a"));
        d.open();
        // Taken before the action and from the server itself, so all settings the row does not
        // name are expected unchanged.
        tpvsim::Json expected = sim.config()["print_settings"];
        for (const auto& [key, value] : changes.items()) expected[key] = value;
        action(d);
        // A copy from before the save. It is compared afterwards to show that the draft on the
        // screen still holds the same values once the save is done.
        const PrintSettingsDraft edited = *d.screen->draft();
        d.save();
        QTRY_COMPARE(toastText(), QStringLiteral("Ajustes guardados."));
        const tpvsim::Json stored = sim.config()["print_settings"];
        // The whole object is compared, so a save that also altered another setting fails, and the
        // stored JSON is printed.
        QVERIFY2(stored == expected, stored.dump().c_str());
        QVERIFY(!d.screen->isSaving());
        QVERIFY(*d.screen->draft() == edited);
        const QString defaultId = expected["default_printer_id"].is_null()
                                      ? QStringLiteral("null")
                                      : QString::number(expected["default_printer_id"].get<int>());
        // One line exactly, naming the default printer by id, or "null" when there is none.
        QCOMPARE(d.logLines()
                     .filter(QStringLiteral("políticas de impresión guardadas (predeterminada: %1)").arg(defaultId))
                     .size(),
                 1);
    }

    // The per-register section shows only when there is a choice to make:
    // more than one register or more than one active printer (paused ones
    // count, inactive ones do not).
    void perRegisterSection_data() {
        QTest::addColumn<int>("registerCount");
        QTest::addColumn<tpvsim::Json>("printers");
        QTest::addColumn<bool>("defaultPicker");
        QTest::addColumn<bool>("section");
        QTest::addColumn<bool>("noRegistersText");
        // One inactive printer instead of an empty list, so the rows also show that it is not
        // counted.
        const tpvsim::Json none = tpvsim::Json::array({printerJson(1, "Vieja", false)});
        const tpvsim::Json one = tpvsim::Json::array({printerJson(1, "Caja"), printerJson(2, "Vieja", false)});
        const tpvsim::Json two = tpvsim::Json::array({printerJson(1, "Caja"), printerJson(2, "Barra", true, true)});
        // The section needs more than one register or more than one active printer. One of each
        // hides it; no register with two printers shows it, with a text saying there are no
        // registers.
        QTest::newRow("no registers, no active printer") << 0 << none << false << false << false;
        QTest::newRow("two registers, no active printer") << 2 << none << false << true << false;
        QTest::newRow("one register, one active printer") << 1 << one << true << false << false;
        QTest::newRow("two registers, one active printer") << 2 << one << true << true << false;
        QTest::newRow("no registers, two active printers") << 0 << two << true << true << true;
        QTest::newRow("one register, two active printers") << 1 << two << true << true << false;
    }
    void perRegisterSection() {
        QFETCH(int, registerCount);
        QFETCH(tpvsim::Json, printers);
        QFETCH(bool, defaultPicker);
        QFETCH(bool, section);
        QFETCH(bool, noRegistersText);
        tpvsim::Json fixture = test::simFixture("tok-b");
        fixture["config"]["printers"] = printers;
        fixture["config"]["cash_registers"] = registers(registerCount);
        tpvsim::TpvSim sim(fixture);
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-b"));
        d.open();
        QCOMPARE(d.find<PrinterPicker>(QStringLiteral("defaultPrinter"))->isVisible(), defaultPicker);
        // The label takes the place of the default picker, so exactly one of the two is visible.
        QCOMPARE(d.find<QLabel>(QStringLiteral("noActivePrinters"))->isVisible(), !defaultPicker);
        QCOMPARE(d.find<QWidget>(QStringLiteral("perRegister"))->isVisible(), section);
        QCOMPARE(d.find<QLabel>(QStringLiteral("noRegisters"))->isVisible(), noRegistersText);
        for (int id = 1; id <= registerCount; ++id) {
            auto* row = d.find<QWidget>(QStringLiteral("registerRow-%1").arg(id));
            QVERIFY(row != nullptr);
            // The rows are made even when the section is hidden. They are then invisible through
            // their parent, which is why existence and visibility are checked apart.
            QCOMPARE(row->isVisible(), section);
            QCOMPARE(row->findChild<QLabel*>()->text(), QStringLiteral("Caja %1").arg(id));
        }
        // Offered: "none" and the active printers.
        int active = 0;
        for (const auto& printer : printers) active += printer["active"].get<bool>() ? 1 : 0;
        // Holds for a hidden picker too: with no active printer it still has its one "none" entry.
        QCOMPARE(d.find<PrinterPicker>(QStringLiteral("defaultPrinter"))->count(), 1 + active);
    }

    // A default or register printer the pickers do not offer stays visible as
    // a disabled entry, and the draft keeps it.
    void anUnofferedPrinterIsNamed_data() {
        QTest::addColumn<std::optional<qint64>>("printerId");
        QTest::addColumn<QString>("shown");
        QTest::newRow("inactive") << std::optional<qint64>(3) << QStringLiteral("Vieja (inactiva)");
        // Printer 9 is in no list, so there is no name to show and the id stands in for it.
        QTest::newRow("gone") << std::optional<qint64>(9) << QStringLiteral("Impresora #9");
    }
    // A wheel turn over a drop-down the operator did not pick scrolls the
    // page and leaves the choice alone (even when the window handed it the
    // first focus); once reached with Tab or a click it is the drop-down's.
    void theWheelScrollsPastAnUnfocusedPicker() {
        tpvsim::TpvSim sim(centre("tok-w"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-w"));
        d.open({800, 420});
        auto* picker = d.find<PrinterPicker>(QStringLiteral("defaultPrinter"));
        // Whether the picker took the turn; one it leaves unaccepted goes on
        // to the scrolling page.
        const auto turn = [picker] {
            const QPoint at = picker->rect().center();
            // An angle of -120 is one notch towards the user, which in an open choice would move
            // to the next entry. The final check therefore needs an entry below the current one.
            QWheelEvent wheel(at, picker->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(picker, &wheel);
            return wheel.isAccepted();
        };
        const std::optional<qint64> before = d.screen->draft()->defaultPrinterId;
        // Index and draft are both kept, because a turn could change the shown entry without the
        // draft or the other way round.
        const int index = picker->currentIndex();
        QVERIFY(!turn());
        QCOMPARE(picker->currentIndex(), index);
        QCOMPARE(d.screen->draft()->defaultPrinterId, before);

        // The picker may hold the focus the window gave its first control;
        // reached with Tab, the wheel is the picker's.
        picker->clearFocus();
        // The reason for the focus counts, not only having it. The focus is cleared first because
        // a widget that already has it gets no new focus event, and so no new reason.
        giveKeyboardFocus(picker);
        QTRY_VERIFY(picker->hasFocus());
        QVERIFY(turn());
        QVERIFY(picker->currentIndex() != index);
    }

    void anUnofferedPrinterIsNamed() {
        QFETCH(std::optional<qint64>, printerId);
        QFETCH(QString, shown);
        tpvsim::Json fixture = centre("tok-c");
        // Added in both rows, though only the "inactive" row refers to it. In the "gone" row it
        // must not be offered, so the count of 4 holds for both.
        fixture["config"]["printers"].push_back(printerJson(3, "Vieja", false));
        fixture["config"]["print_settings"]["default_printer_id"] = *printerId;
        // The same unoffered printer is used as default and as register 2's own, since both
        // pickers must cope with it.
        fixture["config"]["print_settings"]["register_overrides"] = {{"2", *printerId}};
        tpvsim::TpvSim sim(fixture);
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-c"));
        d.open();
        for (const QString& name : {QStringLiteral("defaultPrinter"), QStringLiteral("registerPrinter-2")}) {
            auto* picker = d.find<PrinterPicker>(name);
            QCOMPARE(picker->currentText(), shown);
            QCOMPARE(picker->value(), printerId);
            QCOMPARE(picker->count(), 4);  // none, the two active printers, this one
            // Disabled, so it can be seen but not chosen again.
            QVERIFY(!picker->entries().last().enabled);
        }
        QCOMPARE(d.screen->draft()->defaultPrinterId, printerId);
        // Choosing an offered printer replaces it.
        d.pick(QStringLiteral("defaultPrinter"), 2);
        QCOMPARE(d.screen->draft()->defaultPrinterId, std::optional<qint64>(2));
        // Back to "none" and the two active printers: the extra entry exists only while it is the
        // current value.
        QCOMPARE(d.find<PrinterPicker>(QStringLiteral("defaultPrinter"))->count(), 3);
    }

    // Changed meanwhile on another computer, whether or not this session
    // reloaded it since: the save goes against the configuration the draft
    // was made from, so it meets the conflict and overwrites nothing; the
    // operator's values stay and a second save applies them knowingly.
    void aChangeBehindTheDraftIsAConflict_data() {
        QTest::addColumn<bool>("reloadedMeanwhile");
        QTest::newRow("unseen") << false;
        QTest::newRow("reloaded in the background") << true;
    }
    void aChangeBehindTheDraftIsAConflict() {
        QFETCH(bool, reloadedMeanwhile);
        tpvsim::TpvSim sim(centre("tok-d"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-d"));
        d.open();
        // The edit comes before the other computer's change, so the draft is tied to the older
        // configuration.
        d.click(QStringLiteral("partial-never"));
        tpvsim::Json theirs = sim.config()["print_settings"];
        theirs["drawer_on_card"] = true;
        sim.changeConfig({{"print_settings", theirs}});
        if (reloadedMeanwhile) {
            // The session now holds the new configuration while the draft still belongs to the old
            // one. A save that used the session's version would silently overwrite the other
            // computer's change.
            test::await(d.session->reloadConfig());
            QVERIFY(d.session->state().config->printSettings.drawerOnCard);
        }
        d.save();
        QTRY_COMPARE(toastText(), QStringLiteral("Otro equipo cambió la configuración. Se recargó — revisa y guarda de nuevo."));
        QVERIFY(sim.config()["print_settings"] == theirs);
        // In the "unseen" row nothing but the refused save can have brought this value in, so it
        // shows that the conflict reloaded the configuration.
        QVERIFY(d.session->state().config->printSettings.drawerOnCard);
        QVERIFY(!d.screen->isSaving());
        QCOMPARE(d.screen->draft()->partialReceipt, PartialReceiptPolicy::never);
        QVERIFY(d.chipSelected(QStringLiteral("partial-never")));

        // Works this time because the conflict has moved the draft on to the reloaded
        // configuration, while the operator's choice was kept.
        d.save();
        QTRY_COMPARE(toastText(), QStringLiteral("Ajustes guardados."));
        QVERIFY(sim.config()["print_settings"]["partial_receipt"] == "never");
    }

    // The draft survives the screen being hidden (another screen shown). A
    // change on the server while hidden leaves an untouched draft following
    // the server; an edited one is dropped when the screen is shown again,
    // with a word, and the server's values are shown.
    void aDraftAcrossNavigation_data() {
        QTest::addColumn<bool>("changedOnServer");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<PartialReceiptPolicy>("shown");
        QTest::addColumn<QString>("toast");
        const QString dropped = QStringLiteral("La configuración cambió en el TPV; se descartaron los cambios sin guardar.");
        QTest::newRow("kept") << false << true << PartialReceiptPolicy::never << QString();
        // Only this row and the next change the server, to "always". Without an edit the screen
        // follows quietly; with one, the edit to "never" is lost and the toast says so.
        QTest::newRow("untouched follows") << true << false << PartialReceiptPolicy::always << QString();
        QTest::newRow("edited dropped") << true << true << PartialReceiptPolicy::always << dropped;
    }
    void aDraftAcrossNavigation() {
        QFETCH(bool, changedOnServer);
        QFETCH(bool, edited);
        QFETCH(PartialReceiptPolicy, shown);
        QFETCH(QString, toast);
        tpvsim::TpvSim sim(centre("tok-e"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-e"));
        d.open();
        if (edited) d.click(QStringLiteral("partial-never"));
        // Hidden, not destroyed: the draft lives in the screen, and the reload below reaches it
        // while it is not visible.
        d.screen->hide();
        if (changedOnServer) {
            tpvsim::Json theirs = sim.config()["print_settings"];
            theirs["partial_receipt"] = "always";
            sim.changeConfig({{"print_settings", theirs}});
            test::await(d.session->reloadConfig());
        }
        d.screen->show();
        // Read straight after show(), without waiting: the choice between keeping and dropping the
        // draft is made while the screen is being shown.
        QCOMPARE(d.screen->draft()->partialReceipt, shown);
        QVERIFY(d.chipSelected(QStringLiteral("partial-") + partialReceiptToWire(shown)));
        QCOMPARE(toastText(), toast);
    }

    void aRefusalKeepsTheDraft() {
        tpvsim::TpvSim sim(centre("tok-f"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-f"));
        d.open();
        tpvsim::Fault refusal;
        refusal.status = 422;
        refusal.code = "VALIDATION_ERROR";
        refusal.message = "La impresora predeterminada no existe.";
        // Marked as not retryable, so the refusal is final and its message goes to the operator as
        // it is.
        refusal.retryable = false;
        sim.setFault("settings", refusal);
        d.click(QStringLiteral("partial-always"));
        const PrintSettingsDraft edited = *d.screen->draft();
        d.save();
        QTRY_COMPARE(toastText(), QStringLiteral("La impresora predeterminada no existe."));
        QVERIFY(!d.screen->isSaving());
        QVERIFY(*d.screen->draft() == edited);
        // Still the fixture's value, so the refused save stored nothing.
        QVERIFY(sim.config()["print_settings"]["partial_receipt"] == "ask");
        QCOMPARE(d.logLines()
                     .filter(QStringLiteral("fallo al guardar políticas de impresión: La impresora predeterminada no "
                                            "existe."))
                     .size(),
                 1);
    }

    // Left while the save was on its way: its log line is still written and
    // the configuration reloaded; no toast follows.
    void aSaveEndingAfterTheScreenWasLeft_data() {
        QTest::addColumn<ServerSide>("prepare");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("generationHeld");
        // The session starts at generation 3. A stored save makes it 4 and a refused one leaves 3.
        // In the conflict row the other computer's change makes it 4, and the session has to pick
        // that up.
        QTest::newRow("stored") << ServerSide([](tpvsim::TpvSim&) {})
                                << QStringLiteral("políticas de impresión guardadas (predeterminada: 1)") << 4;
        QTest::newRow("refused") << ServerSide([](tpvsim::TpvSim& sim) {
            tpvsim::Fault refusal;
            refusal.status = 422;
            refusal.code = "VALIDATION_ERROR";
            refusal.retryable = false;
            sim.setFault("settings", refusal);
        }) << QStringLiteral("fallo al guardar políticas de impresión") << 3;
        // The session learns of the other computer's change all the same.
        QTest::newRow("conflict") << ServerSide([](tpvsim::TpvSim& sim) {
            // Sends back the same settings: the new generation alone is enough to make the save
            // conflict.
            sim.changeConfig({{"print_settings", sim.config()["print_settings"]}});
        }) << QString() << 4;
    }
    void aSaveEndingAfterTheScreenWasLeft() {
        QFETCH(ServerSide, prepare);
        QFETCH(QString, logged);
        QFETCH(int, generationHeld);
        tpvsim::TpvSim sim(centre("tok-g"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-g"));
        d.open();
        prepare(sim);
        d.save();
        // The answer needs the event loop, which has not run since the click, so the save is
        // surely still on its way when the screen is destroyed.
        QVERIFY(d.screen->isSaving());
        d.screen.reset();
        // The busy count falls back to 0 when the save has ended, which is the only sign left once
        // the screen is gone.
        QTRY_COMPARE(d.busy.state(), 0);
        // Time for a late toast to appear; without it the next check could pass too early.
        QTest::qWait(100);
        QCOMPARE(toastText(), QString());
        const QStringList lines = d.logLines().filter(QStringLiteral("SettingsScreen"));
        QCOMPARE(lines.size(), logged.isEmpty() ? 0 : 1);
        // Together the two counts mean one line with the expected text, or no line at all for the
        // conflict.
        QCOMPARE(lines.filter(logged).size(), lines.size());
        QCOMPARE(d.session->state().config->generation, generationHeld);
    }

    // The interface language changes at once, touches neither the draft nor
    // the server, and leaves the ticket language as it was.
    void theInterfaceLanguageIsNotTheTickets() {
        tpvsim::TpvSim sim(centre("tok-h"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-h"));
        d.open();
        const PrintSettingsDraft before = *d.screen->draft();
        // Counted after the screen is open, so any request made by the language change would show
        // as a difference.
        const int requests = sim.requestCount();
        d.click(QStringLiteral("interfaceLocale-ca"));
        QTRY_COMPARE(d.find<QLabel>(QStringLiteral("settingsTitle"))->text(),
                     QStringLiteral("Configuració d'impressió"));
        QCOMPARE(d.locale->state(), QStringLiteral("ca"));
        QVERIFY(d.chipSelected(QStringLiteral("interfaceLocale-ca")));
        QVERIFY(d.chipSelected(QStringLiteral("ticketLocale-es")));
        // The two language pickers offer the same codes; the ticket's must not follow the
        // interface's.
        QVERIFY(!d.chipSelected(QStringLiteral("ticketLocale-ca")));
        QVERIFY(*d.screen->draft() == before);
        QCOMPARE(sim.requestCount(), requests);
        // Awaited, so the title can be compared at once, unlike after the click above.
        test::await(d.locale->setLocale(QStringLiteral("es")));
        QCOMPARE(d.find<QLabel>(QStringLiteral("settingsTitle"))->text(), QStringLiteral("Ajustes de impresión"));
    }

    // Until the folder is known the card says so and its button does
    // nothing; then the button opens that folder through the seam.
    void theLogsCardOpensTheFolder_data() {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("toast");
        QTest::newRow("opened") << true << QString();
        QTest::newRow("could not start") << false << QStringLiteral("No se pudo abrir la carpeta.");
    }
    void theLogsCardOpensTheFolder() {
        QFETCH(bool, opens);
        QFETCH(QString, toast);
        QTemporaryDir dir;
        AppLogger logger(dir.path());
        // Holds back the folder's path so the test can look at the card before it is known. Like
        // `opened`, it is declared before the card that uses it and so outlives it.
        Latch known;
        QStringList opened;
        LogsFolderCard card(
            logger,
            [&](const QString& folder) {
                opened << folder;
                return opens;
            },
            nullptr, [&] { return pathOnceKnown(known, QStringLiteral("/datos/vireo/logs")); });
        card.resize(600, 160);
        card.show();
        auto* path = card.findChild<QLabel*>(QStringLiteral("logsPath"));
        auto* button = card.findChild<VireoButton*>(QStringLiteral("logsOpen"));
        QTest::qWait(20);
        QCOMPARE(path->text(), QStringLiteral("Resolviendo…"));
        // Without an action a click does nothing, so the folder cannot be opened before its path
        // is known.
        QVERIFY(!button->hasAction());
        known.fire();
        QTRY_COMPARE(path->text(), QDir::toNativeSeparators(QStringLiteral("/datos/vireo/logs")));
        QCOMPARE(button->text(), QStringLiteral("Abrir carpeta"));
        button->click();
        // The seam gets the path as it was resolved; only the label turns it into the platform's
        // separators.
        QCOMPARE(opened, QStringList{QStringLiteral("/datos/vireo/logs")});
        QCOMPARE(toastText(), toast);
        // A failed attempt must leave the button usable for another try.
        QVERIFY(button->hasAction());
    }

    // The export asks for a file (through the seam), says it is working
    // until the bundle is written, and names the file or the failure.
    void theLogsCardExportsTheDiagnostics_data() {
        QTest::addColumn<std::optional<QString>>("failure");
        QTest::addColumn<QString>("toast");
        const QString file = QStringLiteral("/datos/diagnostico.zip");
        QTest::newRow("written") << std::optional<QString>()
                                 << QStringLiteral("Diagnóstico guardado en %1").arg(QDir::toNativeSeparators(file));
        QTest::newRow("not written")
            << std::optional<QString>(QStringLiteral("disco lleno"))
            << QStringLiteral("No se pudo exportar el diagnóstico: disco lleno");
    }
    void theLogsCardExportsTheDiagnostics() {
        QFETCH(std::optional<QString>, failure);
        QFETCH(QString, toast);
        QTemporaryDir dir;
        AppLogger logger(dir.path());
        // Keeps the export suspended, so the text and the inactive button in the middle of it can
        // be checked.
        Latch written;
        QStringList suggested;
        QStringList exported;
        LogsFolderCard card(logger, [](const QString&) { return true; });
        card.setDiagnostics(
            [&](QString file) -> QCoro::Task<void> {
                exported << file;
                co_await written.wait();
                // Thrown after the wait, so the failure reaches a card that is already busy. The
                // exception's text is what follows the colon in the toast.
                if (failure) throw IoError(*failure);
            },
            [&](QWidget*, const QString& start, std::function<void(QString)> chosen) {
                suggested << start;
                // Answers at once, as if the operator had accepted. The name proposed is only
                // checked for its ending.
                chosen(QStringLiteral("/datos/diagnostico.zip"));
            });
        card.resize(600, 160);
        card.show();
        auto* button = card.findChild<VireoButton*>(QStringLiteral("diagnosticsExport"));
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("Exportar diagnóstico"));
        button->click();
        QCOMPARE(suggested.size(), 1);
        QVERIFY(suggested.first().endsWith(QLatin1String(".zip")));
        // The latch is still closed here, so the export has begun but cannot have ended.
        QTRY_COMPARE(exported, QStringList{QStringLiteral("/datos/diagnostico.zip")});
        QCOMPARE(button->text(), QStringLiteral("Exportando…"));
        QVERIFY(!button->hasAction());  // one export at a time
        written.fire();
        QTRY_COMPARE(toastText(), toast);
        QCOMPARE(button->text(), QStringLiteral("Exportar diagnóstico"));
        // The button comes back after a failure as well as after a success.
        QVERIFY(button->hasAction());
    }

    // Without a way to export (a card used elsewhere), there is no button.
    void theLogsCardHasNoExportUntilGivenOne() {
        QTemporaryDir dir;
        AppLogger logger(dir.path());
        LogsFolderCard card(logger, [](const QString&) { return true; });
        card.show();
        // The button exists but stays hidden until setDiagnostics() is called.
        QVERIFY(!card.findChild<VireoButton*>(QStringLiteral("diagnosticsExport"))->isVisible());
    }

    // On the screen the folder is the logger's own.
    void theScreenShowsTheLoggersFolder() {
        Desk d;
        QVERIFY(d.startSession(nullptr));
        d.open();
        QTRY_COMPARE(d.find<QLabel>(QStringLiteral("logsPath"))->text(), QDir::toNativeSeparators(d.dir.path()));
        d.click(QStringLiteral("logsOpen"));
        // Compared with the raw path, since the screen passes the logger's folder on unchanged.
        QCOMPARE(d.opened, QStringList{d.dir.path()});
    }

    // A finding opens nothing here: the update controller publishes it and
    // the window's dialog follows. Nothing new and a failure each get a toast.
    void theManualUpdateCheck_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("available");
        // Every valid manifest needs these fields beside the version; nothing is downloaded in
        // this test.
        const QString url = QStringLiteral("\"url\":\"https://127.0.0.74:8443/f.exe\",\"sha256\":\"ab\"");
        QTest::newRow("same version") << 200 << QStringLiteral("{\"version\":\"1.4.2\",%1}").arg(url)
                                      << QStringLiteral("Ya tienes la última versión.") << false;
        // No toast here: the finding itself, kept in the controller's state, is the result.
        QTest::newRow("newer") << 200 << QStringLiteral("{\"version\":\"1.5.0\",%1}").arg(url) << QString() << true;
        QTest::newRow("server fails")
            << 503 << QString()
            << QStringLiteral("No se pudo comprobar si hay actualizaciones. Revisá la conexión e intentá de nuevo.")
            << false;
        // A page that answers 200 but is no manifest gives the operator the same message as a
        // server error, and must not pass for "up to date".
        QTest::newRow("not a manifest")
            << 200 << QStringLiteral("<html>")
            << QStringLiteral("No se pudo comprobar si hay actualizaciones. Revisá la conexión e intentá de nuevo.")
            << false;
    }
    void theManualUpdateCheck() {
        QFETCH(int, status);
        QFETCH(QString, manifest);
        QFETCH(QString, toast);
        QFETCH(bool, available);
        m_site = UpdateSite{manifest.toStdString(), status};
        Desk d;
        QVERIFY(d.startSession(nullptr));
        d.open();
        auto* card = d.find<UpdateCheckCard>(QStringLiteral("updateCard"));
        auto* button = d.find<VireoButton>(QStringLiteral("updateCheck"));
        button->click();
        // True straight after the click, before the event loop runs, so a second click cannot
        // start another check.
        QVERIFY(card->isChecking());
        QCOMPARE(button->text(), QStringLiteral("Buscando…"));
        QVERIFY(!button->hasAction());
        // Longer than the manifest timeout set in Desk::open(), so even a check that times out
        // ends within it.
        QTRY_VERIFY_WITH_TIMEOUT(!card->isChecking(), 5000);
        QCOMPARE(button->text(), QStringLiteral("Buscar ahora"));
        QVERIFY(button->hasAction());
        QCOMPARE(toastText(), toast);
        QCOMPARE(d.updates->state().available.has_value(), available);
    }

    // What became of the update the previous run started is on the update
    // card, in the colour of its outcome, from the moment the start finds it.
    void theUpdateCardTellsWhatBecameOfTheLastUpdate_data() {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("text");
        QTest::newRow("updated") << QStringLiteral("1.5.0") << QStringLiteral("Actualizado a la versión 1.5.0.");
        QTest::newRow("did not complete")
            << QStringLiteral("1.4.2")
            << QStringLiteral("La actualización a la versión 1.5.0 no se completó; sigue en marcha la versión 1.4.2.");
    }
    void theUpdateCardTellsWhatBecameOfTheLastUpdate() {
        QFETCH(QString, running);
        QFETCH(QString, text);
        Desk d;
        QVERIFY(d.startSession(nullptr));
        d.open();
        auto* line = d.find<QLabel>(QStringLiteral("lastUpdate"));
        QVERIFY(line != nullptr);
        // isHidden() asks about the label itself, whatever its parents do, so it also holds for a
        // card scrolled out of sight.
        QVERIFY(line->isHidden());
        // The record says 1.4.2 was to become 1.5.0. Running 1.5.0 now means it worked; still
        // running 1.4.2 means it did not complete. It is written with the screen already open, so
        // the card has to follow the controller.
        d.updateRecord.recordStart({QStringLiteral("1.4.2"), QStringLiteral("1.5.0"), QDateTime::currentDateTimeUtc()});
        d.updates->reviewLastUpdate(running);
        QVERIFY(!line->isHidden());
        QCOMPARE(line->text(), text);
    }

    // The switch shows whether logging in starts this program, and a tap
    // writes or removes the user's entry (hiding the package's one).
    void theStartAtLoginSwitch_data() {
        QTest::addColumn<QByteArray>("package");  // the system folder's entry
        QTest::addColumn<QByteArray>("user");     // the user's entry before
        QTest::addColumn<bool>("shown");          // the switch before the tap, which asks for the other
        QTest::addColumn<QString>("written");     // a line the user's entry holds after; empty: no entry
        QTest::addColumn<QString>("logged");
        const QByteArray none;
        const QByteArray runs = "[Desktop Entry]\nType=Application\nName=Vireo\nExec=\"{program}\" --background\n";
        // Both folders use the same file name, and by the desktop autostart standard the user's
        // file takes precedence over the system's. A user's entry with Hidden=true therefore
        // switches the package's entry off.
        const QByteArray hidden = "[Desktop Entry]\nType=Application\nName=Vireo\nHidden=true\n";
        const QString exec = QStringLiteral("Exec=\"%1\" --background\n").arg(QCoreApplication::applicationFilePath());
        QTest::newRow("on") << none << none << false << exec << QStringLiteral("inicio con la sesión activado");
        QTest::newRow("off") << none << runs << true << QString()
                             << QStringLiteral("inicio con la sesión desactivado");
        // The package's file is not the user's to remove, so switching off writes a hiding entry
        // instead of deleting one.
        QTest::newRow("off, over the package's entry")
            << runs << none << true << QStringLiteral("Hidden=true\n")
            << QStringLiteral("inicio con la sesión desactivado");
        // Switching on replaces the hiding entry with a full one that starts the program.
        QTest::newRow("on, over the package's hidden entry")
            << runs << hidden << false << exec << QStringLiteral("inicio con la sesión activado");
    }
    void theStartAtLoginSwitch() {
        QFETCH(QByteArray, package);
        QFETCH(QByteArray, user);
        QFETCH(bool, shown);
        QFETCH(QString, written);
        QFETCH(QString, logged);
        Desk d;
        // Written before the screen is opened, so the switch finds them when it first reads its
        // state.
        Desk::writeEntry(d.autostart.systemDirs[0], package.constData());
        Desk::writeEntry(d.autostart.userDir, user.constData());
        QVERIFY(d.startSession(nullptr));
        d.open();
        auto* toggle = d.find<VireoSwitch>(QStringLiteral("startAtLogin"));
        QCOMPARE(toggle->value(), shown);
        QCOMPARE(d.find<QLabel>(QStringLiteral("startAtLoginLabel"))->text(),
                 QStringLiteral("Iniciar al abrir la sesión"));
        // A real click, unlike the drawer switches in savingSendsTheDraft_data(), so the switch's
        // own handling is tested too.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(toggle->value(), !shown);
        // Asks the folders again, apart from the switch, so a switch that moved without writing
        // anything fails.
        QCOMPARE(startsAtLogin(QCoreApplication::applicationFilePath().toStdString(), d.autostart), !shown);
        // Both must be empty or both filled; the next check then looks for the expected line.
        QCOMPARE(d.userEntry().isEmpty(), written.isEmpty());
        QVERIFY2(d.userEntry().contains(written), qPrintable(d.userEntry()));
        QTRY_COMPARE(d.logLines().filter(logged).size(), 1);
        QCOMPARE(toastText(), QString());
    }

    // The entry cannot be written: the switch stays as the system says, a
    // toast and a log line tell why, and nothing is raised.
    void aStartAtLoginFailureIsShown() {
        Desk d;
        // A file where the user's autostart folder should be.
        QFile blocker(QString::fromStdString(d.autostart.userDir.string()));
        // A file at that path keeps the folder from being created. Unlike missing permissions,
        // this also fails for an administrator.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(d.startSession(nullptr));
        d.open();
        auto* toggle = d.find<VireoSwitch>(QStringLiteral("startAtLogin"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        // The switch shows what the system does, not what was asked for, so it stays off.
        QVERIFY(!toggle->value());
        QCOMPARE(toastText(), QStringLiteral("No se pudo cambiar el inicio automático."));
        const QString warning = QStringLiteral("no se pudo cambiar el inicio con la sesión (activar)");
        QTRY_COMPARE(d.logLines().filter(warning).size(), 1);
        const QString line = d.logLines().filter(warning).first();
        // The log line must name the path, so the cause can be found from the log alone.
        QVERIFY2(line.contains(QString::fromStdString(d.autostart.userDir.string())), qPrintable(line));
    }

    void speaksCatalanWhenNarrow() {
        tpvsim::TpvSim sim(centre("tok-i"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-i"));
        d.open({600, 720});
        test::await(d.locale->setLocale(QStringLiteral("ca")));
        // At a width of 600 the screen takes its compact layout, where the longer Catalan texts
        // have less room.
        QVERIFY(d.screen->isCompact());
        QCOMPARE(d.find<QLabel>(QStringLiteral("settingsTitle"))->text(), QStringLiteral("Configuració d'impressió"));
        QCOMPARE(d.find<VireoButton>(QStringLiteral("settingsSave"))->text(), QStringLiteral("Desar configuració"));
        QCOMPARE(d.find<VireoChip>(QStringLiteral("partial-ask"))->text(),
                 QStringLiteral("El TPV ho preguntarà en cobrar"));
        // The first entry is the one without a printer. Its text is part of the list and has to be
        // translated along with the labels.
        QCOMPARE(d.find<PrinterPicker>(QStringLiteral("registerPrinter-2"))->itemText(0),
                 QStringLiteral("Fer servir la predeterminada"));
        QCOMPARE(d.find<QLabel>(QStringLiteral("startAtLoginLabel"))->text(), QStringLiteral("Iniciar en obrir la sessió"));
        // Narrow: the two language pickers one above the other.
        QVERIFY(d.find<QWidget>(QStringLiteral("interfaceLocaleLabel"))->mapTo(d.screen.get(), QPoint()).y() >
                d.find<QWidget>(QStringLiteral("ticketLocale-es"))->mapTo(d.screen.get(), QPoint()).y());
    }

    // A language change only changes texts: an edit not yet saved stays in
    // the draft and on the screen.
    void languageChangeKeepsTheUnsavedEdit() {
        tpvsim::TpvSim sim(centre("tok-j"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-j"));
        d.open();
        d.click(QStringLiteral("partial-never"));
        QCOMPARE(d.screen->draft()->partialReceipt, PartialReceiptPolicy::never);
        test::await(d.locale->setLocale(QStringLiteral("ca")));
        // The text changes while the selection stays, so the chip was translated without being
        // reset from the saved settings.
        QCOMPARE(d.find<VireoChip>(QStringLiteral("partial-never"))->text(), QStringLiteral("No imprimir mai"));
        QCOMPARE(d.screen->draft()->partialReceipt, PartialReceiptPolicy::never);
        QVERIFY(d.chipSelected(QStringLiteral("partial-never")));
    }
};

QTEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
