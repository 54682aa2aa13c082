#include <QApplication>
#include <QCoroTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "app/busy_controller.h"
#include "app/locale_controller.h"
#include "app/navigation.h"
#include "app/session_controller.h"
#include "core/storage/credential_store.h"
#include "core/storage/locale_store.h"
#include "features/pairing/pairing_screen.h"
#include "features/shell/app_shell.h"
#include "features/shell/root_window.h"
#include "features/shell/screens.h"
#include "core/utils/errors.h"
#include "core/utils/unhandled.h"
#include "support/await.h"
#include "support/in_memory_secure_store.h"
#include "support/sim_fixture.h"
#include "theme/theme.h"
#include "widgets/vireo_button.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

const std::string kHost = "127.0.0.29";

// The window over a real session against the POS server double.
struct Desk {
    QTemporaryDir logs;
    AppLogger logger{logs.path()};
    test::InMemorySecureStore secure;
    CredentialStore credentials{secure, logger};
    BusyController busy;
    CurrentScreen current;
    std::unique_ptr<SessionController> session;
    std::unique_ptr<RootWindow> window;

    void open() {
        SessionOptions options;
        options.apiTimeouts = ApiTimeouts{2000ms, 2000ms};
        session = std::make_unique<SessionController>(credentials, logger, options);
        window = std::make_unique<RootWindow>(*session, busy, current);
        window->resize(1000, 700);
        window->show();
        session->start();
    }
    template <typename T>
    T* find(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QString page() const { return window->currentPage()->objectName(); }
};

QCoro::Task<void> pause(std::chrono::milliseconds ms) { co_await QCoro::sleepFor(ms); }

QString credentialText(const char* token) {
    const AgentCredential credential{QString::fromLatin1(token), 7, QStringLiteral("Caja"), 1,
                                     QStringLiteral("Bar Test"), QStringLiteral("http://127.0.0.29")};
    return QString::fromUtf8(json::dump(credential.toJson()));
}

}  // namespace

class TestRootWindow final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { loadFonts(); }

    void screenFollowsTheSessionStatus() {
        tpvsim::TpvSim sim(test::simFixture("tok-r"));
        QVERIFY(sim.start(kHost));
        Desk d;
        d.secure.values.insert(CredentialStore::kKey, credentialText("tok-r"));
        d.open();
        QCOMPARE(d.page(), QStringLiteral("splashScreen"));
        QTRY_COMPARE(d.page(), QStringLiteral("appShell"));
        QCOMPARE(d.find<QLabel>("sidebarCenter")->text(), QStringLiteral("Bar Test"));
        QCOMPARE(d.find<QLabel>("connectionText")->text(), QStringLiteral("Conectado"));

        sim.revokeToken("tok-r");
        test::await(d.session->reloadConfig());
        QCOMPARE(d.page(), QStringLiteral("pairingScreen"));
    }

    void configErrorAndRetry() {
        Desk d;
        d.secure.values.insert(CredentialStore::kKey, credentialText("tok-s"));
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("configErrorScreen"));
        QCOMPARE(d.find<QLabel>("configErrorMessage")->text(), QStringLiteral("No se pudo contactar con el TPV."));
        tpvsim::TpvSim sim(test::simFixture("tok-s"));
        QVERIFY(sim.start(kHost));
        QTest::mouseClick(d.find<QPushButton>("retryButton"), Qt::LeftButton);
        QTRY_COMPARE(d.page(), QStringLiteral("appShell"));
    }

    void shellSwitchesAt720() {
        Desk d;
        d.open();
        AppShell standalone(*d.session, d.current);
        auto* shell = &standalone;
        shell->show();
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

    void busyLayerSwallowsClicksUntilEveryOperationEnds() {
        Desk d;
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("pairingScreen"));
        auto* address = d.find<QLineEdit>("serverAddress");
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
    void pairingButtonRules() {
        QFETCH(QString, address);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        Desk d;
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("pairingScreen"));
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
        d.find<QLineEdit>("serverAddress")->setText(QStringLiteral("  http://127.0.0.29:9000/app/  "));
        d.find<QLineEdit>("pairingCode")->setText(QStringLiteral(" WRONG-CODE "));
        d.find<QLineEdit>("computerName")->setText(QStringLiteral("  Caja 9 "));
        QTest::mouseClick(d.find<VireoButton>("pairButton"), Qt::LeftButton);
        QTRY_COMPARE(d.session->state().status, SessionStatus::pairError);
        auto* error = d.find<QLabel>("pairingError");
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("El código de vinculación no es válido o ha caducado."));
        QCOMPARE(d.find<QLineEdit>("computerName")->text(), QStringLiteral("  Caja 9 "));  // kept as typed

        d.find<QLineEdit>("pairingCode")->setText(QStringLiteral(" %1 ").arg(QString::fromStdString(sim.createPairingCode())));
        QTest::mouseClick(d.find<VireoButton>("pairButton"), Qt::LeftButton);
        QTRY_COMPARE(d.page(), QStringLiteral("appShell"));
        // Reached port 8443 whatever was typed, with the name trimmed.
        QCOMPARE(d.session->state().credential->agentName, QStringLiteral("Caja 9"));
    }

    void longPairingErrorIsShownWhole() {
        // With the application's style sheet, as the agent runs.
        applyTheme(*qApp);
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        tpvsim::TpvSim sim(test::simFixture());
        QVERIFY(sim.start(kHost));
        Desk d;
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
        LocaleController locale(store);
        Desk d;
        d.open();
        QTRY_COMPARE(d.page(), QStringLiteral("pairingScreen"));
        auto* button = d.find<VireoButton>("pairButton");
        QCOMPARE(button->text(), QStringLiteral("Vincular equipo"));
        test::await(locale.setLocale(QStringLiteral("ca")));
        QTRY_COMPARE(button->text(), QStringLiteral("Vincula l'equip"));
        test::await(locale.setLocale(QStringLiteral("es")));
        QTRY_COMPARE(button->text(), QStringLiteral("Vincular equipo"));
    }

    void screenThatFailsToBuildShowsTheErrorBox() {
        QString reported;
        setUnhandledErrorHandler([&](std::exception_ptr, const QString& context) { reported = context; });
        QWidget parent;
        QWidget* page = buildScreen([]() -> QWidget* { throw IoError(QStringLiteral("sin memoria de vídeo")); }, &parent);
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
};

QTEST_MAIN(TestRootWindow)
#include "tst_root_window.moc"
