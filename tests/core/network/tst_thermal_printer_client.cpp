#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "core/network/thermal_printer_client.h"
#include "core/utils/errors.h"
#include "support/await.h"
#include "virtual_printer.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

const QString kHost = QStringLiteral("127.0.0.26");

}  // namespace

class TestThermalPrinterClient final : public QObject {
    Q_OBJECT

    ThermalPrinterClient m_client{1000ms, 500ms};

private Q_SLOTS:
    void copiesOnOneConnection_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QByteArray>("received");
        QTest::newRow("one copy") << QByteArray("\x1b@Hola\n") << 1 << QByteArray("\x1b@Hola\n");
        QTest::newRow("three copies") << QByteArray("AB") << 3 << QByteArray("ABABAB");
        QTest::newRow("no copies") << QByteArray("AB") << 0 << QByteArray();
        QTest::newRow("negative copies") << QByteArray("AB") << -2 << QByteArray();
        QTest::newRow("empty bytes") << QByteArray() << 2 << QByteArray();
    }
    void copiesOnOneConnection() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, copies);
        QFETCH(QByteArray, received);
        tpvsim::VirtualPrinter printer;
        QVERIFY(printer.start(kHost.toStdString(), 0));
        const PhysicalWriteResult result = test::await(
            m_client.writeRaw(QString::fromLatin1(bytes.toBase64()), copies, kHost, printer.port()));
        QCOMPARE(result, (PhysicalWriteResult{PhysicalWriteOutcome::sent, std::nullopt, std::nullopt}));
        QTRY_COMPARE(printer.closed(), std::vector<bool>{true});  // connected once, and closed
        QCOMPARE(QByteArray::fromStdString(printer.connections().front()), received);
    }

    void refusedIsFailedAtOnce() {
        tpvsim::VirtualPrinter printer;
        QVERIFY(printer.start(kHost.toStdString(), 0));
        printer.setMode(tpvsim::VirtualPrinter::Mode::refuse);
        QElapsedTimer clock;
        clock.start();
        const PhysicalWriteResult result =
            test::await(m_client.writeRaw(QStringLiteral("QUI="), 1, kHost, printer.port()));
        QCOMPARE(result.outcome, PhysicalWriteOutcome::failed);
        QCOMPARE(result.errorCode, std::optional<QString>(QStringLiteral("PRINTER_NOT_REACHABLE")));
        QVERIFY2(result.detail->contains(QStringLiteral("refused"), Qt::CaseInsensitive), qPrintable(*result.detail));
        QVERIFY(clock.elapsed() < 900);  // not after the connect allowance
    }

    void peerThatNeverReadsIsUncertain() {
        tpvsim::VirtualPrinter printer;
        QVERIFY(printer.start(kHost.toStdString(), 0));
        printer.setMode(tpvsim::VirtualPrinter::Mode::stall);
        const QByteArray big(24 * 1024 * 1024, 'x');  // more than the socket buffers hold
        QElapsedTimer clock;
        clock.start();
        const PhysicalWriteResult result =
            test::await(m_client.writeRaw(QString::fromLatin1(big.toBase64()), 1, kHost, printer.port()));
        QCOMPARE(result, (PhysicalWriteResult{PhysicalWriteOutcome::uncertain, QStringLiteral("PRINT_TIMEOUT"),
                                              QStringLiteral("Tiempo agotado esperando a que el SO confirmara el envío.")}));
        QVERIFY(clock.elapsed() >= 400);
    }

    void peerThatHangsUpIsUncertain() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress(kHost)));
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            QTcpSocket* peer = server.nextPendingConnection();
            peer->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            peer->abort();  // reset while the client is still writing
        });
        const QByteArray big(24 * 1024 * 1024, 'x');
        ThermalPrinterClient patient(1000ms, 5000ms);
        const PhysicalWriteResult result =
            test::await(patient.writeRaw(QString::fromLatin1(big.toBase64()), 1, kHost, server.serverPort()));
        QCOMPARE(result.outcome, PhysicalWriteOutcome::uncertain);
        QCOMPARE(result.errorCode, std::optional<QString>(QStringLiteral("PRINTER_WRITE_FAILED")));
        QVERIFY(result.detail && !result.detail->isEmpty());
    }

    void badBase64RaisesBeforeConnecting_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("outside the alphabet") << "no*es!base64";
        QTest::newRow("missing padding") << "QUJD RA";
        QTest::newRow("url alphabet") << "-_-_";
    }
    void badBase64RaisesBeforeConnecting() {
        QFETCH(QString, text);
        tpvsim::VirtualPrinter printer;
        QVERIFY(printer.start(kHost.toStdString(), 0));
        QVERIFY_THROWS_EXCEPTION(FormatError, test::await(m_client.writeRaw(text, 1, kHost, printer.port())));
        QTest::qWait(50);
        QVERIFY(printer.connections().empty());
    }
};

QTEST_GUILESS_MAIN(TestThermalPrinterClient)
#include "tst_thermal_printer_client.moc"
