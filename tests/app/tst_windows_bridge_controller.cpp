#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>
#include <thread>

#include "app/windows_bridge_controller.h"
#include "core/services/app_logger.h"
#include "core/storage/windows_bridge_store.h"
#include "core/utils/finish_for.h"
#include "support/await.h"
#include "support/fake_raw_spooler.h"
#include "support/in_memory_secure_store.h"
#include "support/sim_fixture.h"

using namespace vireo;

Q_DECLARE_METATYPE(vireo::RawSupport)

namespace QTest {
// How a failed comparison of printer states reads.
template <>
inline char* toString(const std::optional<vireo::SpoolerPrinterState>& state) {
    if (!state) return qstrdup("none");
    return qstrdup(QByteArray("health ").append(QByteArray::number(int(state->health))).append(", jobs in error ")
                       .append(QByteArray::number(state->jobsInError)).constData());
}
}  // namespace QTest

namespace {

// A port nothing listens on right now, high enough to be no service's.
quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::AnyIPv4, 0)) return 0;
    return probe.serverPort();
}

// What the socket layer says when `port` is already held by `holder`.
QString bindErrorFor(quint16 port) {
    QTcpServer second;
    if (second.listen(QHostAddress::AnyIPv4, port)) return {};
    return second.errorString();
}

bool portIsFree(quint16 port) {
    QTcpServer probe;
    return probe.listen(QHostAddress::AnyIPv4, port);
}

// A spooler that cannot be asked for its printers.
class UnreachableSpooler final : public RawSpooler {
public:
    std::vector<InstalledPrinter> listInstalledPrinters() override {
        if (failing) throw std::runtime_error("spooler detenido");
        return {{"Caja", RawSupport::accepts}};
    }
    bool sendRawBytes(const std::string&, std::string_view) override { return false; }
    bool failing = false;
};

// The controller over a fake spooler, an in-memory secure store and a logger
// writing into a folder of its own.
struct Fixture {
    QTemporaryDir logs;
    AppLogger logger{logs.path()};
    test::InMemorySecureStore secure;
    WindowsBridgeStore store{secure};
    std::shared_ptr<test::FakeRawSpooler> spooler = std::make_shared<test::FakeRawSpooler>();

    // A missing printer is looked for three times, 20 ms apart; the shared
    // printer's state is asked every `stateInterval`.
    std::unique_ptr<WindowsBridgeController> create(std::chrono::milliseconds stateInterval = std::chrono::seconds(20)) {
        auto controller = std::make_unique<WindowsBridgeController>(spooler, store, logger, nullptr,
                                                                    std::chrono::milliseconds(20), 3, BridgeSources{},
                                                                    stateInterval);
        // The printers are listed off the interface thread, before anything
        // else is shown.
        static_cast<void>(QTest::qWaitFor([&controller] { return controller->state().printersListed; }, 5000));
        return controller;
    }
    std::optional<QString> stored() const {
        if (!secure.values.contains(WindowsBridgeStore::kKey)) return std::nullopt;
        return secure.values.value(WindowsBridgeStore::kKey);
    }
    // The controller's own lines, without the timestamp.
    QStringList controllerLines() const {
        QStringList lines;
        for (const QString& line : test::logLines(logs.path())) {
            const qsizetype at = line.indexOf(QStringLiteral(" ["));
            if (line.contains(QStringLiteral("] WindowsBridgeController: "))) lines << line.mid(at + 1);
        }
        return lines;
    }
};

// The state without the shared printer's own, which arrives on its own time
// from the spooler: what the tests of sharing compare.
WindowsBridgeState sharing(const WindowsBridgeController& controller) {
    WindowsBridgeState state = controller.state();
    state.printerState.reset();
    return state;
}

WindowsBridgeState expectedState(QStringList printers, const QString& serving, int port, const QString& error) {
    WindowsBridgeState state;
    // The fake's printers all take raw documents unless a test says otherwise.
    for (const QString& printer : printers) state.rawSupport.insert(printer, RawSupport::accepts);
    state.availablePrinters = std::move(printers);
    state.printersListed = true;
    if (!serving.isEmpty()) {
        state.servingPrinter = serving;
        state.port = port;
    }
    if (!error.isEmpty()) state.errorMessage = error;
    return state;
}

// A point-of-sale program's ticket to the shared printer's port: written,
// then the connection closed. False when it could not be sent.
bool sendTicket(quint16 port, const QByteArray& ticket) {
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    if (!client.waitForConnected(5000)) return false;
    client.write(ticket);
    if (!client.waitForBytesWritten(5000)) return false;
    client.disconnectFromHost();
    return true;
}

// Sets the controller waiting at its store; gives the caller's side of that
// work (a task already ended when the work is the controller's own).
using BeginWaiting = QCoro::Task<void> (*)(Fixture&, std::unique_ptr<WindowsBridgeController>&, quint16 port);

QCoro::Task<void> restoringTheStoredShare(Fixture& f, std::unique_ptr<WindowsBridgeController>& controller,
                                          quint16 port) {
    f.secure.values.insert(WindowsBridgeStore::kKey,
                           QStringLiteral(R"({"port":%1,"printer_name":"Caja"})").arg(port));
    f.secure.delay = std::chrono::milliseconds(400);
    controller = f.create();
    return nothingToWaitFor();
}

QCoro::Task<void> rememberingAShare(Fixture& f, std::unique_ptr<WindowsBridgeController>& controller,
                                    quint16 port) {
    controller = f.create();
    QTest::qWait(50);  // the restore found nothing stored
    f.secure.delay = std::chrono::milliseconds(400);
    QCoro::Task<void> start = controller->start(QStringLiteral("Caja"), port, true);
    static_cast<void>(QTest::qWaitFor([&f] { return f.secure.unanswered == 1; }));  // bound, now remembering
    return start;
}

QCoro::Task<void> forgettingAShare(Fixture& f, std::unique_ptr<WindowsBridgeController>& controller, quint16 port) {
    controller = f.create();
    QTest::qWait(50);
    test::await(controller->start(QStringLiteral("Caja"), port, true));
    f.secure.delay = std::chrono::milliseconds(400);
    return controller->stop();
}

}  // namespace

Q_DECLARE_METATYPE(BeginWaiting)

class TestWindowsBridgeController final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Columns: what is stored ("%1" is the test's port; empty = nothing),
    // whether another program holds the port, then the state, stored value and
    // controller log lines expected once the restore has run.
    void restoreAtCreation_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("portTaken");
        QTest::addColumn<QString>("serving");
        QTest::addColumn<QString>("errorPrefix");  // followed by the socket's own text
        QTest::addColumn<QStringList>("lines");
        const QStringList none;
        // Keys in the other order and a port other than 9100: rewriting the
        // entry would change its text.
        const QString caja = QStringLiteral(R"({"port":%1,"printer_name":"Caja"})");
        QTest::newRow("nothing stored") << QString() << false << QString() << QString() << none;
        QTest::newRow("installed printer is served again")
            << caja << false << QStringLiteral("Caja") << QString()
            << QStringList{QStringLiteral("[INFO] WindowsBridgeController: compartiendo \"Caja\" en el puerto %1")};
        QTest::newRow("port taken: error shown, idle")
            << caja << true << QString() << QStringLiteral("No se pudo abrir el puerto %1: ") << none;
        QTest::newRow("not json: idle, silent") << QStringLiteral(R"({"printer_name":"Caja",%1)") << false
                                                 << QString() << QString() << none;
    }
    void restoreAtCreation() {
        QFETCH(QString, stored);
        QFETCH(bool, portTaken);
        QFETCH(QString, serving);
        QFETCH(QString, errorPrefix);
        QFETCH(QStringList, lines);
        Fixture f;
        f.spooler->installed = {QStringLiteral("Caja"), QStringLiteral("Cocina")};
        const quint16 port = freePort();
        QVERIFY(port != 0);
        QTcpServer holder;
        if (portTaken) QVERIFY(holder.listen(QHostAddress::AnyIPv4, port));
        const std::optional<QString> storedText =
            stored.isEmpty() ? std::nullopt : std::optional<QString>(stored.arg(port));
        if (storedText) f.secure.values.insert(WindowsBridgeStore::kKey, *storedText);
        const QString error = errorPrefix.isEmpty() ? QString() : errorPrefix.arg(port) + bindErrorFor(port);
        if (!errorPrefix.isEmpty()) QVERIFY(!bindErrorFor(port).isEmpty());

        auto controller = f.create();  // must not throw, whatever is stored
        // The printers are listed before anything else happens.
        QCOMPARE(controller->state().availablePrinters, f.spooler->installed);
        const WindowsBridgeState expected = expectedState(f.spooler->installed, serving, port, error);
        QTRY_VERIFY(sharing(*controller) == expected);
        QTest::qWait(100);  // nothing more happens afterwards
        QCOMPARE(controller->state().servingPrinter, expected.servingPrinter);
        QCOMPARE(controller->state().port, expected.port);
        QCOMPARE(controller->state().errorMessage, expected.errorMessage);
        QCOMPARE(f.stored(), storedText);  // a restored share is not written again; nothing is deleted
        QStringList expectedLines;
        for (QString line : lines) expectedLines << line.replace(QStringLiteral("%1"), QString::number(port));
        QTRY_COMPARE(f.controllerLines(), expectedLines);
        // Really serving: another program can no longer take the port.
        if (!portTaken) QCOMPARE(portIsFree(port), serving.isEmpty());
    }

    // A controller that goes (the agent ending) while its store has not
    // answered: the answer touches nothing of it (the sanitizer build sees
    // any access), the caller's side still ends, and nothing listens on the
    // port afterwards.
    void workOfAControllerThatWentTouchesNothing_data() {
        QTest::addColumn<BeginWaiting>("begin");
        QTest::newRow("restoring the stored share") << &restoringTheStoredShare;
        QTest::newRow("remembering a share") << &rememberingAShare;
        QTest::newRow("forgetting a share") << &forgettingAShare;
    }
    void workOfAControllerThatWentTouchesNothing() {
        QFETCH(BeginWaiting, begin);
        Fixture f;
        f.spooler->installed = {QStringLiteral("Caja")};
        const quint16 port = freePort();
        QVERIFY(port != 0);
        std::unique_ptr<WindowsBridgeController> controller;
        QCoro::Task<void> work = begin(f, controller, port);
        QCOMPARE(f.secure.unanswered, 1);  // the store has not answered yet
        controller.reset();
        QTest::qWait(700);  // the store answers meanwhile
        test::await(std::move(work), 2000);
        QVERIFY(portIsFree(port));
    }

    // A shared printer missing at start-up (the spooler still starting, the
    // printer being reinstalled) is looked for again; one that never comes
    // back leaves the entry and says why on the card.
    void restoreWaitsForAMissingPrinter_data() {
        QTest::addColumn<bool>("comesBack");
        QTest::newRow("listed on the second look") << true;
        QTest::newRow("never listed") << false;
    }
    void restoreWaitsForAMissingPrinter() {
        QFETCH(bool, comesBack);
        Fixture f;
        f.spooler->installed = {QStringLiteral("Caja")};
        const quint16 port = freePort();
        const QString stored = QStringLiteral(R"({"printer_name":"Vieja","port":%1})").arg(port);
        f.secure.values.insert(WindowsBridgeStore::kKey, stored);
        auto controller = f.create();
        QVERIFY(!controller->state().servingPrinter);
        if (comesBack) f.spooler->installed.append(QStringLiteral("Vieja"));
        if (comesBack) {
            QTRY_COMPARE(controller->state().servingPrinter, std::optional(QStringLiteral("Vieja")));
            QVERIFY(!controller->state().errorMessage);
            QVERIFY(!portIsFree(port));
        } else {
            QTRY_COMPARE(controller->state().errorMessage,
                         std::optional(QStringLiteral("No se volvió a compartir \"Vieja\": ya no está entre las "
                                                      "impresoras instaladas. Elige la impresora y compártela de "
                                                      "nuevo.")));
            QVERIFY(!controller->state().servingPrinter);
            QCOMPARE(f.stored(), std::optional(stored));  // kept for the next start
            QTRY_COMPARE(f.controllerLines(),
                         QStringList{QStringLiteral("[WARN] WindowsBridgeController: no se restauró el share de "
                                                    "\"Vieja\": ya no está entre las impresoras instaladas")});
        }
    }

    // A document the spooler refuses is shown on the card.
    void refusedDocumentReachesTheCard() {
        Fixture f;
        f.spooler->installed = {QStringLiteral("Caja")};
        f.spooler->refused = {QStringLiteral("Caja")};
        auto controller = f.create();
        const quint16 port = freePort();
        test::await(controller->start(QStringLiteral("Caja"), port));
        QVERIFY(sendTicket(port, "Ticket 7\n"));
        QTRY_COMPARE(controller->state().errorMessage,
                     std::optional(QStringLiteral("Windows rechazó el último documento para \"Caja\": no se "
                                                  "imprimió. Comprueba que la impresora sigue instalada con ese "
                                                  "nombre.")));
        QCOMPARE(controller->state().servingPrinter, std::optional(QStringLiteral("Caja")));
    }

    // The spooler is asked how the shared printer is only while it is
    // shared, off the interface thread; an answer that changes the state
    // keeps an error the operator has not read, and idle asks nothing.
    void sharedPrintersStateIsFollowedWhileShared() {
        Fixture f;
        f.spooler->installed = {QStringLiteral("Caja")};
        f.spooler->refused = {QStringLiteral("Caja")};
        auto controller = f.create(std::chrono::milliseconds(40));
        QTest::qWait(200);
        QCOMPARE(f.spooler->stateQuestions(), 0);  // nothing shared, nothing asked

        const quint16 port = freePort();
        test::await(controller->start(QStringLiteral("Caja"), port));
        QTRY_COMPARE(controller->state().printerState, std::optional(SpoolerPrinterState{}));
        QVERIFY(!f.spooler->stateAskedOn(std::this_thread::get_id()));

        // A refused document's error, then the printer paused with a job held.
        QVERIFY(sendTicket(port, "Ticket 7\n"));
        QTRY_VERIFY(controller->state().errorMessage.has_value());
        const SpoolerPrinterState paused{PrinterHealth::paused, 1};
        f.spooler->setState(QStringLiteral("Caja"), paused);
        QTRY_COMPARE(controller->state().printerState, std::optional(paused));
        QVERIFY(controller->state().errorMessage.has_value());
        QTRY_VERIFY(f.controllerLines().contains(
            QStringLiteral("[INFO] WindowsBridgeController: \"Caja\" según el sistema: en pausa (1 trabajos en error)")));
        // A spooler that cannot say leaves nothing shown rather than an old answer.
        f.spooler->setState(QStringLiteral("Caja"), std::nullopt);
        QTRY_VERIFY(!controller->state().printerState.has_value());
        QVERIFY(f.spooler->stateQuestions() >= 3);

        test::await(controller->stop());
        QVERIFY(!controller->state().printerState);
        QTest::qWait(400);  // a question in flight at the stop, on a busy machine
        const int asked = f.spooler->stateQuestions();
        QTest::qWait(400);  // ten intervals
        QCOMPARE(f.spooler->stateQuestions(), asked);
    }

    // A spooler that hangs on the question is not asked again meanwhile:
    // questions never pile up; its late answer is still shown.
    void aHangingStateQuestionIsNotRepeated() {
        Fixture f;
        f.spooler->installed = {QStringLiteral("Caja")};
        f.spooler->setState(QStringLiteral("Caja"), SpoolerPrinterState{PrinterHealth::paperOut, 0});
        auto controller = f.create(std::chrono::milliseconds(30));
        QTest::qWait(50);
        f.spooler->hold();
        test::await(controller->start(QStringLiteral("Caja"), freePort()));
        QTRY_COMPARE(f.spooler->stateQuestions(), 1);
        QTest::qWait(300);  // ten intervals
        QCOMPARE(f.spooler->stateQuestions(), 1);
        QVERIFY(!controller->state().printerState);
        f.spooler->release();
        QTRY_COMPARE(controller->state().printerState, std::optional(SpoolerPrinterState{PrinterHealth::paperOut, 0}));
        QTRY_VERIFY(f.spooler->stateQuestions() > 1);
    }

    void operatorStartIsStoredAndLogged() {
        Fixture f;
        f.spooler->installed = {QStringLiteral("Caja")};
        auto controller = f.create();
        QTest::qWait(50);  // the restore finds nothing
        int changes = 0;
        connect(controller.get(), &WindowsBridgeController::stateChanged, this, [&] { ++changes; });
        const quint16 port = freePort();
        test::await(controller->start(QStringLiteral("Caja"), port));

        QCOMPARE(sharing(*controller), expectedState({QStringLiteral("Caja")}, QStringLiteral("Caja"), port, {}));
        QVERIFY(changes >= 1);
        QVERIFY(!portIsFree(port));
        // The port written is always the usual raw printing port.
        QCOMPARE(f.stored(), std::optional<QString>(QStringLiteral(R"({"printer_name":"Caja","port":9100})")));
        QTRY_COMPARE(f.controllerLines(),
                     QStringList{QStringLiteral("[INFO] WindowsBridgeController: compartiendo \"Caja\" en el puerto ") +
                                 QString::number(port)});

        // A second start moves the share: the first port is released.
        const quint16 other = freePort();
        test::await(controller->start(QStringLiteral("Caja"), other));
        QCOMPARE(controller->state().port, std::optional<int>(other));
        QVERIFY(portIsFree(port));
    }

    // A driver that cannot take raw documents is never shared, whether the
    // operator chooses it or a stored share names it: the card says why, a
    // share already served goes on, and a stored share is kept for the day
    // the driver is changed. A driver that filters is only marked.
    void rawSupportDecidesWhetherToShare_data() {
        QTest::addColumn<RawSupport>("raw");
        QTest::addColumn<bool>("fromStore");
        QTest::addColumn<bool>("shared");
        QTest::newRow("operator, XPS driver") << RawSupport::refuses << false << false;
        QTest::newRow("stored share, XPS driver") << RawSupport::refuses << true << false;
        QTest::newRow("operator, CUPS queue with a driver") << RawSupport::filters << false << true;
        QTest::newRow("stored share, driver that cannot say") << RawSupport::unknown << true << true;
    }
    void rawSupportDecidesWhetherToShare() {
        QFETCH(RawSupport, raw);
        QFETCH(bool, fromStore);
        QFETCH(bool, shared);
        Fixture f;
        f.spooler->installed = {QStringLiteral("Caja"), QStringLiteral("Cocina")};
        f.spooler->raw.insert(QStringLiteral("Caja"), raw);
        const quint16 port = freePort();
        const QString storedText = QStringLiteral(R"({"printer_name":"Caja","port":%1})").arg(port);
        if (fromStore) f.secure.values.insert(WindowsBridgeStore::kKey, storedText);
        auto controller = f.create();
        QCOMPARE(controller->state().rawSupportOf(QStringLiteral("Caja")), raw);
        const quint16 before = freePort();
        if (!fromStore) {
            QTest::qWait(50);  // the restore finds nothing
            test::await(controller->start(QStringLiteral("Cocina"), before));
            test::await(controller->start(QStringLiteral("Caja"), port));
        }
        if (shared) {
            QTRY_COMPARE(controller->state().servingPrinter, std::optional<QString>(QStringLiteral("Caja")));
            QVERIFY(!controller->state().errorMessage);
            QVERIFY(!portIsFree(port));
            return;
        }
        QTRY_VERIFY(controller->state().errorMessage.has_value());
        QCOMPARE(*controller->state().errorMessage,
                 QStringLiteral("No se puede compartir \"Caja\": ") + WindowsBridgeController::rawSupportNote(raw));
        QVERIFY(controller->state().errorMessage->contains(QStringLiteral("no acepta datos directos (RAW)")));
        QVERIFY(portIsFree(port));
        if (fromStore) {
            QVERIFY(!controller->state().servingPrinter);
            QCOMPARE(f.stored(), std::optional<QString>(storedText));
        } else {
            QCOMPARE(controller->state().servingPrinter, std::optional<QString>(QStringLiteral("Cocina")));
            QVERIFY(!portIsFree(before));
            QCOMPARE(f.stored(), std::optional<QString>(QStringLiteral(R"({"printer_name":"Cocina","port":9100})")));
        }
    }

    void failingStartIsShownNotRaisedNorStored() {
        Fixture f;
        f.spooler->installed = {QStringLiteral("Caja")};
        auto controller = f.create();
        QTest::qWait(50);
        const quint16 port = freePort();
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::AnyIPv4, port));
        const QString socketText = bindErrorFor(port);
        QVERIFY(!socketText.isEmpty());

        test::await(controller->start(QStringLiteral("Caja"), port));  // does not throw

        QCOMPARE(controller->state(),
                 expectedState({QStringLiteral("Caja")}, {},
                               0, QStringLiteral("No se pudo abrir el puerto %1: %2").arg(port).arg(socketText)));
        QVERIFY(!f.stored());
        QTest::qWait(50);
        QVERIFY(f.controllerLines().isEmpty());

        // The next successful start drops the shown error.
        holder.close();
        test::await(controller->start(QStringLiteral("Caja"), port));
        QCOMPARE(sharing(*controller), expectedState({QStringLiteral("Caja")}, QStringLiteral("Caja"), port, {}));
    }

    // What the card says is what is true: a start whose bind fails while
    // another share ran leaves nothing serving; a good bind whose share could
    // not be stored is serving, with why it will not come back.
    void startOutcomesShowWhatIsTrue() {
        Fixture f;
        f.spooler->installed = {QStringLiteral("Caja")};
        auto controller = f.create();
        QTest::qWait(50);
        const quint16 port = freePort();
        test::await(controller->start(QStringLiteral("Caja"), port));
        QCOMPARE(controller->state().servingPrinter, std::optional<QString>(QStringLiteral("Caja")));
        const quint16 taken = freePort();
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::AnyIPv4, taken));
        test::await(controller->start(QStringLiteral("Caja"), taken));
        QCOMPARE(controller->state().servingPrinter, std::nullopt);
        QCOMPARE(controller->state().port, std::nullopt);
        QVERIFY(controller->state().errorMessage->startsWith(QStringLiteral("No se pudo abrir el puerto %1").arg(taken)));
        QVERIFY(portIsFree(port));

        f.secure.failWrites = true;
        test::await(controller->start(QStringLiteral("Caja"), port));
        QCOMPARE(sharing(*controller),
                 expectedState({QStringLiteral("Caja")}, QStringLiteral("Caja"), port,
                               QStringLiteral("Compartiendo, pero no se pudo recordar para el próximo arranque: "
                                              "la colección está bloqueada")));
        QVERIFY(!portIsFree(port));
    }

    void stopClearsServingAndTheStoredShare() {
        Fixture f;
        f.spooler->installed = {QStringLiteral("Caja"), QStringLiteral("Cocina")};
        auto controller = f.create();
        QTest::qWait(50);
        const quint16 port = freePort();
        test::await(controller->start(QStringLiteral("Cocina"), port));
        QVERIFY(f.stored());

        test::await(controller->stop());

        QCOMPARE(sharing(*controller), expectedState(f.spooler->installed, {}, 0, {}));
        QVERIFY(!f.stored());
        QVERIFY(portIsFree(port));
        // The next run of the application shares nothing.
        controller.reset();
        auto next = f.create();
        QTest::qWait(100);
        QVERIFY(!next->state().servingPrinter);
        QVERIFY(!next->state().port);
    }

    void stopWithAnUnreachableStoreIsShownNotRaised() {
        Fixture f;
        f.spooler->installed = {QStringLiteral("Caja")};
        auto controller = f.create();
        QTest::qWait(50);
        const quint16 port = freePort();
        test::await(controller->start(QStringLiteral("Caja"), port));
        f.secure.unavailable = true;

        test::await(controller->stop());  // does not throw

        QVERIFY(portIsFree(port));
        QVERIFY(!controller->state().servingPrinter);
        QCOMPARE(controller->state().errorMessage.value_or(QString()),
                 QStringLiteral("No se pudo olvidar la impresora compartida: servicio de secretos no disponible"));
    }

    void refreshListsPrintersAndClearsAnError() {
        Fixture f;
        f.spooler->installed = {QStringLiteral("Caja")};
        auto controller = f.create();
        QTest::qWait(50);
        QTcpServer holder;
        const quint16 port = freePort();
        QVERIFY(holder.listen(QHostAddress::AnyIPv4, port));
        test::await(controller->start(QStringLiteral("Caja"), port));
        QVERIFY(controller->state().errorMessage);

        f.spooler->installed = {QStringLiteral("Cocina"), QStringLiteral("Caja"), QStringLiteral("Barra")};
        int changes = 0;
        connect(controller.get(), &WindowsBridgeController::stateChanged, this, [&] { ++changes; });
        controller->refreshPrinters();

        QTRY_COMPARE(changes, 1);
        QCOMPARE(sharing(*controller), expectedState(f.spooler->installed, {}, 0, {}));
    }

    // A spooler that hangs on the listing (a print server that is off) holds
    // up neither the controller's creation nor a share; the list comes when
    // the spooler answers, and a refresh asked meanwhile follows it.
    void aHangingListingStallsNothing() {
        Fixture f;
        f.spooler->installed = {QStringLiteral("Caja")};
        f.spooler->hold();
        QElapsedTimer clock;
        clock.start();
        auto controller = std::make_unique<WindowsBridgeController>(f.spooler, f.store, f.logger);
        controller->refreshPrinters();
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!controller->state().printersListed);
        const quint16 port = freePort();
        test::await(controller->start(QStringLiteral("Caja"), port, false));
        QCOMPARE(controller->state().servingPrinter, std::optional<QString>(QStringLiteral("Caja")));
        QCOMPARE(f.spooler->listings(), 1);  // the refresh waits for the answer, it does not ask again

        f.spooler->installed = {QStringLiteral("Caja"), QStringLiteral("Cocina")};
        f.spooler->release();
        QTRY_COMPARE(controller->state().availablePrinters, f.spooler->installed);
        QVERIFY(controller->state().printersListed);
        QCOMPARE(f.spooler->listings(), 2);
    }

    void failedListingKeepsTheListAndShowsWhy() {
        QTemporaryDir logs;
        AppLogger logger(logs.path());
        test::InMemorySecureStore secure;
        WindowsBridgeStore store(secure);
        auto spooler = std::make_shared<UnreachableSpooler>();
        WindowsBridgeController controller(spooler, store, logger);
        // Let the restore's read of the store end while the store still exists.
        QTest::qWait(50);
        QTRY_COMPARE(controller.state().availablePrinters, QStringList{QStringLiteral("Caja")});

        spooler->failing = true;
        controller.refreshPrinters();  // does not throw

        QTRY_COMPARE(controller.state(),
                 expectedState({QStringLiteral("Caja")}, {}, 0,
                               QStringLiteral("No se pudo listar impresoras de Windows: spooler detenido")));
    }

    void disposeStopsServingAndFreezesTheState() {
        Fixture f;
        f.spooler->installed = {QStringLiteral("Caja")};
        auto controller = f.create();
        QTest::qWait(50);
        const quint16 port = freePort();
        test::await(controller->start(QStringLiteral("Caja"), port));
        const WindowsBridgeState before = controller->state();
        int changes = 0;
        connect(controller.get(), &WindowsBridgeController::stateChanged, this, [&] { ++changes; });

        controller->dispose();
        QVERIFY(portIsFree(port));
        f.spooler->installed = {QStringLiteral("Cocina")};
        controller->refreshPrinters();
        QCOMPARE(changes, 0);
        QCOMPARE(controller->state(), before);
        // Quitting while serving keeps the share for the next run.
        QVERIFY(f.stored());
    }
};

QTEST_GUILESS_MAIN(TestWindowsBridgeController)
#include "tst_windows_bridge_controller.moc"
