#pragma once

#include <QCoroTask>
#include <QObject>
#include <memory>

#include "app/agent_commands.h"
#include "core/utils/installation_settings.h"

namespace vireo {

class ActivityLogStore;
class AppLogger;
class CredentialStore;
class JobQueueStore;
class LocaleController;
class LocaleStore;
class PrinterCacheStore;
class SecureStore;
class SessionController;
class WindowsBridgeStore;

// Carries out one command of the command line when no agent is running: the
// session and the stores the agent would use, with no window, no tray and no
// job runner (nothing is printed), needing no display. Needs only a
// QCoreApplication.
class HeadlessAgent final : public QObject {
    Q_OBJECT

public:
    HeadlessAgent(AppLogger& logger, std::unique_ptr<SecureStore> secureStore,
                  InstallationSettings settings, QObject* parent = nullptr);
    ~HeadlessAgent() override;

    // Waits until the interface language chosen in the agent is in force,
    // so that what is printed speaks it.
    QCoro::Task<void> loadLocale();

    // Reads the stored pairing, fetches the configuration when paired (no
    // retries), then carries the command out.
    QCoro::Task<AgentCommands::Answer> run(CommandLine command);

private:
    std::unique_ptr<SecureStore> m_secureStore;
    std::unique_ptr<CredentialStore> m_credentials;
    std::unique_ptr<JobQueueStore> m_queue;
    std::unique_ptr<ActivityLogStore> m_activity;
    std::unique_ptr<PrinterCacheStore> m_printerCache;
    std::unique_ptr<WindowsBridgeStore> m_bridgeStore;
    std::unique_ptr<LocaleStore> m_localeStore;
    std::unique_ptr<LocaleController> m_locale;
    std::unique_ptr<SessionController> m_session;
    std::unique_ptr<AgentCommands> m_commands;
};

}  // namespace vireo
