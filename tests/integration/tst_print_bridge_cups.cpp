#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

#include "support/await.h"
#include "support/private_cups.h"
#include "core/platform/raw_spooler.h"
#include "core/services/windows_print_bridge.h"

using namespace vireo;

Q_DECLARE_METATYPE(vireo::RawSupport)

namespace {

const QString kQueue = QStringLiteral("vireo-e2e");
const QString kDriverQueue = QStringLiteral("vireo-driver");

std::optional<InstalledPrinter> listed(const QString& name) {
    for (const InstalledPrinter& printer : SystemRawSpooler().listInstalledPrinters()) {
        if (QString::fromStdString(printer.name) == name) return printer;
    }
    return std::nullopt;
}

quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::AnyIPv4, 0)) return 0;
    return probe.serverPort();
}

// What a network printer would see: every connection's bytes, kept when the
// sender closes.
class Listener final : public QTcpServer {
public:
    QList<QByteArray> received;

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] { buffer->append(socket->readAll()); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            received.append(*buffer);
            socket->deleteLater();
        });
    }
};

QByteArray everyByteValue(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype index = 0; index < size; ++index) bytes[index] = static_cast<char>(index % 256);
    return bytes;
}

}  // namespace

// The print bridge on the real spooler: a client's document goes through the
// bridge and a CUPS raw queue to the listener the queue points at.
class TestPrintBridgeCups final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (!test::PrivateCups::installed()) {
            // CI installs CUPS and must not pass without this test.
            if (qEnvironmentVariableIsSet("VIREO_REQUIRE_CUPS")) QFAIL("cupsd or lpadmin is not installed");
            QSKIP("cupsd or lpadmin is not installed (Debian packages cups, cups-client)");
        }
        QVERIFY(m_listener.listen(QHostAddress(QStringLiteral("127.0.0.1")), freePort()));
        const QString started = m_cups.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        // Before the first spooler call: the CUPS library reads it once.
        qputenv("CUPS_SERVER", m_cups.socketPath().toUtf8());
        const QString added = m_cups.addRawQueue(kQueue, m_listener.serverPort());
        QVERIFY2(added.isEmpty(), qPrintable(added));
        const QString driver = m_cups.addDriverQueue(kDriverQueue, m_listener.serverPort());
        QVERIFY2(driver.isEmpty(), qPrintable(driver));
    }

    // What CUPS says of each queue's driver, as the listing reads it: a queue
    // without one passes raw data, one with a PPD filters.
    void listsTheQueuesWithTheirDriver_data() {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<RawSupport>("raw");
        QTest::newRow("raw queue") << kQueue << RawSupport::accepts;
        QTest::newRow("queue with a PPD") << kDriverQueue << RawSupport::filters;
    }
    void listsTheQueuesWithTheirDriver() {
        QFETCH(QString, queue);
        QFETCH(RawSupport, raw);
        const std::optional<InstalledPrinter> printer = listed(queue);
        QVERIFY(printer.has_value());
        QCOMPARE(printer->raw, raw);
    }

    // The queue's state as CUPS tells it: paused by cupsdisable, and
    // ready again once enabled; an unknown queue cannot be asked.
    void pausedQueueReadsAsPaused() {
        SystemRawSpooler spooler;
        std::optional<SpoolerPrinterState> state = spooler.printerState(kQueue.toStdString());
        QVERIFY(state.has_value());
        QCOMPARE(state->health, PrinterHealth::ready);
        const QString paused = m_cups.pause(kQueue);
        QVERIFY2(paused.isEmpty(), qPrintable(paused));
        state = spooler.printerState(kQueue.toStdString());
        const QString resumed = m_cups.resume(kQueue);
        QVERIFY2(resumed.isEmpty(), qPrintable(resumed));
        QVERIFY(state.has_value());
        QCOMPARE(state->health, PrinterHealth::paused);
        QCOMPARE(state->jobsInError, 0);
        state = spooler.printerState(kQueue.toStdString());
        QVERIFY(state.has_value());
        QCOMPARE(state->health, PrinterHealth::ready);
        QVERIFY(!spooler.printerState("no-such-queue").has_value());
    }

    void unknownQueueIsRefused() { QVERIFY(!SystemRawSpooler().sendRawBytes("no-such-queue", "\x1b@")); }

    void bridgeDeliversBytesUnchanged_data() {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QByteArray>("document");
        const QByteArray ticket("\x1b@Caf\xc3\xa9 \x00\xff\n\x1d\x56\x00", 15);
        QTest::newRow("a ticket with NUL and high bytes") << kQueue << ticket;
        QTest::newRow("every byte value, 1 MiB") << kQueue << everyByteValue(1024 * 1024);
        // A queue that filters is only marked: the raw job goes past its driver.
        QTest::newRow("a ticket through a queue with a driver") << kDriverQueue << ticket;
    }

    void bridgeDeliversBytesUnchanged() {
        QFETCH(QString, queue);
        QFETCH(QByteArray, document);
        m_listener.received.clear();
        WindowsPrintBridge bridge(std::make_shared<SystemRawSpooler>());
        const quint16 port = freePort();
        test::await(bridge.start(port, queue));
        QTcpSocket client;
        client.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
        QVERIFY(client.waitForConnected(5000));
        client.write(document);
        client.disconnectFromHost();
        // A job CUPS gave up on (its backend could not read the spool file,
        // say) never arrives: say so at once instead of at the time-out.
        QDeadlineTimer deadline(30000);
        while (m_listener.received.isEmpty() && !deadline.hasExpired()) {
            const QString jobError = m_cups.jobError();
            QVERIFY2(jobError.isEmpty(), qPrintable(jobError));
            QTest::qWait(50);
        }
        QCOMPARE(m_listener.received.size(), 1);
        QVERIFY2(m_listener.received.first() == document, qPrintable(m_cups.log()));
    }

private:
    Listener m_listener;
    test::PrivateCups m_cups;
};

QTEST_GUILESS_MAIN(TestPrintBridgeCups)
#include "tst_print_bridge_cups.moc"
