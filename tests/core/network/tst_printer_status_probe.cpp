/*
 * Checks how a printer's status bytes become a PrinterHealth, first by feeding fixed bytes to the
 * interpreter and then by probing a virtual printer over a real connection. The first table covers
 * the meaning and precedence of faults, including missing and malformed answers. The second covers
 * what needs a socket: refusal, silence, the time limit and the promise that a status question
 * prints nothing.
 */
#include <QElapsedTimer>
#include <QTest>

#include <optional>

#include "core/network/printer_status_probe.h"
#include "support/await.h"
#include "virtual_printer.h"

using namespace vireo;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(vireo::PrinterHealth)
Q_DECLARE_METATYPE(tpvsim::VirtualPrinter::Health)
Q_DECLARE_METATYPE(tpvsim::VirtualPrinter::Mode)

namespace {

const QString kHost = QStringLiteral("127.0.0.76");

// The tables use int because a byte has no spare value for "not answered". So -1 becomes an empty
// optional, while 0x00 and 0xFF remain real answers.
std::optional<quint8> byteOf(int value) {
    return value < 0 ? std::nullopt : std::optional<quint8>(static_cast<quint8>(value));
}

}  // namespace

class TestPrinterStatusProbe final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The three answers (-1: not answered) and what they mean.
    void interpret_data() {
        // The healthy byte is 0x12, and faults add bits to it. Offline is 0x12 + 0x08 = 0x1A in
        // the first answer, and an open cover is 0x12 + 0x04 = 0x16 in the second. The same bit
        // means different things per column: 0x16 in the first is just the drawer pin.
        QTest::addColumn<int>("printer");
        QTest::addColumn<int>("cause");
        QTest::addColumn<int>("paper");
        QTest::addColumn<PrinterHealth>("expected");
        QTest::newRow("all clear") << 0x12 << 0x12 << 0x12 << PrinterHealth::ready;
        QTest::newRow("drawer pin high is not a fault") << 0x16 << 0x12 << 0x12 << PrinterHealth::ready;
        QTest::newRow("feed button pressed is not a fault") << 0x12 << 0x1A << 0x12 << PrinterHealth::ready;
        QTest::newRow("near end, both sensors") << 0x12 << 0x12 << 0x1E << PrinterHealth::paperNearEnd;
        QTest::newRow("near end, one sensor") << 0x12 << 0x12 << 0x16 << PrinterHealth::paperNearEnd;
        QTest::newRow("paper out") << 0x1A << 0x32 << 0x7E << PrinterHealth::paperOut;
        QTest::newRow("paper out, sensor only") << 0x12 << 0x12 << 0x32 << PrinterHealth::paperOut;
        QTest::newRow("stopped at paper end, sensor silent") << 0x1A << 0x32 << -1 << PrinterHealth::paperOut;
        QTest::newRow("cover open") << 0x1A << 0x16 << 0x12 << PrinterHealth::coverOpen;
        // The cause 0x36 is 0x12 with both the cover bit 0x04 and the paper bit 0x20, so this row
        // fixes which one is reported.
        QTest::newRow("cover open wins over paper out") << 0x1A << 0x36 << 0x7E << PrinterHealth::coverOpen;
        QTest::newRow("error") << 0x1A << 0x52 << 0x12 << PrinterHealth::error;
        QTest::newRow("offline without a cause") << 0x1A << 0x12 << 0x12 << PrinterHealth::error;
        QTest::newRow("error wins over near end") << 0x12 << 0x52 << 0x1E << PrinterHealth::error;
        // Missing follow-up answers are tolerated, and the first byte alone then decides between
        // ready and error.
        QTest::newRow("only the first answered, online") << 0x12 << -1 << -1 << PrinterHealth::ready;
        QTest::newRow("only the first answered, offline") << 0x1A << -1 << -1 << PrinterHealth::error;
        QTest::newRow("nothing answered") << -1 << -1 << -1 << PrinterHealth::notSupported;
        // These bytes lack the 0x02 bit that valid answers carry, so another kind of service on
        // the port is not mistaken for a printer. 0xFF below fails the other way, with bits set
        // that must be clear.
        QTest::newRow("not a status byte") << 0x48 << 0x54 << 0x54 << PrinterHealth::notSupported;  // "HTT"
        QTest::newRow("a zero byte") << 0x00 << 0x12 << 0x12 << PrinterHealth::notSupported;
        QTest::newRow("a malformed paper answer") << 0x12 << 0x12 << 0xFF << PrinterHealth::notSupported;
    }
    void interpret() {
        QFETCH(int, printer);
        QFETCH(int, cause);
        QFETCH(int, paper);
        QFETCH(PrinterHealth, expected);
        const PrinterStatusBytes answers{byteOf(printer), byteOf(cause), byteOf(paper)};
        QCOMPARE(PrinterStatusProbe::interpret(answers), expected);
    }

    // Each state of the virtual printer, asked over a real connection: the
    // answer, nothing printed, and the connection never held past `hold`.
    void againstVirtualPrinter_data() {
        using Printer = tpvsim::VirtualPrinter;
        QTest::addColumn<Printer::Mode>("mode");
        QTest::addColumn<Printer::Health>("health");
        QTest::addColumn<PrinterHealth>("expected");
        // One connection is expected even though three answers are read, so the questions must
        // share it. A refused connection never counts.
        QTest::addColumn<int>("questions");  // status connections the printer saw
        QTest::newRow("ready") << Printer::Mode::normal << Printer::Health::ready << PrinterHealth::ready << 1;
        QTest::newRow("near end") << Printer::Mode::normal << Printer::Health::nearEnd << PrinterHealth::paperNearEnd
                                  << 1;
        QTest::newRow("paper out") << Printer::Mode::normal << Printer::Health::paperOut << PrinterHealth::paperOut
                                   << 1;
        QTest::newRow("cover open") << Printer::Mode::normal << Printer::Health::coverOpen
                                    << PrinterHealth::coverOpen << 1;
        QTest::newRow("error") << Printer::Mode::normal << Printer::Health::error << PrinterHealth::error << 1;
        // A printer that accepts but stays silent is notSupported, whereas the refusing one below
        // is noAnswer. Callers can thus tell a reachable device from an unreachable one.
        QTest::newRow("silent") << Printer::Mode::normal << Printer::Health::silent << PrinterHealth::notSupported
                                << 1;
        QTest::newRow("refusing") << Printer::Mode::refuse << Printer::Health::ready << PrinterHealth::noAnswer << 0;
    }
    void againstVirtualPrinter() {
        QFETCH(tpvsim::VirtualPrinter::Mode, mode);
        QFETCH(tpvsim::VirtualPrinter::Health, health);
        QFETCH(PrinterHealth, expected);
        QFETCH(int, questions);
        tpvsim::VirtualPrinter printer;
        QVERIFY(printer.start(kHost.toStdString()));
        printer.setHealth(health);
        printer.setMode(mode);
        // An answer allowance longer than the hold: the hold must cut it.
        const PrinterStatusProbe probe(PrinterProbeTimeouts{.connect = 1s, .answer = 1500ms, .hold = 400ms});
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(test::await(probe.probe(kHost, printer.port())), expected);
        // The limit lies between the 400 ms hold and the 1500 ms answer allowance. For the silent
        // printer, waiting out the full allowance would exceed it.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        // The printer may register the connection slightly after the probe returns, so the count
        // is retried instead of read once.
        QTRY_COMPARE(printer.statusConnections(), size_t(questions));
        QVERIFY(printer.connections().empty());  // a question is not a ticket
    }

    // Runs after every row and lets the event loop turn for 20 ms, so pending socket events are
    // handled before the next printer starts on the same address.
    void cleanup() { QTest::qWait(20); }
};

QTEST_GUILESS_MAIN(TestPrinterStatusProbe)
#include "tst_printer_status_probe.moc"
