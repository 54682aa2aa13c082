#include <QTest>

#include "core/services/printer_lines.h"
#include "core/utils/unhandled.h"

using namespace vireo;

namespace {

const PrinterEndpoint kCaja{QStringLiteral("192.0.2.10"), 9100};
const PrinterEndpoint kCocina{QStringLiteral("192.0.2.11"), 9100};

}  // namespace

// A job's write and a status question on one printer take turns.
class TestPrinterLines final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A question in flight: the write waits for it, and no new question
    // slips in ahead of the waiting write; another printer is not held up.
    void writeWaitsForQuestion() {
        PrinterLines lines;
        QVERIFY(lines.tryTake(kCaja));
        bool writing = false;
        auto write = [&]() -> QCoro::Task<void> {
            co_await lines.take(kCaja);
            writing = true;
        };
        spawn(write(), QStringLiteral("test.write"));
        QTest::qWait(20);
        QVERIFY(!writing);
        QVERIFY(lines.tryTake(kCocina));
        lines.release(kCaja);
        QVERIFY(!lines.tryTake(kCaja));  // the waiting write goes first
        QTRY_VERIFY(writing);
        QVERIFY(lines.isTaken(kCaja));
        lines.release(kCaja);
        lines.release(kCocina);
    }

    // A write in progress: a question finds the line taken, whichever way the
    // address is written, until the write ends.
    void questionSkipsWrite() {
        PrinterLines lines;
        bool writing = false;
        auto write = [&]() -> QCoro::Task<void> {
            co_await lines.take(kCaja);
            writing = true;
        };
        spawn(write(), QStringLiteral("test.write"));
        QVERIFY(writing);  // a free line is taken at once
        QVERIFY(!lines.tryTake(PrinterEndpoint{QStringLiteral(" 192.0.2.10 "), 9100}));
        QVERIFY(lines.tryTake(PrinterEndpoint{kCaja.host, 9101}));
        lines.release(kCaja);
        QVERIFY(lines.tryTake(kCaja));
    }

    void cleanup() { QTest::qWait(20); }
};

QTEST_GUILESS_MAIN(TestPrinterLines)
#include "tst_printer_lines.moc"
