#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>

#include "app/direct_printer.h"
#include "core/services/app_logger.h"
#include "core/services/job_cycle_gate.h"
#include "core/services/printer_lines.h"
#include "support/await.h"
#include "support/loopback_printer.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

void pump(int ms) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QString base64(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

}  // namespace

class TestDirectPrinter final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A template's test page sent while a job's ticket is being printed on
    // the same printer waits for the ticket: a printer serves one connection
    // at a time, and a second one can cost the ticket. Both print, the
    // ticket first, and the test page is logged as the screen logs it.
    void waitsForTheJobOnTheSamePrinter() {
        QTemporaryDir dir;
        const QDateTime at = QDateTime::fromString(QStringLiteral("2026-03-05T07:08:09.045"), Qt::ISODateWithMs);
        AppLogger logger(dir.path(), [at] { return at; });
        test::LoopbackPrinter device;
        QVERIFY(device.start());
        auto gate = std::make_shared<JobCycleGate>();
        const DirectPrinter printer(gate, logger, 1000ms, 1000ms);
        Printer caja;
        caja.id = 1;
        caja.name = QStringLiteral("Caja");
        caja.host = QStringLiteral("127.0.0.1");
        caja.port = device.port();
        const PrinterEndpoint endpoint{caja.host, caja.port};

        // A job has the printer's line, as while its ticket is written.
        test::await(gate->printerLines().take(endpoint));
        const QByteArray ticket("\x1b@Mesa 4\n2 x Cafe\n\x1dV\x00", 21);
        const QByteArray testPage("\x1b@Prueba de plantilla\n", 22);
        auto testPrint = printer.print(caja, base64(testPage), QStringLiteral("TemplatesScreen"),
                                       QStringLiteral("prueba de plantilla \"Barra\""));
        pump(300);
        QVERIFY2(device.received().isEmpty(), "the test page went out while the job held the printer");

        const ThermalPrinterClient jobClient(1000ms, 1000ms);
        const PhysicalWriteResult job = test::await(jobClient.writeRaw(base64(ticket), 1, caja.host, caja.port));
        gate->printerLines().release(endpoint);
        const PhysicalWriteResult test = test::await(std::move(testPrint));

        QCOMPARE(job.outcome, PhysicalWriteOutcome::sent);
        QCOMPARE(test.outcome, PhysicalWriteOutcome::sent);
        QTRY_COMPARE(device.received(), (QList<QByteArray>{ticket, testPage}));
        QVERIFY(!gate->printerLines().isTaken(endpoint));
        pump(50);  // the logger writes on the next turn
        QFile log(dir.filePath(AppLogger::fileNameFor(at.date())));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll())
                    .contains(QStringLiteral("[INFO] TemplatesScreen: prueba de plantilla \"Barra\" enviada a \"Caja\": sent")));
    }
};

QTEST_GUILESS_MAIN(TestDirectPrinter)
#include "tst_direct_printer.moc"
