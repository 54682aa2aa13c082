// bench/burst: ten tickets queued at once, as a large table's order reaches
// the kitchen, printed by the real session and job runner with the product's
// 4-second tick against the POS server double and a virtual printer on
// loopback. Reports the time from the first poll to the tenth result with
// back-to-back draining on and off, in one run. Exits non-zero when a run
// does not print every ticket once and in order.
//
//   burst_drain [--jobs N]     (default 10)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/job_runner_factory.h"
#include "app/session_controller.h"
#include "core/services/app_logger.h"
#include "core/services/job_runner.h"
#include "core/storage/activity_log_store.h"
#include "core/storage/credential_store.h"
#include "core/storage/job_queue_store.h"
#include "support/await.h"
#include "support/file_secure_store.h"
#include "tpv_sim.h"
#include "virtual_printer.h"

using namespace vireo;

namespace {

struct Figures {
    double firstPollToLastResult = 0;  // seconds
    bool printedOnceInOrder = false;
};

// One run on its own loopback address, so the two never share a port.
std::optional<Figures> drain(QCoreApplication& app, const std::string& host, bool burstDrain, int jobs) {
    const QString origin = QStringLiteral("http://") + QString::fromStdString(host);
    QTemporaryDir dir;
    tpvsim::VirtualPrinter printer;
    if (!printer.start(host, 0)) return std::nullopt;
    tpvsim::Json fixture = tpvsim::Json::parse(R"({"center": {"id": 1, "name": "Bench"}, "generation": 1,
        "agents": [{"id": 7, "name": "Cocina", "token": "bench-token"}],
        "config": {"printers": [{"id": 1, "center_id": 1, "name": "Cocina", "function": "cocina",
          "host": "127.0.0.1", "port": 9100, "width_mm": 80, "drawer_enabled": false, "cut_enabled": true,
          "profile": "termica"}]}})");
    fixture["config"]["printers"][0]["host"] = host;
    fixture["config"]["printers"][0]["port"] = printer.port();
    tpvsim::TpvSim sim(fixture);
    if (!sim.start(host)) {
        std::fprintf(stderr, "burst_drain: cannot listen on %s:8443\n", host.c_str());
        return std::nullopt;
    }
    // A kitchen ticket of a few hundred bytes, each one told apart.
    std::vector<std::string> tickets;
    for (int i = 1; i <= jobs; ++i) {
        std::string ticket = "\x1b@\x1b" "a\x01" "MESA 12 - COMANDA " + std::to_string(i) + "\n";
        for (int line = 0; line < 10; ++line) ticket += "1 x Plato " + std::to_string(line) + "\n";
        ticket += "\x1d" "VB\x00";
        tickets.push_back(ticket);
        sim.enqueueJob(1, ticket);
    }

    AppLogger logger(dir.filePath(QStringLiteral("logs")));
    test::FileSecureStore secure(dir.filePath(QStringLiteral("secure.json")));
    test::await(secure.write(CredentialStore::kKey,
                             QStringLiteral(R"({"token":"bench-token","agent_id":7,"agent_name":"Cocina",)"
                                            R"("center_id":1,"center_name":"Bench","origin":"%1"})")
                                 .arg(origin)));
    CredentialStore credentials(secure, logger);
    JobQueueStore queue(dir.filePath(QStringLiteral("queue")));
    ActivityLogStore activity(dir.filePath(QStringLiteral("activity_log.json")));
    JobRunnerSettings settings;  // the product's 4-second tick
    settings.burstDrain = burstDrain;
    SessionOptions options;
    const auto gate = std::make_shared<JobCycleGate>();
    options.runnerFactory = makeJobRunnerFactory(queue, logger, gate, settings);
    options.activityLog = &activity;
    SessionController session(credentials, logger, std::move(options));
    session.start();

    QElapsedTimer wall;
    wall.start();
    QTimer watch;
    watch.start(10);
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        int done = 0;
        for (const auto& job : sim.jobs()) done += job["state"] == "finished" ? 1 : 0;
        if (done == jobs || wall.elapsed() > 120000) app.quit();
    });
    app.exec();
    watch.stop();
    session.dispose();
    // The cycle in flight (the tenth report's, or the poll after it) still
    // uses the stores above: let it end before they go.
    while (gate->busy() && wall.elapsed() < 180000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }

    double firstPoll = -1;
    double lastResult = -1;
    int results = 0;
    for (const auto& event : sim.timeline()) {
        const double at = event["arrived_us"].get<double>();
        if (event["endpoint"] == "poll" && (firstPoll < 0 || at < firstPoll)) firstPoll = at;
        if (event["endpoint"] == "result") {
            ++results;
            lastResult = std::max(lastResult, at);
        }
    }
    if (firstPoll < 0 || results != jobs) {
        std::fprintf(stderr, "burst_drain: %d of %d results arrived\n", results, jobs);
        return std::nullopt;
    }
    return Figures{(lastResult - firstPoll) / 1e6, printer.connections() == tickets};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int jobs = 10;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--jobs")); at >= 0 && at + 1 < args.size()) {
        jobs = std::max(1, args.at(at + 1).toInt());
    }
    const std::optional<Figures> on = drain(app, "127.0.0.41", true, jobs);
    if (!on) return 1;
    std::printf("burst drain on:  %d tickets, first poll -> last result %.3f s%s\n", jobs, on->firstPollToLastResult,
                on->printedOnceInOrder ? "" : "  (NOT printed once and in order)");
    std::fflush(stdout);
    const std::optional<Figures> off = drain(app, "127.0.0.42", false, jobs);
    if (!off) return 1;
    std::printf("burst drain off: %d tickets, first poll -> last result %.3f s%s\n", jobs, off->firstPollToLastResult,
                off->printedOnceInOrder ? "" : "  (NOT printed once and in order)");
    std::printf("target: <= 0.5 s on, about %d s off (one ticket per 4-second tick)\n", (jobs - 1) * 4);
    return on->printedOnceInOrder && off->printedOnceInOrder ? 0 : 1;
}
