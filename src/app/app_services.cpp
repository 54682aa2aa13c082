/*
 * Builds and owns the agent's long-lived objects and wires them to each other. The constructor
 * makes the stores that need nothing but the settings, the logger and the secure store; the
 * controllers are made by their accessor on first call, which creates whatever they depend on, and
 * later calls return the same object. One job cycle gate is shared by the session's job runners,
 * the printer health monitor, the direct printer and the updates. Many of these objects hold plain
 * references or pointers to others, so the destructor takes the main ones down in a fixed order.
 */
#include "app/app_services.h"

#include <QCoreApplication>

#include "app/agent_commands.h"
#include "app/busy_controller.h"
#include "app/direct_printer.h"
#include "app/job_runner_factory.h"
#include "app/locale_controller.h"
#include "app/printer_health_monitor.h"
#include "app/current_screen.h"
#include "app/session_controller.h"
#include "app/update_controller.h"
#include "app/windows_bridge_controller.h"
#include "core/platform/raw_spooler.h"
#include "core/platform/secure_store.h"
#include "core/services/app_logger.h"
#include "core/services/error_reporter.h"
#include "core/services/job_runner.h"
#include "core/storage/activity_log_store.h"
#include "core/storage/credential_store.h"
#include "core/storage/job_queue_store.h"
#include "core/storage/locale_store.h"
#include "core/storage/printer_cache_store.h"
#include "core/storage/update_record_store.h"
#include "core/storage/windows_bridge_store.h"
#include "core/utils/finish_for.h"

namespace vireo {
namespace {

// Whether a share is stored; an unreadable one counts as none (the
// controller would not restore it either).
QCoro::Task<bool> storedShare(WindowsBridgeStore& store) {
    try {
        // The wait is inside the try, so a failure while reading is caught here just like one
        // thrown by the call itself.
        co_return (co_await store.read()).has_value();
    } catch (...) {
        co_return false;
    }
}

}  // namespace

// Members are initialised in the order the class declares them, so m_settings and m_secureStore
// have to be declared before the members built from them. The reporter reads m_settings because
// the parameter has already been moved from. The logger is only borrowed and must outlive this
// object.
AppServices::AppServices(InstallationSettings settings, AppLogger& logger, std::unique_ptr<SecureStore> secureStore,
                         QObject* parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_logger(logger),
      m_errorReporter(std::make_unique<ErrorReporter>(m_settings.errorDsn, QCoreApplication::applicationVersion())),
      m_secureStore(std::move(secureStore)),
      m_credentialStore(std::make_unique<CredentialStore>(*m_secureStore, m_logger)),
      m_jobQueueStore(std::make_unique<JobQueueStore>()),
      m_activityLogStore(std::make_unique<ActivityLogStore>()),
      m_printerCache(std::make_unique<PrinterCacheStore>()),
      m_jobCycleGate(std::make_shared<JobCycleGate>()) {
    m_logger.setReporter(m_errorReporter.get());
    m_activityLogStore->setLogger(&m_logger);
}

// Users go before what they use: the commands refer to the health monitor and the session, and the
// monitor refers to the session and looks at the bridge through its callback. The stores are still
// alive while all of these are destroyed. A new service that refers to another one needs its place
// in this order.
AppServices::~AppServices() {
    m_commands.reset();
    m_printerHealth.reset();
    m_windowsBridge.reset();
    m_session.reset();
    m_locale.reset();
    // The logger outlives this object, so it must let go of the reporter before that is destroyed.
    // Done last, so the services above can still log through it as they close.
    m_logger.setReporter(nullptr);
}

LocaleController& AppServices::locale() {
    if (!m_locale) {
        m_localeStore = std::make_unique<LocaleStore>(*m_secureStore);
        m_locale = std::make_unique<LocaleController>(*m_localeStore);
    }
    return *m_locale;
}

UpdateController& AppServices::updates() {
    if (!m_updates) {
        const UpdateServer server{m_settings.updateOrigin, m_settings.updateUser, m_settings.updatePassword,
                                   m_settings.updateCaFile};
        m_updateRecord = std::make_unique<UpdateRecordStore>();
        m_updates = std::make_unique<UpdateController>(
            std::make_unique<UpdateChecker>(server, QCoreApplication::applicationVersion(), UpdateChecker::Options{}),
            m_logger, m_jobCycleGate, m_updateRecord.get());
    }
    return *m_updates;
}

WindowsBridgeController& AppServices::windowsBridge() {
    // The store is made apart from the controller because resumeSharedPrinter() and commands()
    // need it without starting a bridge; whichever runs first creates it.
    if (!m_windowsBridgeStore) m_windowsBridgeStore = std::make_unique<WindowsBridgeStore>(*m_secureStore);
    if (!m_windowsBridge) {
        const ParsedSubnets allowed = parseSubnets(m_settings.bridgeAllow);
        // A bad entry costs only itself: the valid subnets of the same setting are still passed
        // on.
        for (const QString& entry : allowed.invalid) {
            m_logger.warn(QStringLiteral("AppServices"),
                          QStringLiteral("bridge/allow: \"%1\" no es una dirección ni una red IPv4; se ignora").arg(entry));
        }
        BridgeSources sources;
        sources.extra = allowed.subnets;
        m_windowsBridge = std::make_unique<WindowsBridgeController>(
            std::make_shared<SystemRawSpooler>(), *m_windowsBridgeStore, m_logger, nullptr,
            WindowsBridgeController::kRestoreRetry, WindowsBridgeController::kRestoreAttempts, std::move(sources));
    }
    return *m_windowsBridge;
}

PrinterHealthMonitor& AppServices::printerHealth() {
    if (!m_printerHealth) {
        // The bridge is not created for this: when it is not running, the
        // port it would serve is the one kept clear.
        const auto bridgePorts = [this]() -> QList<int> {
            // Looked up at each call, so a bridge created after the monitor is taken into account.
            // A bridge that has no port yet falls through to the default one.
            if (m_windowsBridge && m_windowsBridge->state().port) return {*m_windowsBridge->state().port};
            return {WindowsBridgeController::kDefaultPort};
        };
        m_printerHealth = std::make_unique<PrinterHealthMonitor>(session(), m_jobCycleGate, bridgePorts);
    }
    return *m_printerHealth;
}

QCoro::Task<void> AppServices::resumeSharedPrinter() {
    if (!m_windowsBridgeStore) m_windowsBridgeStore = std::make_unique<WindowsBridgeStore>(*m_secureStore);
    // The read is given the store alone; the step that touches this object is the callback. With a
    // share stored, windowsBridge() is called just to create the controller, and its result is not
    // needed.
    return finishFor(this, storedShare(*m_windowsBridgeStore), [this](bool stored) {
        if (stored) windowsBridge();
    });
}

AgentCommands& AppServices::commands() {
    if (!m_commands) {
        if (!m_windowsBridgeStore) m_windowsBridgeStore = std::make_unique<WindowsBridgeStore>(*m_secureStore);
        // The references have to be bound here, while the optional sources start empty and are
        // filled in by name below.
        AgentCommands::Sources sources{session(), *m_jobQueueStore, *m_activityLogStore, m_logger, m_settings, nullptr, {}, nullptr, nullptr, nullptr};
        sources.health = &printerHealth();
        // The bridge is not created for a status: not running means not sharing.
        sources.bridge = [this]() -> std::optional<WindowsBridgeState> {
            // Asked at each status, so a bridge created after the commands still shows up.
            if (m_windowsBridge) return m_windowsBridge->state();
            return WindowsBridgeState{};
        };
        sources.bridgeStore = m_windowsBridgeStore.get();
        sources.printerCache = m_printerCache.get();
        m_commands = std::make_unique<AgentCommands>(std::move(sources));
    }
    return *m_commands;
}

const DirectPrinter& AppServices::directPrinter() {
    if (!m_directPrinter) {
        // The time-outs a job's ticket gets.
        const JobRunnerSettings runner;
        // Taken from default settings, which match a job's as long as session() changes nothing
        // but burstDrain in its own copy.
        m_directPrinter = std::make_unique<DirectPrinter>(m_jobCycleGate, m_logger, runner.printerConnect,
                                                          runner.printerFlush);
    }
    return *m_directPrinter;
}

CurrentScreen& AppServices::currentScreen() {
    if (!m_currentScreen) m_currentScreen = std::make_unique<CurrentScreen>();
    return *m_currentScreen;
}

BusyController& AppServices::busy() {
    if (!m_busy) m_busy = std::make_unique<BusyController>();
    return *m_busy;
}

SessionController& AppServices::session() {
    if (!m_session) {
        SessionOptions options;
        JobRunnerSettings runner;
        // The only runner setting the installation can change; the rest keep their defaults.
        runner.burstDrain = m_settings.burstDrain;
        options.runnerFactory = makeJobRunnerFactory(*m_jobQueueStore, m_logger, m_jobCycleGate, runner);
        // The session gets plain pointers to these stores, which stay owned here and must outlive
        // it.
        options.activityLog = m_activityLogStore.get();
        options.printerCache = m_printerCache.get();
        m_session = std::make_unique<SessionController>(*m_credentialStore, m_logger, std::move(options));
    }
    return *m_session;
}

}  // namespace vireo
