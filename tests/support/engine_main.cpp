// The agent's engine without its window, for the crash tests: the session,
// the job runner and every store, over a home directory of its own. It can
// kill itself (SIGKILL) at a durable step of its first job:
//   vireo-engine --home DIR [--tick-ms N] [--kill-at reserved|started|written|retry-saved]
// (the job list in "started.txt" is for the tests' bookkeeping only)
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <optional>

#include "app/job_runner_factory.h"
#include "app/session_controller.h"
#include "app/single_instance.h"
#include "core/services/app_logger.h"
#include "core/services/job_runner.h"
#include "core/storage/activity_log_store.h"
#include "core/storage/credential_store.h"
#include "core/storage/job_queue_store.h"
#include "support/file_secure_store.h"

namespace {

// The one place the word of --kill-at becomes a step.
std::optional<vireo::JobCheckpoint> checkpointNamed(const QString& word) {
    for (const vireo::JobCheckpoint step : vireo::kJobCheckpoints) {
        if (vireo::jobCheckpointName(step) == word) return step;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const QString& name, const QString& fallback) {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
    };
    const QString home = option(QStringLiteral("--home"), QString());
    const QString killAtWord = option(QStringLiteral("--kill-at"), QString());
    const int tickMs = option(QStringLiteral("--tick-ms"), QStringLiteral("100")).toInt();
    if (home.isEmpty()) return 2;
    // A word that names no step is refused: the engine would otherwise run
    // on and never die where the test expects it to.
    const std::optional<vireo::JobCheckpoint> killAt =
        killAtWord.isEmpty() ? std::nullopt : checkpointNamed(killAtWord);
    if (!killAtWord.isEmpty() && !killAt) return 2;

    vireo::AppLogger logger(home + QStringLiteral("/logs"));
    // One engine per home, taken as the agent takes it, before any store is
    // touched: a second start hands over and ends; the lock of a killed
    // engine is taken over at once.
    vireo::SingleInstance instance(home);
    if (instance.claim() == vireo::SingleInstance::Claim::heldElsewhere) {
        instance.handOver(logger);
        QTimer::singleShot(0, &app, &QCoreApplication::quit);  // behind the log line
        return app.exec();
    }
    instance.start();
    vireo::test::FileSecureStore secure(home + QStringLiteral("/secure.json"));
    vireo::CredentialStore credentials(secure, logger);
    vireo::JobQueueStore queue(home + QStringLiteral("/queue"));
    vireo::ActivityLogStore activity(home + QStringLiteral("/activity_log.json"));
    activity.setLogger(&logger);

    vireo::JobRunnerSettings settings;
    settings.tick = std::chrono::milliseconds(tickMs);
    // Each job whose start the engine recorded is listed in "started.txt"
    // (flushed before going on), so a test can tell them from the rest.
    const QString startedList = home + QStringLiteral("/started.txt");
    settings.configure = [killAt, startedList](vireo::JobRunner& runner) {
        runner.setCheckpoint([killAt, startedList](vireo::JobCheckpoint step, const QString& jobId) {
            if (step == vireo::JobCheckpoint::started) {
                QFile file(startedList);
                if (file.open(QIODevice::Append)) {
                    file.write((jobId + QLatin1Char('\n')).toUtf8());
                    file.flush();
                }
            }
            if (step == killAt) std::raise(SIGKILL);
        });
    };
    vireo::SessionOptions options;
    options.runnerFactory =
        vireo::makeJobRunnerFactory(queue, logger, std::make_shared<vireo::JobCycleGate>(), settings);
    options.activityLog = &activity;
    vireo::SessionController session(credentials, logger, std::move(options));
    session.start();
    return app.exec();
}
