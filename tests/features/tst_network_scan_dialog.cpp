/*
 * Runs the network scan dialog against real sockets on the loopback network, so that searching,
 * listing, picking and closing are tested without a LAN. Each test opens listeners on freshly
 * chosen ports, builds a scanner limited to those ports, hands it to a dialog and waits until
 * scanning ends. Results are then read both from the dialog's own data and from its visible
 * labels. The list of networks and the name lookup are passed in as functions, which keeps the
 * results independent of the machine's network and DNS.
 */
#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <optional>

#include "core/services/network_printer_scanner.h"
#include "features/printers/network_scan_dialog.h"
#include "virtual_printer.h"
#include "support/session_desk.h"
#include "support/catalan.h"

using namespace vireo;
using namespace std::chrono_literals;

using CloseDialog = std::function<void(NetworkScanDialog&)>;
// Both types are used as data columns, which Qt Test stores through the meta-type system. The
// function type lets each row bring its own way of closing the dialog.
Q_DECLARE_METATYPE(CloseDialog)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The test devices listen on this one address inside the scanned range, so a scan has to get as
// far as host 73 to find them.
const QString kHost = QStringLiteral("127.0.0.73");

// A port free on every address of the machine just now.
quint16 freePort() {
    // Port 0 lets the system choose. The probe closes on return, which frees the port for the
    // test, and a failed listen gives 0. All addresses are tried because the scan covers the whole
    // /24: a service on another loopback address would show up as an extra device.
    QTcpServer probe;
    return probe.listen(QHostAddress::AnyIPv4, 0) ? probe.serverPort() : 0;
}

// A scan of the loopback /24 on two ports, names answered by a table.
NetworkPrinterScanner* loopbackScanner(quint16 first, quint16 second, std::optional<QString> name) {
    // The ports are passed in the order given, and the tests expect rows that are otherwise equal
    // in that same order.
    NetworkScanSettings settings;
    settings.ports = {first, second};
    // The address is taken by value, so the coroutine owns its copy. Only kHost gets the
    // configured name; any other address has none.
    auto lookup = [name](QString address) -> QCoro::Task<std::optional<QString>> {
        if (address == kHost) co_return name;
        co_return std::nullopt;
    };
    return new NetworkPrinterScanner([] { return QStringList{QStringLiteral("127.0.0")}; }, settings, lookup);
}

QString textOf(const QWidget& root, const char* name) {
    const auto* label = root.findChild<QLabel*>(QLatin1String(name));
    // A missing label and a hidden one both give an empty string. isVisibleTo asks whether the
    // label would show if root did, so the answer does not depend on the dialog being on screen.
    return label != nullptr && label->isVisibleTo(&root) ? label->text() : QString();
}

QStringList visibleTexts(const QWidget& root, const char* name) {
    QStringList texts;
    // The texts come in the order of the object tree, not sorted by position; printersComeFirst
    // compares positions instead.
    for (const QLabel* label : root.findChildren<QLabel*>(QLatin1String(name))) {
        if (label->isVisibleTo(&root)) texts << label->text();
    }
    return texts;
}

}  // namespace

class TestNetworkScanDialog final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A device that answers as a receipt printer is listed first and marked,
    // though another open port was found before it.
    void printersComeFirst() {
        const quint16 first = freePort();
        QTcpServer other;
        // This server accepts connections but sends nothing, so its port is open without answering
        // as a printer. It holds the port that is passed to the scanner first.
        QVERIFY(other.listen(QHostAddress(kHost), first));
        tpvsim::VirtualPrinter printer;
        QVERIFY(printer.start(kHost.toStdString()));
        const auto second = quint16(printer.port());
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto* dialog = new NetworkScanDialog(loopbackScanner(first, second, std::nullopt), &window);
        dialog->open();
        // The scan tries two ports on a whole /24, so it gets 10 seconds instead of the 5 that
        // QTRY_VERIFY allows.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isScanning(), 10000);
        QCOMPARE(dialog->found().size(), 2);
        // The printer has the second port and still comes first, so its status answer outweighs
        // the port order.
        QCOMPARE(dialog->found().at(0).port, int(second));
        QVERIFY(dialog->found().at(0).answersStatus);
        QCOMPARE(dialog->findChildren<QWidget*>(QStringLiteral("scanRowPrinter")).size(), 1);
        QLabel* shownFirst = nullptr;
        for (QLabel* address : dialog->findChildren<QLabel*>(QStringLiteral("scanRowAddress"))) {
            // The label with the smallest y is the top row. Each label's own y is relative to its
            // row, so the positions are mapped to the dialog before they are compared.
            if (shownFirst == nullptr || address->mapTo(dialog, QPoint()).y() < shownFirst->mapTo(dialog, QPoint()).y())
                shownFirst = address;
        }
        QCOMPARE(shownFirst->text(), kHost + QStringLiteral(":%1").arg(second));
        // Each row's button and the dialog's own are reached with Tab, named.
        QCOMPARE(test::keyboardProblems(dialog), QStringList());
        dialog->reject();
    }

    // One device listening on two ports: two rows, in port order, each
    // answering with its own port; a name from the reverse lookup is shown
    // above the address.
    void listsEachOpenPortAndAnswersThePickedOne_data() {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QStringList>("shownNames");
        // The name belongs to the address, so both rows of the one device show it.
        QTest::newRow("named") << std::optional<QString>(QStringLiteral("cocina.local"))
                               << QStringList{QStringLiteral("cocina.local"), QStringLiteral("cocina.local")};
        QTest::newRow("no name") << std::optional<QString>() << QStringList{};
    }
    void listsEachOpenPortAndAnswersThePickedOne() {
        QFETCH(std::optional<QString>, name);
        QFETCH(QStringList, shownNames);
        const quint16 first = freePort();
        const quint16 second = freePort();
        QTcpServer a;
        QTcpServer b;
        QVERIFY(a.listen(QHostAddress(kHost), first));
        QVERIFY(b.listen(QHostAddress(kHost), second));
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto* dialog = new NetworkScanDialog(loopbackScanner(first, second, name), &window);
        // Attached before the dialog opens, so that no finish can be missed; the count of 1 below
        // shows that picking closes the dialog exactly once.
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->open();
        QVERIFY(dialog->isScanning());
        QCOMPARE(textOf(*dialog, "scanStatus"),
                 QStringLiteral("Buscando impresoras en la red local… puede tardar unos segundos."));

        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isScanning(), 10000);
        QCOMPARE(dialog->found().size(), 2);
        // One address with two open ports counts as two devices here: the number is that of the
        // rows.
        QCOMPARE(textOf(*dialog, "scanStatus"), QStringLiteral("2 dispositivos encontrados"));
        QCOMPARE(visibleTexts(*dialog, "scanRowAddress"),
                 (QStringList{kHost + QStringLiteral(":%1").arg(first), kHost + QStringLiteral(":%1").arg(second)}));
        QCOMPARE(visibleTexts(*dialog, "scanRowName"), shownNames);
        QVERIFY(textOf(*dialog, "scanNothingFound").isEmpty());

        const auto buttons = dialog->findChildren<VireoButton*>(QStringLiteral("scanAdd"));
        QCOMPARE(buttons.size(), 2);
        // Picks the second row, so an answer that always returned the first result would fail on
        // the port below.
        buttons.at(1)->click();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
        QVERIFY(dialog->picked().has_value());
        QCOMPARE(dialog->picked()->host, kHost);
        QCOMPARE(dialog->picked()->port, int(second));
        // Without a name the answer keeps an empty optional rather than an empty text.
        QCOMPARE(dialog->picked()->hostname, name);
    }

    void nothingFoundSaysSoAndHowToGoOn() {
        QWidget window;
        window.show();
        // Nobody listens on either port, so the scan runs through the whole range and ends with no
        // result.
        auto* dialog = new NetworkScanDialog(loopbackScanner(freePort(), freePort(), std::nullopt), &window);
        dialog->open();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isScanning(), 10000);
        QCOMPARE(textOf(*dialog, "scanStatus"), QStringLiteral("Ningún dispositivo encontrado"));
        QCOMPARE(textOf(*dialog, "scanNetworks"), QStringLiteral("Redes buscadas: 127.0.0.0/24"));
        QCOMPARE(textOf(*dialog, "scanNothingFound"),
                 QStringLiteral("No se encontró ningún dispositivo. Probá agregarla manualmente con su IP y puerto."));
        // The list area gives way to the explanation instead of staying as an empty box.
        QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("scanScroll"))->isVisibleTo(dialog));
    }

    // With no private network to search, the dialog says so.
    void noNetworkToSearchSaysSo() {
        QWidget window;
        window.show();
        auto* dialog = new NetworkScanDialog(
            new NetworkPrinterScanner([] { return QStringList{}; }, NetworkScanSettings{},
                                      [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }),
            &window);
        dialog->open();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isScanning(), 10000);
        QCOMPARE(textOf(*dialog, "scanNetworks"),
                 QStringLiteral("Este equipo no está conectado a ninguna red local privada."));
    }

    // Closing at once (Escape, a click outside, "Cerrar") answers nothing,
    // and nothing found afterwards is added.
    void closingEndsTheScanWithoutAnAnswer_data() {
        QTest::addColumn<CloseDialog>("close");
        QTest::newRow("Cerrar") << CloseDialog([](NetworkScanDialog& d) {
            d.findChild<VireoButton*>(QStringLiteral("scanClose"))->click();
        });
        QTest::newRow("click outside") << CloseDialog(
            [](NetworkScanDialog& d) { d.clickOutside(); });
        QTest::newRow("Escape") << CloseDialog(
            [](NetworkScanDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    }
    void closingEndsTheScanWithoutAnAnswer() {
        QFETCH(CloseDialog, close);
        const quint16 port = freePort();
        QTcpServer device;
        // A device is really there to be found. Without it the empty result at the end would prove
        // nothing.
        QVERIFY(device.listen(QHostAddress(kHost), port));
        QWidget window;
        window.show();
        auto* dialog = new NetworkScanDialog(loopbackScanner(port, freePort(), std::nullopt), &window);
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->open();
        // Closed right after opening, before the test waits for the scan to end.
        close(*dialog);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
        QTest::qWait(1500);  // long enough for the whole /24 had it gone on
        // The dialog is read after it has finished, so closing must not delete it; its parent
        // window does that at the end of the test.
        QVERIFY(dialog->found().isEmpty());
        QVERIFY(!dialog->picked());
    }

    void speaksCatalan() {
        test::Catalan catalan;
        // The language is set before the dialog is built, so this covers the texts made at
        // construction and those that appear as the scan goes on.
        QVERIFY(catalan.loaded());
        const quint16 port = freePort();
        QTcpServer device;
        QVERIFY(device.listen(QHostAddress(kHost), port));
        QWidget window;
        window.show();
        auto* dialog = new NetworkScanDialog(loopbackScanner(port, freePort(), std::nullopt), &window);
        dialog->open();
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Dispositius a la xarxa"));
        // Read straight after opening, while the scan is still running; once it ends the same
        // label carries the count.
        QCOMPARE(textOf(*dialog, "scanStatus"),
                 QStringLiteral("Cercant impressores a la xarxa local… pot trigar uns segons."));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isScanning(), 10000);
        // A single device takes the singular form; the Spanish test above covers the plural.
        QCOMPARE(textOf(*dialog, "scanStatus"), QStringLiteral("1 dispositiu trobat"));
        QCOMPARE(dialog->findChild<VireoButton*>(QStringLiteral("scanAdd"))->text(), QStringLiteral("Afegir"));
        QCOMPARE(dialog->findChild<VireoButton*>(QStringLiteral("scanClose"))->text(), QStringLiteral("Tancar"));
        QCOMPARE(textOf(*dialog, "scanHint"),
                 QStringLiteral("No apareix la que busques? Es pot afegir igualment amb \"Afegir impressora\" i la IP "
                                "a mà."));
    }
};

// Supplies main() and the application object; the moc output follows because the test class is
// declared in this source file.
QTEST_MAIN(TestNetworkScanDialog)
#include "tst_network_scan_dialog.moc"
