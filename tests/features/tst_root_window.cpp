/*
 * Drives the real main window through pairing, session and dialog scenarios, with an actual
 * session controller talking to a simulated POS server on a loopback address. A test starts the
 * simulator if it needs one, may put a credential in the in-memory store, then opens a Desk, which
 * wires stores, session and window together. From there it types and clicks on widgets found by
 * object name and waits on the event loop until the page or the session status has changed. The
 * order matters: what the session should find at startup must be in place before Desk::open().
 * Translations and the style sheet belong to the whole application, so tests that change them put
 * them back.
 */
#include <QApplication>
#include <QCoroTimer>
#include <QCoroTask>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/busy_controller.h"
#include "app/locale_controller.h"
#include "app/current_screen.h"
#include "app/session_controller.h"
#include "core/storage/credential_store.h"
#include "core/storage/locale_store.h"
#include "features/pairing/pairing_screen.h"
#include "features/shell/app_shell.h"
#include "features/shell/root_window.h"
#include "features/shell/busy_layer.h"
#include "features/shell/screen_error_box.h"
#include "core/utils/errors.h"
#include "core/utils/unhandled.h"
#include "support/await.h"
#include "support/in_memory_secure_store.h"
#include "support/session_desk.h"
#include "support/sim_fixture.h"
#include "theme/theme.h"
#include "widgets/kit_dialog.h"
#include "widgets/vireo_button.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

// Loopback address the simulator listens on. The stored credential and several typed addresses
// repeat it as a literal, so they have to change together with this constant.
const std::string kHost = "127.0.0.29";

// The window over a real session against the POS server double.
struct Desk {
    // Declaration order is a rule here: later members hold references to earlier ones and are
    // destroyed first. The window goes before the session, and both go before the stores and
    // controllers they were built on.
    QTemporaryDir logs;
    AppLogger logger{logs.path()};
    test::InMemorySecureStore secure;
    CredentialStore credentials{secure, logger};
    BusyController busy;
    CurrentScreen current;
    test::InMemorySecureStore localeSecure;
    LocaleStore localeStore{localeSecure};
    LocaleController locale{localeStore};
    // Both pointers stay empty until open(), so a test can still prepare the stores above. The
    // window refers to *session, hence its place after it.
    std::unique_ptr<SessionController> session;
    std::unique_ptr<RootWindow> window;

    // The session's first reads answer on a later turn of the event loop; a
    // test that ends before then would leave them to run against the freed
    // stores of this desk, in the next test.
    ~Desk() {
        // Settled means the session is in none of its three transitional states; waiting on an
        // error, unpaired or ready all count. A desk that was never opened has no session and
        // nothing to wait for.
        const auto settled = [this] {
            if (!session) return true;
            const auto status = session->state().status;
            return status != SessionStatus::bootstrapping && status != SessionStatus::pairing &&
                   status != SessionStatus::loadingConfig;
        };
        // The result is dropped because a destructor can only go on: after five seconds the desk
        // is torn down whatever the status.
        static_cast<void>(QTest::qWaitFor(settled, 5000));
        // The status may change before the work behind it has fully unwound, so the event loop
        // gets another 20 ms while all the members are still alive.
        QTest::qWait(20);
    }

    // Builds the session first, then the window on top of it, and starts the session last. The
    // window is therefore already showing when the first status change arrives, and anything a
    // test wants read at startup must be stored before this call.
    void open() {
        SessionOptions options;
        // Two seconds keeps a silent server from using up the five seconds that the QTRY macros
        // wait by default.
        options.apiTimeouts = ApiTimeouts{2000ms, 2000ms};
        session = std::make_unique<SessionController>(credentials, logger, options);
        RootDesktop desktop;
        // The language buttons of the pairing screen act on this controller, which is why a test
        // can read the result from the desk's locale.
        desktop.locale = &locale;
        window = std::make_unique<RootWindow>(*session, busy, current, desktop);
        window->resize(1000, 700);
        window->show();
        session->start();
    }
    // Returns null when no child has that name and type, and callers use the result directly, so
    // wait for the right page first. A base class matches too: configErrorUnpair is looked up both
    // as VireoButton and as QPushButton.
    template <typename T>
    T* find(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    // Screens are told apart by object name, so these names are part of what the tests rely on.
    QString page() const { return window->currentPage()->objectName(); }
    // Types into the pairing form and presses the button.
    void pair(const QString& address, const QString& code, const QString& name) {
        find<QLineEdit>("serverAddress")->setText(address);
        find<QLineEdit>("pairingCode")->setText(code);
        find<QLineEdit>("computerName")->setText(name);
        // The fields come first because the button is disabled until all three are acceptable, and
        // a disabled button ignores the click. The call returns before pairing ends; the caller
        // waits for the outcome.
        QTest::mouseClick(find<VireoButton>("pairButton"), Qt::LeftButton);
    }
    // Address, code and name exactly as displayed, untrimmed and in the order the expected lists
    // use.
    QStringList form() const {
        return {find<QLineEdit>("serverAddress")->text(), find<QLineEdit>("pairingCode")->text(),
                find<QLineEdit>("computerName")->text()};
    }
};

// Ends a paired session one way or another.
using EndSession = void (*)(Desk&, tpvsim::TpvSim&);

// The dialog exists as soon as confirmUnpair() returns, so it is looked up without waiting.
// Unpairing itself is still under way on return, and the caller waits for the page.
void unpairThroughTheDialog(Desk& d, tpvsim::TpvSim&) {
    d.window->confirmUnpair();
    auto* dialog = d.find<QDialog>("unpairDialog");
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
}

// The token was issued during pairing, so it is read from the live session. Revoking it changes
// nothing on this side until a request is refused, which is why a configuration reload follows and
// is awaited.
void serverForgetsTheAgent(Desk& d, tpvsim::TpvSim& sim) {
    sim.revokeToken(d.session->state().credential->token.toStdString());
    test::await(d.session->reloadConfig());
}

// Opens one of the window's confirmations; the answer, when it is awaited.
using OpenConfirmation = std::function<void(RootWindow&, std::optional<bool>&)>;

// Stands in for a piece of work of known length, to be handed to the busy controller.
QCoro::Task<void> pause(std::chrono::milliseconds ms) { co_await QCoro::sleepFor(ms); }

// The JSON text of a credential as the secure store holds it. Inserted under CredentialStore::kKey
// before open(), it makes the session start as already paired. The token has to be the one given
// to simFixture(), or the simulator will not recognise it.
QString credentialText(const char* token) {
    const AgentCredential credential{QString::fromLatin1(token), 7, QStringLiteral("Caja"), 1,
                                     QStringLiteral("Bar Test"), QStringLiteral("http://127.0.0.29")};
    return QString::fromUtf8(json::dump(credential.toJson()));
}

}  // namespace

// Lets the QTest data tables carry these two types, since columns travel as QVariant. The macro
// specialises a global template, so it has to stay outside the anonymous namespace.
Q_DECLARE_METATYPE(EndSession)
Q_DECLARE_METATYPE(OpenConfirmation)

class TestRootWindow final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this once before the first test, so what it loads is in place when the layout
    // tests measure text.
    void initTestCase() { loadFonts(); }

    void screenFollowsTheSessionStatus() {
        // Declared before the desk so that it is destroyed after it: the desk's destructor still
        // runs the event loop and may have requests pending.
        tpvsim::TpvSim sim(test::simFixture("tok-r"));
        QVERIFY(sim.start(kHost));
        Desk d;
        d.secure.values.insert(CredentialStore::kKey, credentialText("tok-r"));
        d.open();
        // Checked without waiting on purpose: startup has not got past its first asynchronous
        // step, so the splash is still the current page.
        QCOMPARE(d.page(), QStringLiteral("splashScreen"));
        QTRY_COMPARE(d.page(), QStringLiteral("appShell"));
        QCOMPARE(d.find<QLabel>("sidebarCenter")->text(), QStringLiteral("Bar Test"));
        QCOMPARE(d.find<QLabel>("connectionText")->text(), QStringLiteral("Conectado"));

        // Revoking alone is silent; the reload meets the refusal. Once it has been awaited the
        // window has already changed page, so a plain comparison is enough.
        sim.revokeToken("tok-r");
        test::await(d.session->reloadConfig());
        QCOMPARE(d.page(), QStringLiteral("pairingScreen"));
    }

    void configErrorAndRetry() {
        Desk d;
        // A credential is stored but no simulator is running yet, so the session gets as far as
        // loading the configuration and fails there.
        d.secure.values.insert(CredentialStore::kKey, credentialText("tok-s"));
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("configErrorScreen"));
        auto* message = d.find<QLabel>("configErrorMessage");
        QCOMPARE(message->text(), QStringLiteral("No se pudo contactar con el TPV."));
        // The server being tried is named, and unpairing is offered.
        QCOMPARE(d.find<QLabel>("configErrorOrigin")->text(), QStringLiteral("TPV: http://127.0.0.29"));
        QVERIFY(d.find<VireoButton>("configErrorUnpair")->isVisible());
        // Shown whole: as wide as the text (up to its reading width), as high as its lines.
        QTRY_VERIFY(message->width() >= std::min(480, message->fontMetrics().horizontalAdvance(message->text())));
        QVERIFY(message->height() >= message->heightForWidth(message->width()));
        // Centred to within two pixels, measured in window coordinates. In the 1000 pixel wide
        // window the label's centre has to lie between 498 and 502.
        QVERIFY(std::abs(message->mapTo(d.window.get(), message->rect().center()).x() - d.window->width() / 2) <= 2);
        // Started only now, because the first attempt had to fail. It knows the stored token, so
        // Retry succeeds with no new pairing.
        tpvsim::TpvSim sim(test::simFixture("tok-s"));
        QVERIFY(sim.start(kHost));
        QTest::mouseClick(d.find<QPushButton>("retryButton"), Qt::LeftButton);
        QTRY_COMPARE(d.page(), QStringLiteral("appShell"));
    }

    // With the TPV out of reach, a technician unpairs from the error screen
    // (the token could not be revoked; the credential goes all the same).
    void unpairFromTheConfigurationError() {
        // No simulator at all in this test, so both the configuration load and the attempt to
        // revoke the token find nobody listening.
        Desk d;
        d.secure.values.insert(CredentialStore::kKey, credentialText("tok-u"));
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("configErrorScreen"));
        QTest::mouseClick(d.find<QPushButton>("configErrorUnpair"), Qt::LeftButton);
        auto* dialog = d.find<QDialog>("unpairDialog");
        QVERIFY(dialog != nullptr);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
        // Longer than the default wait, because the attempt to reach the server has to fail before
        // the session lets the credential go.
        QTRY_COMPARE_WITH_TIMEOUT(d.page(), QStringLiteral("pairingScreen"), 8000);
        QVERIFY(!d.secure.values.contains(CredentialStore::kKey));
    }

    void shellSwitchesAt720() {
        Desk d;
        d.open();
        // A shell of its own rather than the window's, so it can be shown and resized while the
        // desk is unpaired. It shares the desk's current screen, which the check after the switch
        // reads.
        AppShell standalone(*d.session, d.current);
        auto* shell = &standalone;
        shell->show();
        // The limit belongs to the wide side: 719 is compact, 720 is not. The activity screen is
        // chosen while compact to show that the layout change leaves the choice alone.
        shell->resize(719, 600);
        QVERIFY(shell->isCompact());
        d.current.set(AppScreen::activity);
        shell->resize(720, 600);
        QVERIFY(!shell->isCompact());
        QCOMPARE(d.current.state(), AppScreen::activity);  // the screen survives the switch
        // Ready without a configuration: red dot, "Sin conexión", dashes.
        QCOMPARE(shell->findChild<QLabel*>(QStringLiteral("connectionText"))->text(), QStringLiteral("Sin conexión"));
        QCOMPARE(shell->findChild<QLabel*>(QStringLiteral("sidebarCenter"))->text(), QStringLiteral("—"));
    }

    // A screen is built the first time its entry is shown and then kept
    // (hidden while another is shown, the same one when the operator comes
    // back); an entry with no screen of its own shows its name; nothing is
    // built before the shell is first shown; a new pairing starts afresh.
    void shellKeepsEachScreenOnceBuilt() {
        tpvsim::TpvSim sim(test::simFixture("tok-k"));
        QVERIFY(sim.start(kHost));
        Desk d;
        d.open();
        // Settled first: an unpaired session sends the window to the dashboard.
        QTRY_COMPARE(d.session->state().status, SessionStatus::unauthenticated);
        // Records each screen the factory builds, in order, so a rebuild shows up as an extra
        // entry.
        QList<AppScreen> built;
        AppShell shell(*d.session, d.current, [&built](AppScreen screen, QWidget* parent) -> QWidget* {
            // Null means the entry has no screen of its own. It returns before the append, so
            // settings never counts as built.
            if (screen == AppScreen::settings) return nullptr;
            built.append(screen);
            auto* page = new QWidget(parent);
            page->setObjectName(QStringLiteral("screen-%1").arg(int(screen)));
            return page;
        });
        shell.resize(1000, 700);
        // Nobody can see it yet (an agent started in the notification
        // area): no screen is built, whatever the current entry does.
        QCOMPARE(shell.currentScreenWidget(), nullptr);
        d.current.set(AppScreen::activity);
        d.current.set(AppScreen::dashboard);
        QVERIFY(built.isEmpty());
        shell.show();
        // Only the entry current at the moment of showing is built. Activity was current for an
        // instant while the shell was hidden and left no trace.
        QCOMPARE(built, QList<AppScreen>{AppScreen::dashboard});
        // A QPointer turns null when its widget is destroyed, which is how the later checks tell a
        // kept screen from a deleted one.
        QPointer<QWidget> dashboard = shell.currentScreenWidget();
        QCOMPARE(dashboard->objectName(), QStringLiteral("screen-%1").arg(int(AppScreen::dashboard)));

        // Navigation buttons are named after the number of their AppScreen value.
        QTest::mouseClick(shell.findChild<QToolButton*>(QStringLiteral("nav-%1").arg(int(AppScreen::printers))),
                          Qt::LeftButton);
        QCOMPARE(d.current.state(), AppScreen::printers);
        QCOMPARE(shell.currentScreenWidget()->objectName(), QStringLiteral("screen-%1").arg(int(AppScreen::printers)));
        QVERIFY(shell.currentScreenWidget()->isVisible());
        // Runs the event loop so that a deferred deletion, had one been queued, would take effect
        // before the next check.
        QTest::qWait(20);
        QVERIFY(dashboard);  // kept, hidden
        QVERIFY(!dashboard->isVisible());

        d.current.set(AppScreen::dashboard);
        QCOMPARE(shell.currentScreenWidget(), dashboard.data());
        QVERIFY(dashboard->isVisible());
        // Still two entries after coming back to the dashboard: it was shown again, not built
        // again.
        QCOMPARE(built, (QList<AppScreen>{AppScreen::dashboard, AppScreen::printers}));
        d.current.set(AppScreen::settings);
        QCOMPARE(shell.currentScreenWidget()->findChild<QLabel*>(QStringLiteral("placeholderName"))->text(),
                 QStringLiteral("Ajustes"));

        // Paired with a centre: the screens of before go, the current one is
        // built for it.
        d.current.set(AppScreen::dashboard);
        test::await(d.session->pair(QStringLiteral("Caja"), QString::fromStdString(sim.createPairingCode()),
                                    QStringLiteral("http://") + QString::fromStdString(kHost)));
        // The old dashboard disappearing is what shows the fresh start; it may be deleted on a
        // later turn of the loop, so this waits.
        QTRY_VERIFY(!dashboard);
        QCOMPARE(built.last(), AppScreen::dashboard);
        // Dashboard, printers, then the dashboard again. The printers screen was dropped too but
        // is not rebuilt, since only the current entry is.
        QCOMPARE(built.size(), 3);
        QVERIFY(shell.currentScreenWidget()->isVisible());
    }

    void busyLayerSwallowsClicksUntilEveryOperationEnds() {
        Desk d;
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("pairingScreen"));
        auto* address = d.find<QLineEdit>("serverAddress");
        // The two operations overlap, one ending after about 200 ms and the other after about 400
        // ms. Both have begun when the calls return, so the layer is expected at once.
        auto first = d.busy.busy(pause(200ms));
        auto second = d.busy.busy(pause(400ms));
        QVERIFY(d.window->busyLayer()->isVisible());
        // A click on the field lands on the layer, not on the field.
        QWidget* hit = d.window->childAt(address->mapTo(d.window.get(), address->rect().center()));
        QCOMPARE(hit, static_cast<QWidget*>(d.window->busyLayer()));
        test::await(std::move(first));
        QVERIFY(d.window->busyLayer()->isVisible());  // the other one still runs
        test::await(std::move(second));
        QVERIFY(!d.window->busyLayer()->isVisible());
    }

    void pairingButtonRules_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("all filled") << "https://tpv.example" << "PAIR-1" << "Caja 1" << true;
        QTest::newRow("plain http") << " http://x " << "c" << "n" << true;
        QTest::newRow("any text after http") << "httpnonsense" << "c" << "n" << true;
        QTest::newRow("no scheme") << "tpv.example" << "c" << "n" << false;
        QTest::newRow("other scheme") << "ftp://tpv" << "c" << "n" << false;
        QTest::newRow("upper case scheme") << "HTTPS://tpv" << "c" << "n" << false;
        QTest::newRow("blank code") << "https://tpv" << "   " << "n" << false;
        QTest::newRow("blank name") << "https://tpv" << "c" << " " << false;
    }
    // Every control a keyboard reaches on the pairing form (and the shell's
    // own) can be named by a screen reader.
    void everyFocusableControlHasAName() {
        Desk d;
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("pairingScreen"));
        // The helper returns a list of what it finds wrong, so an empty list is a pass and a
        // failure prints the culprits.
        QCOMPARE(test::keyboardProblems(d.window->currentPage()), QStringList());
        AppShell shell(*d.session, d.current);
        shell.resize(1000, 700);
        shell.show();
        QCOMPARE(test::keyboardProblems(&shell), QStringList());
    }

    void pairingButtonRules() {
        QFETCH(QString, address);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        Desk d;
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("pairingScreen"));
        // The form starts with the scheme already typed. That address alone is acceptable, so it
        // is the empty code and name that keep the button disabled.
        QCOMPARE(d.find<QLineEdit>("serverAddress")->text(), QStringLiteral("https://"));
        QVERIFY(!d.find<VireoButton>("pairButton")->isEnabled());
        d.find<QLineEdit>("serverAddress")->setText(address);
        d.find<QLineEdit>("pairingCode")->setText(code);
        d.find<QLineEdit>("computerName")->setText(name);
        QCOMPARE(d.find<VireoButton>("pairButton")->isEnabled(), enabled);
    }

    void pairingSendsTrimmedValuesAndShowsErrors() {
        tpvsim::TpvSim sim(test::simFixture());
        QVERIFY(sim.start(kHost));
        Desk d;
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("pairingScreen"));
        // Surrounding spaces, a port and a path are all typed on purpose: pairing must still reach
        // the simulator.
        d.find<QLineEdit>("serverAddress")->setText(QStringLiteral("  http://127.0.0.29:9000/app/  "));
        d.find<QLineEdit>("pairingCode")->setText(QStringLiteral(" WRONG-CODE "));
        d.find<QLineEdit>("computerName")->setText(QStringLiteral("  Caja 9 "));
        QTest::mouseClick(d.find<VireoButton>("pairButton"), Qt::LeftButton);
        QTRY_COMPARE(d.session->state().status, SessionStatus::pairError);
        auto* error = d.find<QLabel>("pairingError");
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("El código de vinculación no es válido o ha caducado."));
        QCOMPARE(d.find<QLineEdit>("computerName")->text(), QStringLiteral("  Caja 9 "));  // kept as typed

        // Only the code is replaced. Address and name are still those of the rejected attempt, so
        // success also shows that the error left them usable.
        d.find<QLineEdit>("pairingCode")->setText(QStringLiteral(" %1 ").arg(QString::fromStdString(sim.createPairingCode())));
        QTest::mouseClick(d.find<VireoButton>("pairButton"), Qt::LeftButton);
        QTRY_COMPARE(d.page(), QStringLiteral("appShell"));
        // Reached port 8443 whatever was typed, with the name trimmed.
        QCOMPARE(d.session->state().credential->agentName, QStringLiteral("Caja 9"));
    }

    void longPairingErrorIsShownWhole() {
        // With the application's style sheet, as the agent runs.
        applyTheme(*qApp);
        // The style sheet belongs to the application and would carry over into later tests. The
        // guard also clears it when a failed check returns early.
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        tpvsim::TpvSim sim(test::simFixture());
        QVERIFY(sim.start(kHost));
        Desk d;
        // The server accepts the pairing but the credential cannot be stored, so it ends as a
        // pairing error carrying this long text.
        d.secure.failWrites = true;
        d.secure.failWriteText = QStringLiteral("almacén seguro no disponible (escritura): Object does not exist at "
                                                "path “/org/freedesktop/secrets/collection/login”");
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("pairingScreen"));
        d.find<QLineEdit>("serverAddress")->setText(QStringLiteral("http://127.0.0.29"));
        d.find<QLineEdit>("pairingCode")->setText(QString::fromStdString(sim.createPairingCode()));
        d.find<QLineEdit>("computerName")->setText(QStringLiteral("Caja 1"));
        QTest::mouseClick(d.find<VireoButton>("pairButton"), Qt::LeftButton);
        QTRY_COMPARE(d.session->state().status, SessionStatus::pairError);
        auto* error = d.find<QLabel>("pairingError");
        // The tail is checked because that is what a cut would lose. The final full stop is not in
        // the store's text; it is added on the way to the screen.
        QVERIFY(error->text().endsWith(QStringLiteral("collection/login”).")));
        // Every line of the message fits in the label, and the label in its box.
        QTest::qWait(50);
        auto* box = error->parentWidget();
        QVERIFY(error->height() >= error->heightForWidth(error->width()));
        QVERIFY2(box->rect().contains(error->geometry()),
                 qPrintable(QStringLiteral("label bottom %1, box height %2").arg(error->geometry().bottom()).arg(box->height())));
    }

    void languageSwitchRetranslatesAtOnce() {
        test::InMemorySecureStore secure;
        LocaleStore store(secure);
        // A second controller, unrelated to the desk's own. The desk's window follows it all the
        // same, because translations apply to the whole application.
        LocaleController locale(store);
        Desk d;
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("pairingScreen"));
        auto* button = d.find<VireoButton>("pairButton");
        QCOMPARE(button->text(), QStringLiteral("Vincular equipo"));
        test::await(locale.setLocale(QStringLiteral("ca")));
        QTRY_COMPARE(button->text(), QStringLiteral("Vincular l'equip"));
        // Besides checking the way back, this leaves the application in Spanish, which the texts
        // compared in other tests expect.
        test::await(locale.setLocale(QStringLiteral("es")));
        QTRY_COMPARE(button->text(), QStringLiteral("Vincular equipo"));
    }

    void screenThatFailsToBuildShowsTheErrorBox() {
        QString reported;
        setUnhandledErrorHandler([&](std::exception_ptr, const QString& context) { reported = context; });
        QWidget parent;
        QWidget* page = buildScreen([]() -> QWidget* { throw IoError(QStringLiteral("sin memoria de vídeo")); }, &parent);
        // The handler captures a local by reference, so it is removed before the checks: a failed
        // one returns at once and would leave the handler pointing at a dead variable.
        setUnhandledErrorHandler({});
        QCOMPARE(page->objectName(), QStringLiteral("errorBox"));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("errorBoxText"))->text(),
                 QStringLiteral("Error de interfaz: sin memoria de vídeo"));
        QVERIFY(!reported.isEmpty());
    }

    void unpairClosesTheDialogFirst() {
        tpvsim::TpvSim sim(test::simFixture("tok-u"));
        QVERIFY(sim.start(kHost));
        tpvsim::Fault slow;
        // Holds the reply to the unpair request for 500 ms, which opens a gap in which the dialog
        // is gone but the session is still ready.
        slow.kind = tpvsim::Fault::Kind::delay;
        slow.delayMs = 500;
        sim.setFault("unpair", slow);
        Desk d;
        d.secure.values.insert(CredentialStore::kKey, credentialText("tok-u"));
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("appShell"));
        d.window->confirmUnpair();
        auto* dialog = d.window->findChild<QDialog*>(QStringLiteral("unpairDialog"));
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
        QTRY_VERIFY(d.window->findChild<QDialog*>(QStringLiteral("unpairDialog")) == nullptr);
        QCOMPARE(d.session->state().status, SessionStatus::ready);  // the server has not answered yet
        QTRY_COMPARE(d.page(), QStringLiteral("pairingScreen"));
    }

    // Never the used code; the address and name stay offered when the server
    // forgot this computer (a technician pairs it again with both).
    void sessionEndBringsBackTheFormOnTheDashboard_data() {
        QTest::addColumn<EndSession>("end");
        QTest::addColumn<bool>("banner");
        QTest::addColumn<QStringList>("form");
        // Unpairing on purpose gives a blank form with just the default scheme and no error
        // banner. The other row keeps address and name and shows the banner; the code is empty in
        // both.
        QTest::newRow("unpaired") << &unpairThroughTheDialog << false
                                  << QStringList{QStringLiteral("https://"), QString(), QString()};
        QTest::newRow("forgotten by the server")
            << &serverForgetsTheAgent << true
            << QStringList{QStringLiteral("http://127.0.0.29"), QString(), QStringLiteral("Caja 3")};
    }
    void sessionEndBringsBackTheFormOnTheDashboard() {
        QFETCH(EndSession, end);
        QFETCH(bool, banner);
        QFETCH(QStringList, form);
        tpvsim::TpvSim sim(test::simFixture());
        QVERIFY(sim.start(kHost));
        Desk d;
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("pairingScreen"));
        d.pair(QStringLiteral("http://127.0.0.29"), QString::fromStdString(sim.createPairingCode()),
               QStringLiteral("Caja 3"));
        QTRY_COMPARE(d.page(), QStringLiteral("appShell"));
        // Leaves the dashboard first, otherwise the last check would pass without anything having
        // been reset.
        d.current.set(AppScreen::settings);

        end(d, sim);
        QTRY_COMPARE(d.page(), QStringLiteral("pairingScreen"));
        QCOMPARE(d.form(), form);
        // Disabled in both rows, because the code is empty whatever else was kept.
        QVERIFY(!d.find<VireoButton>("pairButton")->isEnabled());
        QCOMPARE(d.find<QWidget>("pairingErrorBox")->isVisibleTo(d.window.get()), banner);
        QCOMPARE(d.current.state(), AppScreen::dashboard);  // the next session opens on the dashboard
    }

    void pairingProgressPanelFollowsTheStatus_data() {
        QTest::addColumn<SessionStatus>("status");
        QTest::addColumn<bool>("spinner");
        QTest::addColumn<bool>("checkMark");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("pairing") << SessionStatus::pairing << true << false
                                 << QStringLiteral("Vinculando con el centro…")
                                 << QStringLiteral("Confirmando credencial del agente");
        QTest::newRow("loading the configuration")
            << SessionStatus::loadingConfig << false << true << QStringLiteral("Equipo vinculado")
            << QStringLiteral("Cargando impresoras y plantillas…");
    }
    void pairingProgressPanelFollowsTheStatus() {
        QFETCH(SessionStatus, status);
        QFETCH(bool, spinner);
        QFETCH(bool, checkMark);
        QFETCH(QString, title);
        QFETCH(QString, text);
        tpvsim::TpvSim sim(test::simFixture());
        QVERIFY(sim.start(kHost));
        // Each of the two requests is held for 700 ms, so both states last long enough for the
        // polling below to catch them. The loading row simply waits through the pairing state
        // first.
        tpvsim::Fault slow;
        slow.kind = tpvsim::Fault::Kind::delay;
        slow.delayMs = 700;
        sim.setFault("pair", slow);
        sim.setFault("config", slow);
        Desk d;
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("pairingScreen"));
        d.pair(QStringLiteral("http://127.0.0.29"), QString::fromStdString(sim.createPairingCode()),
               QStringLiteral("Caja 1"));
        QTRY_COMPARE(d.session->state().status, status);
        QVERIFY(!d.find<QWidget>("pairButton")->isVisible());
        QCOMPARE(d.find<QWidget>("pairingSpinner")->isVisible(), spinner);
        QCOMPARE(d.find<QWidget>("pairingSuccessMark")->isVisible(), checkMark);
        QCOMPARE(d.find<QLabel>("progressTitle")->text(), title);
        QCOMPARE(d.find<QLabel>("progressText")->text(), text);
        QTRY_COMPARE(d.page(), QStringLiteral("appShell"));
    }

    void pairingScreenSwitchesTheLanguage() {
        Desk d;
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("pairingScreen"));
        auto* catalan = d.find<QToolButton>("locale-ca");
        auto* spanish = d.find<QToolButton>("locale-es");
        QVERIFY(spanish->isChecked());
        QTest::mouseClick(catalan, Qt::LeftButton);
        QTRY_COMPARE(d.find<VireoButton>("pairButton")->text(), QStringLiteral("Vincular l'equip"));
        QCOMPARE(d.locale.state(), QStringLiteral("ca"));
        QVERIFY(catalan->isChecked() && !spanish->isChecked());
        QCOMPARE(d.window->windowTitle(), QStringLiteral("Vireo — Agent d'impressió"));
        // The language has its own secure store on the desk, separate from the credentials. It is
        // written asynchronously, so the check retries.
        QTRY_COMPARE(d.localeSecure.values.value(LocaleStore::kKey), QStringLiteral("ca"));  // kept for the next start
        QTest::mouseClick(spanish, Qt::LeftButton);
        QTRY_COMPARE(d.find<VireoButton>("pairButton")->text(), QStringLiteral("Vincular equipo"));
        QCOMPARE(d.window->windowTitle(), QStringLiteral("Vireo — Agente de impresión"));
    }

    void busyLayerTakesTheKeyboardAndGivesItBack() {
        Desk d;
        d.open();
        // Qt reports focus only in the active window, so the focus checks below depend on this.
        QVERIFY(QTest::qWaitForWindowActive(d.window.get()));
        QTRY_COMPARE(d.page(), QStringLiteral("pairingScreen"));
        auto* name = d.find<QLineEdit>("computerName");
        // All three fields are valid so that Enter in the name field really would start pairing.
        // With a blank one, the unchanged status below would prove nothing.
        d.find<QLineEdit>("serverAddress")->setText(QStringLiteral("http://127.0.0.29"));
        d.find<QLineEdit>("pairingCode")->setText(QStringLiteral("PAIR-1"));
        name->setText(QStringLiteral("Caja 1"));
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        auto work = d.busy.busy(pause(300ms));
        // Enter (which pairs from the field) and Tab reach the layer only.
        QVERIFY(d.window->busyLayer()->hasFocus());
        // Keys go to whichever widget has focus at that moment, not straight to the layer. Had Tab
        // moved the focus into the form, the X would have ended up there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
        QVERIFY(d.window->busyLayer()->hasFocus());
        QCOMPARE(d.session->state().status, SessionStatus::unauthenticated);
        QCOMPARE(name->text(), QStringLiteral("Caja 1"));
        test::await(std::move(work));
        QVERIFY(!d.window->busyLayer()->isVisible());
        QVERIFY(name->hasFocus());  // back where the operator was
    }

    void clickOutsideAConfirmationAnswersCancel_data() {
        QTest::addColumn<OpenConfirmation>("open");
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<bool>("awaitsAnswer");
        // Unpairing reports no answer, so its row ignores the second argument and the flag tells
        // the test not to wait for one.
        QTest::newRow("unpair") << OpenConfirmation([](RootWindow& w, std::optional<bool>&) { w.confirmUnpair(); })
                                << QStringLiteral("unpairDialog") << false;
        QTest::newRow("quit") << OpenConfirmation([](RootWindow& w, std::optional<bool>& answer) {
            // The quit answer arrives when the task finishes and is written into the caller's
            // optional. Empty means not answered yet, which differs from an explicit false.
            QCoro::connect(w.confirmQuit(), &w, [&answer](bool quit) { answer = quit; });
        }) << QStringLiteral("quitDialog") << true;
    }
    // Without a mouse: the safe answer has focus, Tab goes round the
    // dialog's buttons only (each named for a screen reader), Escape cancels.
    void aConfirmationFromTheKeyboard_data() { clickOutsideAConfirmationAnswersCancel_data(); }
    void aConfirmationFromTheKeyboard() {
        QFETCH(OpenConfirmation, open);
        QFETCH(QString, dialogName);
        QFETCH(bool, awaitsAnswer);
        tpvsim::TpvSim sim(test::simFixture("tok-k"));
        QVERIFY(sim.start(kHost));
        Desk d;
        d.secure.values.insert(CredentialStore::kKey, credentialText("tok-k"));
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("appShell"));
        std::optional<bool> answer;
        open(*d.window, answer);
        auto* dialog = d.window->findChild<KitDialog*>(dialogName);
        QVERIFY(dialog);
        // The dialog is a window of its own and must be active before the focus can be on its
        // cancel button.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTRY_COMPARE(QApplication::focusWidget(), dialog->findChild<QWidget*>(QStringLiteral("cancelButton")));
        QCOMPARE(test::keyboardProblems(dialog), QStringList());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(d.window->findChild<KitDialog*>(dialogName) == nullptr);
        // Waits for an explicit false; an optional that is still empty does not compare equal to
        // it.
        if (awaitsAnswer) QTRY_COMPARE(answer, std::optional<bool>(false));
        QCOMPARE(d.session->state().status, SessionStatus::ready);
    }

    void clickOutsideAConfirmationAnswersCancel() {
        QFETCH(OpenConfirmation, open);
        QFETCH(QString, dialogName);
        QFETCH(bool, awaitsAnswer);
        tpvsim::TpvSim sim(test::simFixture("tok-o"));
        QVERIFY(sim.start(kHost));
        Desk d;
        d.secure.values.insert(CredentialStore::kKey, credentialText("tok-o"));
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("appShell"));
        std::optional<bool> answer;
        open(*d.window, answer);
        auto* dialog = d.window->findChild<KitDialog*>(dialogName);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // The window beneath is dimmed and takes no click of its own.
        QWidget* scrim = dialog->scrim();
        QVERIFY(scrim && scrim->isVisible());
        auto* entry = d.find<QWidget>("nav-1");
        // The point is the centre of a navigation button, yet the topmost widget there must be the
        // scrim.
        QCOMPARE(d.window->childAt(entry->mapTo(d.window.get(), entry->rect().center())), scrim);
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(d.window->findChild<KitDialog*>(dialogName) == nullptr);
        // The scrim may be deleted or merely hidden once the dialog has gone; either leaves the
        // window usable.
        QVERIFY(d.window->findChild<QWidget*>(QStringLiteral("dialogScrim")) == nullptr ||
                !d.window->findChild<QWidget*>(QStringLiteral("dialogScrim"))->isVisible());
        if (awaitsAnswer) QTRY_COMPARE(answer, std::optional<bool>(false));
        QCOMPARE(d.session->state().status, SessionStatus::ready);  // nothing was done
        // Had the click gone through to the navigation, another screen could be current now.
        QCOMPARE(d.current.state(), AppScreen::dashboard);
    }
};

// Supplies main() with a QApplication and runs the private slots as tests. The moc include that
// follows is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestRootWindow)
#include "tst_root_window.moc"
