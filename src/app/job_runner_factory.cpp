/*
 * Makes the factory that gives a session its job runner, wrapped in a handle that can start,
 * dispose or stop it. Each call builds a runner over the session's repository, connects its
 * activity to the feed, lets it recover earlier work and hands it back not yet started. The gate
 * is shared by all runners of one factory, and stopping a runner waits on it.
 */
#include "app/job_runner_factory.h"

#include <QPointer>

#include "app/activity_feed.h"
#include "core/network/job_notifier.h"
#include "core/services/app_logger.h"
#include "core/services/job_runner.h"
#include "core/utils/installation_settings.h"
#include "core/utils/unhandled.h"

namespace vireo {
namespace {

class JobRunnerHandle final : public SessionRunner {
public:
    std::shared_ptr<JobRunner> runner;
    std::shared_ptr<JobCycleGate> gate;
    QMetaObject::Connection subscription;

    void start() override { runner->start(); }
    // Cuts the activity connection first, so nothing the runner emits from then on reaches the
    // feed. It returns without waiting for a cycle in flight; stop() is the one that waits.
    void dispose() override {
        QObject::disconnect(subscription);
        runner->dispose();
    }
    QCoro::Task<void> stop() override {
        dispose();
        // The cycle in flight ends (its result reported) on its own.
        co_await gate->whenIdle();
    }
};

// The callbacks hold a QPointer, which turns null when the session is destroyed, and read the
// state anew on each call. With no session or no configuration they answer with nothing or an
// empty list.
JobRunnerContext contextFor(SessionController& session) {
    const QPointer<SessionController> s(&session);
    JobRunnerContext context;
    context.currentGeneration = [s]() -> std::optional<qint64> {
        if (!s || !s->state().config) return std::nullopt;
        return s->state().config->generation;
    };
    context.printerIds = [s]() -> QList<qint64> {
        if (!s || !s->state().config) return {};
        return s->state().config->printerIds;
    };
    context.endpointFor = [s](qint64 printerId) -> std::optional<PrinterEndpoint> {
        if (!s || !s->state().config) return std::nullopt;
        return s->state().config->endpointFor(printerId);
    };
    context.onGenerationChanged = [s](qint64) {
        // The new number is ignored, since the reload fetches the configuration anyway. The
        // callback cannot await, so the task is spawned.
        if (s) spawn(s->reloadConfig(), QStringLiteral("SessionController.reloadConfig"));
    };
    return context;
}

}  // namespace

SessionRunnerFactory makeJobRunnerFactory(JobQueueStore& store, AppLogger& logger, std::shared_ptr<JobCycleGate> gate,
                                          JobRunnerSettings settings) {
    JobRunnerOptions options;
    options.burstDrain = settings.burstDrain ? *settings.burstDrain : InstallationSettings::load().burstDrain;
    // The store and the logger are held by reference and must outlive the factory. The coroutine
    // reads its captures through this closure even after suspending, so the factory must also live
    // until the task ends.
    return [&store, &logger, gate, settings, options](SessionController& session)
               -> QCoro::Task<std::unique_ptr<SessionRunner>> {
        auto handle = std::make_unique<JobRunnerHandle>();
        handle->gate = gate;
        handle->runner = JobRunner::create(session.repository(), store,
                                           std::make_unique<PollingJobNotifier>(settings.tick),
                                           ThermalPrinterClient(settings.printerConnect, settings.printerFlush),
                                           contextFor(session), logger, gate, options);
        if (settings.configure) settings.configure(*handle->runner);
        // Connected before the recovery, so that activity emitted during it reaches the feed too.
        handle->subscription = QObject::connect(handle->runner.get(), &JobRunner::activity, &session.activityFeed(),
                                                &ActivityFeed::onActivityUpdate);
        // co_await is not allowed inside a catch block, so the exception is kept and logged after
        // it.
        std::exception_ptr failure;
        try {
            co_await handle->runner->recoverOnStartup();
        } catch (...) {
            failure = std::current_exception();
        }
        // The runner starts anyway: its cycles settle what the recovery could
        // not, and a stopped runner would stop printing without a sign.
        if (failure) {
            co_await logger.error(QStringLiteral("JobRunner"), QStringLiteral("fallo al recuperar el trabajo pendiente"),
                                  ErrorInfo::from(failure));
        }
        co_return handle;
    };
}

}  // namespace vireo
