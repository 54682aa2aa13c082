/*
 * Checks how a printer's raw status values become one health value and a count of jobs in error,
 * for Windows and for CUPS. Each table lists literal facts, and its test passes them to the
 * matching overload of spoolerStateOf and compares both results. Several rows set two conditions
 * at once to fix which one is reported. Others fix how held jobs affect a printer that is
 * otherwise ready or paused.
 */
#include <QTest>

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/spooler_printer_state.h"

using namespace vireo;

using Jobs = std::vector<std::uint32_t>;
using Reasons = std::vector<std::string>;
Q_DECLARE_METATYPE(vireo::PrinterHealth)
Q_DECLARE_METATYPE(Jobs)
Q_DECLARE_METATYPE(Reasons)

namespace {

// Windows' values, as winspool.h spells them.
constexpr std::uint32_t kPaused = 0x1;
constexpr std::uint32_t kError = 0x2;
constexpr std::uint32_t kPaperJam = 0x8;
constexpr std::uint32_t kPaperOut = 0x10;
constexpr std::uint32_t kOffline = 0x80;
constexpr std::uint32_t kPrinting = 0x400;
constexpr std::uint32_t kDoorOpen = 0x400000;
// This has the same value as kPrinting, but it belongs to the attributes, not to the status. Both
// columns are std::uint32_t, so swapping them in a row would compile and change its meaning.
constexpr std::uint32_t kWorkOffline = 0x400;  // an attribute
constexpr std::uint32_t kLocal = 0x40;         // an attribute
// This equals kError, but it is a bit of a job's own status, which is kept apart from the
// printer's.
constexpr std::uint32_t kJobError = 0x2;
constexpr std::uint32_t kJobPrinting = 0x10;
constexpr std::uint32_t kJobSpooling = 0x8;

}  // namespace

// What the spooler's raw facts about a printer make of its state, on both
// systems: the decision runs everywhere, the questions only on their own.
class TestSpoolerPrinterState final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windows_data() {
        QTest::addColumn<std::uint32_t>("status");
        QTest::addColumn<std::uint32_t>("attributes");
        QTest::addColumn<Jobs>("jobs");
        QTest::addColumn<PrinterHealth>("health");
        QTest::addColumn<int>("jobsInError");
        // The u suffix matters: QTest checks each value against its column's type, and a plain 0
        // is an int, not a std::uint32_t.
        QTest::newRow("idle") << 0u << kLocal << Jobs{} << PrinterHealth::ready << 0;
        QTest::newRow("printing a job") << kPrinting << kLocal << Jobs{kJobPrinting, kJobSpooling}
                                        << PrinterHealth::ready << 0;
        // The status is zero here, so the attribute alone has to produce noAnswer.
        QTest::newRow("use printer offline") << 0u << (kLocal | kWorkOffline) << Jobs{} << PrinterHealth::noAnswer << 0;
        QTest::newRow("offline and paused: offline first")
            << (kOffline | kPaused) << kLocal << Jobs{} << PrinterHealth::noAnswer << 0;
        QTest::newRow("paused") << kPaused << kLocal << Jobs{} << PrinterHealth::paused << 0;
        // The status is 0x10 | 0x1 = 0x11. Being paused gives way to the paper, as it gives way to
        // being offline above.
        QTest::newRow("paper out, paused too: paper first")
            << (kPaperOut | kPaused) << kLocal << Jobs{} << PrinterHealth::paperOut << 0;
        QTest::newRow("door open") << kDoorOpen << kLocal << Jobs{} << PrinterHealth::coverOpen << 0;
        QTest::newRow("paper jam") << kPaperJam << kLocal << Jobs{} << PrinterHealth::error << 0;
        // The job statuses are 0x2, 0x12 and 0. Two of them contain the bit 0x2, so the count is
        // 2, and a test for equality would find only one.
        QTest::newRow("in error, two jobs held") << kError << kLocal << Jobs{kJobError, kJobError | kJobPrinting, 0}
                                                 << PrinterHealth::error << 2;
        // A held job turns a printer with no fault of its own into error. The spooling job (0x8)
        // is not counted, which leaves 1.
        QTest::newRow("printer fine, one job held in error")
            << 0u << kLocal << Jobs{kJobError, kJobSpooling} << PrinterHealth::error << 1;
        // The held job does not replace paused by error, but it is still counted.
        QTest::newRow("paused with a job held: paused")
            << kPaused << kLocal << Jobs{kJobError} << PrinterHealth::paused << 1;
    }
    void windows() {
        QFETCH(std::uint32_t, status);
        QFETCH(std::uint32_t, attributes);
        QFETCH(Jobs, jobs);
        QFETCH(PrinterHealth, health);
        QFETCH(int, jobsInError);
        const SpoolerPrinterState state = spoolerStateOf(WindowsPrinterStatusFacts{status, attributes, jobs});
        QCOMPARE(state.health, health);
        QCOMPARE(state.jobsInError, jobsInError);
    }

    void cups_data() {
        QTest::addColumn<int>("printerState");
        QTest::addColumn<Reasons>("reasons");
        QTest::addColumn<int>("stoppedJobs");
        QTest::addColumn<PrinterHealth>("health");
        QTest::addColumn<int>("jobsInError");
        QTest::newRow("idle") << 3 << Reasons{} << 0 << PrinterHealth::ready << 0;
        QTest::newRow("processing") << 4 << Reasons{} << 0 << PrinterHealth::ready << 0;
        QTest::newRow("cupsdisable") << 5 << Reasons{"paused"} << 0 << PrinterHealth::paused << 0;
        // As on Windows, paused stays the reported health and the stopped job shows in the count
        // alone.
        QTest::newRow("stopped by a failed backend, its job held")
            << 5 << Reasons{"paused"} << 1 << PrinterHealth::paused << 1;
        // The printer state is still 4, as in the processing row, so the reason has to override
        // it.
        QTest::newRow("backend says offline") << 4 << Reasons{"offline-report"} << 0 << PrinterHealth::noAnswer << 0;
        QTest::newRow("paper out") << 4 << Reasons{"media-empty-error"} << 0 << PrinterHealth::paperOut << 0;
        // The ending of a reason carries its severity: media-empty-error above gives paperOut,
        // while media-empty-warning leaves the printer ready.
        QTest::newRow("paper low is advice") << 3 << Reasons{"media-low-warning", "media-empty-warning"} << 0
                                             << PrinterHealth::ready << 0;
        // A reason ending in -report still counts here, so it cannot be dismissed the way a
        // warning is.
        QTest::newRow("cover open") << 4 << Reasons{"door-open-report"} << 0 << PrinterHealth::coverOpen << 0;
        QTest::newRow("another error") << 4 << Reasons{"other-error"} << 0 << PrinterHealth::error << 0;
        // "paused" comes first in the list, yet offline wins: the ranking decides, not the order
        // of the reasons.
        QTest::newRow("offline and stopped: offline first")
            << 5 << Reasons{"paused", "offline-report"} << 0 << PrinterHealth::noAnswer << 0;
        // The state is 3 with no reasons, so the two stopped jobs alone make this an error.
        QTest::newRow("queue fine, a job stopped") << 3 << Reasons{} << 2 << PrinterHealth::error << 2;
    }
    void cups() {
        QFETCH(int, printerState);
        QFETCH(Reasons, reasons);
        QFETCH(int, stoppedJobs);
        QFETCH(PrinterHealth, health);
        QFETCH(int, jobsInError);
        const SpoolerPrinterState state = spoolerStateOf(CupsPrinterStatusFacts{printerState, reasons, stoppedJobs});
        QCOMPARE(state.health, health);
        QCOMPARE(state.jobsInError, jobsInError);
    }
};

QTEST_GUILESS_MAIN(TestSpoolerPrinterState)
#include "tst_spooler_printer_state.moc"
