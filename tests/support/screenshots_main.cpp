// Renders the window in each state the README shows and saves PNGs:
//   vireo-screenshots OUTPUT_DIR
// (offscreen; the POS server double runs on 127.0.0.31 for the shell, the
// scan dialog's devices listen on 127.0.0.x; nothing off the machine is
// probed).
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include "app/busy_controller.h"
#include "app/locale_controller.h"
#include "app/current_screen.h"
#include "app/session_controller.h"
#include "app/windows_bridge_controller.h"
#include "core/services/app_logger.h"
#include "core/storage/credential_store.h"
#include "core/storage/locale_store.h"
#include "core/services/firewall_check.h"
#include "core/storage/windows_bridge_store.h"
#include "features/printers/network_scan_dialog.h"
#include "features/printers/windows_bridge_card.h"
#include "features/shell/root_window.h"
#include "support/await.h"
#include "support/fake_raw_spooler.h"
#include "support/in_memory_secure_store.h"
#include "support/sim_fixture.h"
#include "theme/theme.h"
#include "widgets/vireo_button.h"

using namespace vireo;

namespace {

void settle(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QString credentialFor(const QString& origin) {
    return QString::fromUtf8(json::dump(AgentCredential{QStringLiteral("shot-token"), 7, QStringLiteral("Caja principal"), 1,
                                                        QStringLiteral("Bar La Plaça"), origin}
                                            .toJson()));
}

void shoot(const QString& dir, const QString& name, bool hang, const QString& credential, const QString& locale,
           QSize size) {
    QTemporaryDir logs;
    AppLogger logger(logs.path());
    test::InMemorySecureStore secure;
    secure.hang = hang;
    if (!credential.isEmpty()) secure.values.insert(CredentialStore::kKey, credential);
    CredentialStore credentials(secure, logger);
    test::InMemorySecureStore localeSecure;
    LocaleStore localeStore(localeSecure);
    LocaleController localeController(localeStore);
    test::await(localeController.setLocale(locale));
    BusyController busy;
    CurrentScreen current;
    SessionController session(credentials, logger);
    RootWindow window(session, busy, current);
    window.resize(size);
    window.show();
    session.start();
    settle(1500);
    window.grab().save(QDir(dir).filePath(name));
    test::await(localeController.setLocale(QStringLiteral("es")));
}

// The interface texts in `locale` for the life of the object, as the
// operator's switch sets them; Spanish again afterwards.
class ShotLocale {
public:
    explicit ShotLocale(const QString& locale) { test::await(m_controller.setLocale(locale)); }
    ~ShotLocale() { test::await(m_controller.setLocale(QStringLiteral("es"))); }

private:
    test::InMemorySecureStore m_secure;
    LocaleStore m_store{m_secure};
    LocaleController m_controller{m_store};
};

// A port free on the loopback address just now.
quint16 freeLoopbackPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The USB bridge card on a page of the printers screen's width, over a fake
// spooler with two printers, as seen from a computer at 192.168.1.20.
struct BridgePage {
    QTemporaryDir logs;
    AppLogger logger{logs.path()};
    test::InMemorySecureStore secure;
    WindowsBridgeStore store{secure};
    std::shared_ptr<test::FakeRawSpooler> spooler = std::make_shared<test::FakeRawSpooler>();
    std::unique_ptr<WindowsBridgeController> controller;
    QWidget page;
    WindowsBridgeCard* card = nullptr;

    // `raw`: what the drivers say of raw documents (all take them when empty);
    // `firewall`: the firewall asked (none: as outside Windows, none asked).
    explicit BridgePage(int port, QHash<QString, RawSupport> raw = {}, FirewallCheck* firewall = nullptr) {
        spooler->installed = {QStringLiteral("Termica-USB-Cocina"), QStringLiteral("EPSON TM-T20III Barra")};
        spooler->raw = std::move(raw);
        controller = std::make_unique<WindowsBridgeController>(
            spooler, store, logger, nullptr, WindowsBridgeController::kRestoreRetry,
            WindowsBridgeController::kRestoreAttempts, BridgeSources{}, WindowsBridgeController::kStateInterval, firewall);
        const QList<InterfaceAddress> lan{
            {QHostAddress(QStringLiteral("192.168.1.20")), QNetworkInterface::IsUp | QNetworkInterface::IsRunning}};
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(24, 24, 24, 24);
        card = new WindowsBridgeCard(*controller, &page, [lan] { return lan; }, port);
        column->addWidget(card);
        column->addStretch(1);
        page.resize(808, 320);
        page.show();
        settle(300);
    }
    ~BridgePage() {
        controller->dispose();
        settle(50);  // the store's last reply, before the store goes
    }

    void save(const QString& dir, const QString& name) {
        // The card's height at the page's width, so no empty page is left below.
        const int height = card->hasHeightForWidth() ? card->heightForWidth(card->width()) : card->sizeHint().height();
        page.resize(808, height + 48);
        settle(200);
        page.grab().save(QDir(dir).filePath(name));
    }
    void start() {
        auto* button = card->findChild<VireoButton*>(QStringLiteral("bridgeStart"));
        if (button != nullptr) button->click();
        settle(800);
    }
};

// Idle, serving (on the printing port when it is free) and the error a port
// already taken gives, in one language.
void shootBridge(const QString& dir, const QString& locale) {
    const ShotLocale language(locale);
    {
        BridgePage idle(WindowsBridgeController::kDefaultPort);
        idle.save(dir, QStringLiteral("bridge_idle_%1.png").arg(locale));
    }
    {
        QTcpServer probe;
        const bool printingPortFree = probe.listen(QHostAddress::AnyIPv4, WindowsBridgeController::kDefaultPort);
        probe.close();
        const int port = printingPortFree ? WindowsBridgeController::kDefaultPort : freeLoopbackPort();
        std::printf("bridge_serving_%s: shared on port %d (%s)\n", qPrintable(locale), port,
                    printingPortFree ? "the printing port" : "9100 was taken, a free port instead");
        BridgePage serving(port);
        serving.start();
        serving.save(dir, QStringLiteral("bridge_serving_%1.png").arg(locale));
    }
    {
        const quint16 port = freeLoopbackPort();
        QTcpServer holder;
        if (!holder.listen(QHostAddress::LocalHost, port)) return;
        BridgePage failing(port);
        failing.start();
        failing.save(dir, QStringLiteral("bridge_error_%1.png").arg(locale));
    }
    {
        // The first printer's driver renders through XPS: marked, not shared.
        BridgePage marked(WindowsBridgeController::kDefaultPort,
                          {{QStringLiteral("Termica-USB-Cocina"), RawSupport::refuses}});
        marked.start();  // refused: nothing opens
        marked.save(dir, QStringLiteral("bridge_raw_refused_%1.png").arg(locale));
    }
    {
        // Shared, with the queue paused in the system and a document held in error.
        QTcpServer probe;
        const bool printingPortFree = probe.listen(QHostAddress::AnyIPv4, WindowsBridgeController::kDefaultPort);
        probe.close();
        BridgePage held(printingPortFree ? WindowsBridgeController::kDefaultPort : freeLoopbackPort());
        held.spooler->setState(QStringLiteral("Termica-USB-Cocina"), SpoolerPrinterState{PrinterHealth::paused, 1});
        held.start();
        held.save(dir, QStringLiteral("bridge_printer_state_%1.png").arg(locale));
    }
    {
        // Shared on a private network where the block rule Windows made when
        // the agent first listened keeps the other computers out.
        const QString program = QStringLiteral("C:\\Users\\caja\\AppData\\Local\\Programs\\Vireo\\vireo-agent.exe");
        FirewallRuleFacts blocked;
        blocked.allow = false;
        blocked.application = program;
        const FirewallFacts facts{{FirewallProfileFacts{kFirewallPrivate, true, false, false}}, {blocked}};
        auto* firewall = new FirewallCheck([facts] { return std::optional(facts); },
                                           [](int) { return FirewallElevationFacts{}; }, program);
        QTcpServer probe;
        const bool printingPortFree = probe.listen(QHostAddress::AnyIPv4, WindowsBridgeController::kDefaultPort);
        probe.close();
        BridgePage kept(printingPortFree ? WindowsBridgeController::kDefaultPort : freeLoopbackPort(), {}, firewall);
        kept.start();
        kept.save(dir, QStringLiteral("bridge_firewall_%1.png").arg(locale));
    }
}

// A scan of the loopback /24 on `ports`; only `named` has a name.
NetworkPrinterScanner* loopbackScanner(const QList<int>& ports, const QString& named, const QString& name) {
    NetworkScanSettings settings;
    settings.ports = ports;
    auto lookup = [named, name](QString address) -> QCoro::Task<std::optional<QString>> {
        if (address == named) co_return name;
        co_return std::nullopt;
    };
    return new NetworkPrinterScanner([] { return QStringList{QStringLiteral("127.0.0")}; }, settings, lookup);
}

// The dialog over a page of the printers screen, drawn where it stands on its
// window: the dimmed window with the dialog on top.
void saveOverWindow(QWidget& window, QWidget& dialog, const QString& path) {
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    painter.drawPixmap(dialog.geometry().topLeft() - window.geometry().topLeft(), dialog.grab());
    painter.end();
    picture.save(path);
}

// Scanning (before the first batch answers), two devices found and nothing
// found, in one language.
void shootScan(const QString& dir, const QString& locale) {
    const ShotLocale language(locale);
    const QString named = QStringLiteral("127.0.0.61");
    const QString unnamed = QStringLiteral("127.0.0.62");
    const quint16 first = freeLoopbackPort();
    const quint16 second = freeLoopbackPort();
    QTcpServer a;
    QTcpServer b;
    if (!a.listen(QHostAddress(named), first) || !b.listen(QHostAddress(unnamed), second)) {
        std::printf("scan shots: the loopback listeners could not start\n");
        return;
    }
    const QList<int> ports{first, second};
    const auto shootOne = [&](const QString& name, NetworkPrinterScanner* scanner, bool waitForEnd) {
        BridgePage behind(WindowsBridgeController::kDefaultPort);
        behind.page.resize(900, 620);
        settle(200);
        auto* dialog = new NetworkScanDialog(scanner, &behind.page);
        dialog->open();
        if (waitForEnd) {
            QDeadlineTimer deadline(20000);
            while (dialog->isScanning() && !deadline.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
        }
        settle(waitForEnd ? 400 : 0);
        saveOverWindow(behind.page, *dialog, QDir(dir).filePath(name));
        delete dialog;
    };
    // Signals only come from the event loop: right after opening, nothing
    // has answered yet.
    shootOne(QStringLiteral("scan_scanning_%1.png").arg(locale),
             loopbackScanner(ports, named, QStringLiteral("impresora-cocina.local")), false);
    shootOne(QStringLiteral("scan_results_%1.png").arg(locale),
             loopbackScanner(ports, named, QStringLiteral("impresora-cocina.local")), true);
    a.close();
    b.close();
    const QList<int> silent{freeLoopbackPort()};
    shootOne(QStringLiteral("scan_nothing_%1.png").arg(locale), loopbackScanner(silent, named, QString()), true);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(VIREO_VERSION));
    applyTheme(app);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(dir);
    const QSize wide(1100, 720);
    shoot(dir, QStringLiteral("splash.png"), true, credentialFor(QStringLiteral("http://127.0.0.31")),
          QStringLiteral("es"), wide);
    shoot(dir, QStringLiteral("config_error.png"), false, credentialFor(QStringLiteral("http://127.0.0.31")),
          QStringLiteral("es"), wide);
    {
        // A server that no longer knows the stored token.
        tpvsim::TpvSim sim(test::simFixture("another-token"));
        if (sim.start("127.0.0.31")) {
            shoot(dir, QStringLiteral("pairing_forgotten_ca.png"), false,
                  credentialFor(QStringLiteral("http://127.0.0.31")), QStringLiteral("ca"), wide);
        }
    }
    for (const QString& locale : {QStringLiteral("es"), QStringLiteral("ca")}) {
        shootBridge(dir, locale);
        shootScan(dir, locale);
    }
    return 0;
}
