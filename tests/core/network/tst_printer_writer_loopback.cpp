#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "core/network/thermal_printer_client.h"
#include "core/platform/tcp_progress.h"
#include "support/await.h"
#include "support/loopback_printer.h"

using namespace vireo;
using namespace std::chrono_literals;

// The printer writer over the platform's own sockets, against a printer on
// loopback built from Qt's sockets: the test that the Windows build runs
// under Wine (the Linux build has its fuller one beside it).
class TestPrinterWriterLoopback final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ticketArrivesWholeEveryCopy() {
        test::LoopbackPrinter printer;
        QVERIFY(printer.start());
        const QByteArray ticket = QByteArray("\x1b@Mesa 4\n2 x Caf\xc3\xa9\n\x1dV\x00", 20);
        const PhysicalWriteResult result = test::await(ThermalPrinterClient().writeRaw(
            QString::fromLatin1(ticket.toBase64()), 3, QStringLiteral("127.0.0.1"), printer.port()));
        QCOMPARE(result, PhysicalWriteResult{});
        QTRY_COMPARE(printer.received(), QList<QByteArray>{ticket.repeated(3)});
    }

    // A busy printer that takes the whole ticket and then resets the
    // connection has not printed it: never "sent".
    void printerThatResetsAfterTheTicketIsUncertain() {
#ifdef Q_OS_WIN
        if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) {
            QSKIP("Wine's recv() reports a peer's reset as an orderly close (a plain Winsock client against a "
                  "Linux server that resets reads 0 bytes; a Linux client reads ECONNRESET): only Windows "
                  "itself can show this");
        }
#endif
        test::LoopbackPrinter printer;
        QVERIFY(printer.start());
        const QByteArray ticket(4096, 'x');
        printer.resetOnceReceived(ticket.size() * 2);
        const PhysicalWriteResult result = test::await(ThermalPrinterClient(2s, 3s).writeRaw(
            QString::fromLatin1(ticket.toBase64()), 2, QStringLiteral("127.0.0.1"), printer.port()));
        QCOMPARE(result.outcome, PhysicalWriteOutcome::uncertain);
        QCOMPARE(result.errorCode, std::optional(QStringLiteral("PRINTER_WRITE_FAILED")));
    }

    // Nothing listening: nothing can have printed, the server may offer the job again.
    void closedPortFails() {
        quint16 port = 0;
        {
            QTcpServer taken;
            QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
            port = taken.serverPort();
        }
        const PhysicalWriteResult result = test::await(
            ThermalPrinterClient(2s).writeRaw(QStringLiteral("QUI="), 1, QStringLiteral("127.0.0.1"), port));
        QCOMPARE(result.outcome, PhysicalWriteOutcome::failed);
        QCOMPARE(result.errorCode, std::optional(QStringLiteral("PRINTER_NOT_REACHABLE")));
    }

    // A printer that takes the connection but never the bytes: more than the
    // system's buffers hold is never all taken, and the writer stops at its
    // allowance with "uncertain" (part may have printed).
    void stalledPrinterIsUncertain() {
        test::LoopbackPrinter printer;
        QVERIFY(printer.start());
        printer.stall();
        const QByteArray ticket(32 * 1024 * 1024, 'x');
        const PhysicalWriteResult result = test::await(ThermalPrinterClient(2s, 1s).writeRaw(
            QString::fromLatin1(ticket.toBase64()), 1, QStringLiteral("127.0.0.1"), printer.port()));
        QCOMPARE(result.outcome, PhysicalWriteOutcome::uncertain);
        QCOMPARE(result.errorCode, std::optional(QStringLiteral("PRINT_TIMEOUT")));
    }

    // Whether the system says how many written bytes the printer has not yet
    // acknowledged. Linux always can; Windows from 10 1703 on (SIO_TCP_INFO).
    // Without it the writer counts a ticket sent once the system took every
    // byte, which this says out loud rather than skipping.
    void acknowledgementQuery() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(client.waitForConnected(5000));
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket* peer = server.nextPendingConnection();
        client.write("abc");
        QVERIFY(client.waitForBytesWritten(5000));
        QByteArray got;
        QTRY_COMPARE(got += peer->readAll(), QByteArray("abc"));
        const std::optional<std::int64_t> outstanding = tcpUnacknowledgedBytes(client.socketDescriptor(), 3);
#ifdef Q_OS_WIN
        if (!outstanding) {
            qInfo("SIO_TCP_INFO is not answered on this system (Wine lacks it): the writer takes \"every byte "
                  "handed to the system\" as sent, the fallback path");
            return;
        }
#endif
        QVERIFY(outstanding.has_value());
        QTRY_COMPARE(tcpUnacknowledgedBytes(client.socketDescriptor(), 3), std::optional<std::int64_t>(0));
    }
};

QTEST_GUILESS_MAIN(TestPrinterWriterLoopback)
#include "tst_printer_writer_loopback.moc"
