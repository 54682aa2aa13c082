// bench/job_cycle: the agent's own cost per job, on loopback.
//
// Runs the real session, job runner and stores against the POS server double
// and a virtual printer, prints N jobs, and reports per job the time from the
// server's poll answer to the arrival of the result (median and p95). In the
// same run it measures the floor that no agent can beat on this machine:
// three bare HTTP round trips to the same server, two durable writes of the
// pending record and one TCP write of the same bytes to the printer.
//
//   job_cycle [--jobs N]     (default 200)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroNetworkReply>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/job_runner_factory.h"
#include "app/session_controller.h"
#include "core/models/pending_job_record.h"
#include "core/network/thermal_printer_client.h"
#include "core/services/app_logger.h"
#include "core/services/job_runner.h"
#include "core/storage/activity_log_store.h"
#include "core/storage/credential_store.h"
#include "core/storage/job_queue_store.h"
#include "core/utils/file_io.h"
#include "core/utils/unhandled.h"
#include "tpv_sim.h"
#include "virtual_printer.h"

using namespace vireo;

namespace {

// The server double listens here on port 8443. The config URL in measureFloor, the fixture's
// printer host and the stored origin spell the same address out, so a change here must be made in
// those places too.
const std::string kHost = "127.0.0.40";

// Holds the credentials in a map, so that reading them costs no disk access during the run. None
// of the coroutines awaits anything.
class MemoryStore final : public SecureStore {
public:
    QMap<QString, QString> values;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        // A missing key gives nullopt, which the caller can tell apart from a stored empty string.
        if (!values.contains(key)) co_return std::nullopt;
        co_return values.value(key);
    }
    QCoro::Task<void> write(QString key, QString value) override {
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<void> remove(QString key) override {
        values.remove(key);
        co_return;
    }
};

// Sorts its own copy, so the caller's order stays as it was. The list must not be empty, because
// size() - 1 would wrap around; main returns before it gets here when no job completed.
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    // Rounds to the nearest index. With 200 values, p = 0.95 gives 0.95 * 199 + 0.5 = 189.55, so
    // index 189, the 190th smallest; p = 0.5 gives index 100, the upper of the two middle values.
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
    return values[at];
}

// The floor, measured the same number of times as there are jobs.
QCoro::Task<void> measureFloor(int rounds, const QString& dir, const std::string& ticket, int printerPort,
                               std::vector<double>& http, std::vector<double>& writes, std::vector<double>& tcp) {
    // One manager serves all the rounds, so a connection that the server keeps open can be used
    // again.
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.40:8443/api/v1/hardware/config")));
    request.setRawHeader("Authorization", "Bearer bench-token");
    HardwareJob job;
    job.id = QStringLiteral("job-1");
    job.bytesB64 = QString::fromLatin1(QByteArray::fromStdString(ticket).toBase64());
    job.claimExpiresAt = DateTime::nowLocal();
    // Serialised once, before the loop, so that the timed writes contain no JSON work.
    const QByteArray record = json::dump(PendingJobRecord{job, PendingJobStage::started}.toJson());
    const ThermalPrinterClient printer;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        // One after another, each awaited before the next starts: the sum of three round trips,
        // not the longest of three parallel ones.
        for (int k = 0; k < 3; ++k) {
            QNetworkReply* reply = network.get(request);
            co_await reply;
            // The caller owns the reply. It is deleted from the event loop and not here, since the
            // coroutine may have been resumed from within the reply's own signal.
            reply->deleteLater();
        }
        http.push_back(clock.nsecsElapsed() / 1e6);
        clock.restart();
        // Both writes go to the same path, so the second replaces an existing file, as do both
        // writes of later rounds.
        writeFileAtomically(dir + QStringLiteral("/floor.json"), record);
        writeFileAtomically(dir + QStringLiteral("/floor.json"), record);
        writes.push_back(clock.nsecsElapsed() / 1e6);
        clock.restart();
        co_await printer.writeRaw(job.bytesB64, 1, QStringLiteral("127.0.0.40"), printerPort);
        // The last of the three pushes in a round: main takes the size of this list as the number
        // of finished rounds.
        tcp.push_back(clock.nsecsElapsed() / 1e6);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int jobs = 200;
    const QStringList args = app.arguments();
    // The flag counts only when a value follows it. A value that is no number becomes 0: nothing
    // is queued, the first check of the timer ends the loop and the run exits with 1.
    if (const qsizetype at = args.indexOf(QStringLiteral("--jobs")); at >= 0 && at + 1 < args.size()) {
        jobs = args.at(at + 1).toInt();
    }

    // Declared before the stores and the logger that write into it, so it is removed after they
    // are gone.
    QTemporaryDir dir;
    tpvsim::VirtualPrinter printer;
    if (!printer.start(kHost, 0)) return 1;
    tpvsim::Json fixture = tpvsim::Json::parse(R"({"center": {"id": 1, "name": "Bench"}, "generation": 1,
        "agents": [{"id": 7, "name": "Caja", "token": "bench-token"}],
        "config": {"printers": [{"id": 1, "center_id": 1, "name": "Caja", "function": "caja", "host": "127.0.0.40",
          "port": 9100, "width_mm": 80, "drawer_enabled": true, "cut_enabled": true, "profile": "termica"}]}})");
    // The printer was started with port 0 and got a free one; the 9100 in the fixture only holds
    // the place.
    fixture["config"]["printers"][0]["port"] = printer.port();
    tpvsim::TpvSim sim(fixture);
    if (!sim.start(kHost)) {
        std::fprintf(stderr, "job_cycle: cannot listen on %s:8443\n", kHost.c_str());
        return 1;
    }
    // A typical kitchen ticket: a few hundred bytes.
    std::string ticket = "\x1b@\x1b" "a\x01" "MESA 12\n";
    for (int i = 0; i < 12; ++i) ticket += "1 x Plato del dia numero " + std::to_string(i) + "      12,50\n";
    ticket += "\x1d" "VB\x00";
    // Everything is queued before the session starts, so no job waits for the bench to supply it.
    for (int i = 0; i < jobs; ++i) sim.enqueueJob(1, ticket);

    AppLogger logger(dir.filePath(QStringLiteral("logs")));
    MemoryStore secure;
    // Must be there before session.start(). The token and the agent id repeat those of the
    // fixture's agent.
    secure.values.insert(CredentialStore::kKey,
                         QStringLiteral(R"({"token":"bench-token","agent_id":7,"agent_name":"Caja","center_id":1,)"
                                        R"("center_name":"Bench","origin":"http://127.0.0.40"})"));
    CredentialStore credentials(secure, logger);
    JobQueueStore queue(dir.filePath(QStringLiteral("queue")));
    ActivityLogStore activity(dir.filePath(QStringLiteral("activity_log.json")));
    JobRunnerSettings settings;
    // Short, so that waiting between cycles does not fill the run: at one ticket per 4-second
    // tick, 200 jobs would take some 800 s, beyond the 600 s limit below.
    settings.tick = std::chrono::milliseconds(5);
    SessionOptions options;
    options.runnerFactory = makeJobRunnerFactory(queue, logger, std::make_shared<JobCycleGate>(), settings);
    options.activityLog = &activity;
    options.printingHold = std::chrono::milliseconds(0);
    // Declared after the stores, the logger and the activity log it works with, so it is destroyed
    // before them.
    SessionController session(credentials, logger, std::move(options));
    session.start();

    QElapsedTimer wall;
    wall.start();
    QTimer poll;
    poll.start(20);
    // Checks every 20 ms, which blurs only the total time; the figures per job come from the
    // server's own timestamps. After 600 s the loop ends anyway and the report covers the jobs
    // that got a result.
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        int done = 0;
        for (const auto& job : sim.jobs()) done += job["state"] == "finished" ? 1 : 0;
        if (done == jobs || wall.elapsed() > 600000) app.quit();
    });
    app.exec();
    poll.stop();
    session.dispose();
    const double elapsed = wall.elapsed() / 1000.0;

    // Pairs each result with the latest poll seen before it for the same job. A result without
    // such a poll is left out. The timestamps are microseconds: a difference of 3500 counts as 3.5
    // ms.
    std::map<std::string, double> polled;
    std::vector<double> overhead;
    for (const auto& event : sim.timeline()) {
        const std::string id = event["job_id"];
        if (event["endpoint"] == "poll") polled[id] = event["answered_us"].get<double>();
        if (event["endpoint"] == "result" && polled.count(id)) {
            overhead.push_back((event["arrived_us"].get<double>() - polled[id]) / 1000.0);
        }
    }
    if (overhead.empty()) {
        std::fprintf(stderr, "job_cycle: no job completed\n");
        return 1;
    }

    std::vector<double> http, writes, tcp;
    spawn(measureFloor(jobs, dir.path(), ticket, printer.port(), http, writes, tcp), QStringLiteral("floor"));
    QTimer floorDone;
    floorDone.start(10);
    // The floor runs on this event loop once the agent's run is over, so the two do not compete.
    // The timer ends the loop when each round has pushed its last time.
    QObject::connect(&floorDone, &QTimer::timeout, &app, [&] {
        if (static_cast<int>(tcp.size()) == jobs) app.quit();
    });
    app.exec();

    // The sum of three medians, not the median of each round's sum. With 0.9, 0.4 and 0.2 ms the
    // floor is 1.5 ms, and a median overhead of 2.1 ms gives a ratio of 1.4.
    const double floor = percentile(http, 0.5) + percentile(writes, 0.5) + percentile(tcp, 0.5);
    std::printf("job_cycle: %zu jobs printed in %.1f s (ticket %zu bytes)\n", overhead.size(), elapsed, ticket.size());
    std::printf("agent overhead per job (poll answered -> result arrived): median %.2f ms, p95 %.2f ms\n",
                percentile(overhead, 0.5), percentile(overhead, 0.95));
    std::printf("floor: 3 HTTP round trips %.2f ms + 2 durable writes %.2f ms + 1 TCP write %.2f ms = %.2f ms (medians)\n",
                percentile(http, 0.5), percentile(writes, 0.5), percentile(tcp, 0.5), floor);
    // The target is only printed: a ratio above it does not change the exit code.
    std::printf("ratio median overhead / floor: %.2f (target <= 1.5)\n", percentile(overhead, 0.5) / floor);
    return 0;
}
