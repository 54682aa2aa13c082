#include "app/headless_agent.h"

#include <QDeadlineTimer>

#include "app/locale_controller.h"
#include "app/session_controller.h"
#include "core/platform/raw_spooler.h"
#include "core/platform/secure_store.h"
#include "core/services/app_logger.h"
#include "core/storage/activity_log_store.h"
#include "core/storage/credential_store.h"
#include "core/storage/job_queue_store.h"
#include "core/storage/locale_store.h"
#include "core/storage/printer_cache_store.h"
#include "core/utils/waits.h"
#include "core/storage/windows_bridge_store.h"

namespace vireo {
HeadlessAgent::HeadlessAgent(AppLogger& logger, std::unique_ptr<SecureStore> secureStore,
                             InstallationSettings settings, QObject* parent)
    : QObject(parent),
      m_secureStore(std::move(secureStore)),
      m_credentials(std::make_unique<CredentialStore>(*m_secureStore, logger)),
      m_queue(std::make_unique<JobQueueStore>()),
      m_activity(std::make_unique<ActivityLogStore>()),
      m_printerCache(std::make_unique<PrinterCacheStore>()),
      m_bridgeStore(std::make_unique<WindowsBridgeStore>(*m_secureStore)),
      m_localeStore(std::make_unique<LocaleStore>(*m_secureStore)),
      m_locale(std::make_unique<LocaleController>(*m_localeStore)) {
    m_activity->setLogger(&logger);
    // No runner: a command never prints a job nor settles a pending one;
    // that is the agent's work when it next starts.
    // The configuration a command loads refreshes the printers remembered.
    SessionOptions options;
    options.printerCache = m_printerCache.get();
    m_session = std::make_unique<SessionController>(*m_credentials, logger, std::move(options));
    AgentCommands::Sources sources{*m_session, *m_queue, *m_activity, logger, std::move(settings), nullptr, {}, nullptr, nullptr, nullptr};
    sources.bridgeStore = m_bridgeStore.get();
    // No bridge runs here: a stored share's printer is asked of the spooler itself.
    sources.spooler = std::make_shared<SystemRawSpooler>();
    sources.printerCache = m_printerCache.get();
    m_commands = std::make_unique<AgentCommands>(std::move(sources));
}

// Users go before what they use: the commands refer to the session, and the session to the stores.
HeadlessAgent::~HeadlessAgent() {
    m_commands.reset();
    m_session.reset();
}

QCoro::Task<void> HeadlessAgent::loadLocale() {
    co_await waitUntil(m_locale.get(), &LocaleController::loaded, [this] { return m_locale->isLoaded(); },
                       QDeadlineTimer(QDeadlineTimer::Forever));
}

QCoro::Task<AgentCommands::Answer> HeadlessAgent::run(CommandLine command) {
    m_session->start();
    co_return co_await m_commands->run(std::move(command));
}

}  // namespace vireo
