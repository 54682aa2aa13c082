// Times full scans of one /24 where nothing answers, with the product's
// settings (5 ports, 350 ms, batches of 48), against the 27 × 350 ms that
// such a scan may take when every probe waits out its time-out. Only a
// loopback prefix is accepted: this never reaches a real network.
//   scan_loopback [PREFIX] [RUNS]      (default 127.0.250, 3)
#include <QCoreApplication>
#include <QCoroSignal>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/services/network_printer_scanner.h"
#include "core/utils/unhandled.h"

using namespace vireo;

namespace {

// Runs as a coroutine on main's event loop, one scan after another. It writes its outcome through
// code, a reference to main's local, which stays alive because main is inside exec() until the
// quit below.
QCoro::Task<void> measure(QString prefix, int runs, int& code) {
    const NetworkScanSettings settings;
    // Integer division rounded up, so a partly filled last batch counts as a whole one: with 5
    // ports and batches of 48, 254 × 5 = 1270 probes, and (1270 + 47) / 48 = 27. At 350 ms each,
    // worstMs is 9450.
    const auto batches = (254 * settings.ports.size() + settings.batchSize - 1) / settings.batchSize;
    const double worstMs = double(batches) * double(settings.probeTimeout.count());
    std::printf("scan of %s.1-254 on %lld ports: %lld probes in %lld batches of at most %d\n", qPrintable(prefix),
                qlonglong(settings.ports.size()), qlonglong(254 * settings.ports.size()), qlonglong(batches),
                settings.batchSize);
    std::vector<double> times;
    for (int run = 1; run <= runs; ++run) {
        // A new scanner for each run, so no scanner state carries over between timings.
        NetworkPrinterScanner scanner([prefix] { return QStringList{prefix}; }, settings);
        int found = 0;
        QObject::connect(&scanner, &NetworkPrinterScanner::candidate, &scanner, [&found] { ++found; });
        QElapsedTimer clock;
        clock.start();
        scanner.scan();
        // The wait begins after scan() has returned, so it relies on finished being emitted later,
        // from the event loop.
        co_await qCoro(&scanner, &NetworkPrinterScanner::finished);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        times.push_back(ms);
        std::printf("run %d: %.1f ms, %d candidates\n", run, ms, found);
    }
    std::sort(times.begin(), times.end());
    // runs is at least 1, so the list is never empty here. An even count takes the upper of the
    // two middle values: with 4 runs, index 2, the third smallest.
    const double median = times[times.size() / 2];
    std::printf("median: %.1f ms; ratio to %lld x %lld ms = %.0f ms: %.4f\n", median, qlonglong(batches),
                qlonglong(settings.probeTimeout.count()), worstMs, median / worstMs);
    code = 0;
    QCoreApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("127.0.250");
    // atoi gives 0 for text that is not a number, which max raises to 1.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // The setting must parse to exactly the one prefix given, so a list or a text that parsing
    // alters is refused before the 127. test.
    if (NetworkPrinterScanner::prefixesFromSetting(prefix) != QStringList{prefix} ||
        !prefix.startsWith(QStringLiteral("127."))) {
        std::fprintf(stderr, "scan_loopback: only a loopback prefix such as 127.0.250 is scanned\n");
        return 2;
    }
    // Stays 1 unless measure reaches its end; main returns this, not the result of exec().
    int code = 1;
    setUnhandledErrorHandler([](std::exception_ptr, const QString&) { QCoreApplication::exit(1); });
    spawn(measure(prefix, runs, code), QStringLiteral("scan_loopback"));
    app.exec();
    return code;
}
