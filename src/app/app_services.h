#pragma once

#include <QCoroTask>
#include <QObject>

#include <memory>

#include "core/utils/installation_settings.h"

namespace vireo {

class ActivityLogStore;
class AgentCommands;
class AppLogger;
class BusyController;
class CurrentScreen;
class LocaleController;
class LocaleStore;
class CredentialStore;
class DirectPrinter;
class JobCycleGate;
class JobQueueStore;
class PrinterCacheStore;
class PrinterHealthMonitor;
class ErrorReporter;
class SecureStore;
class SessionController;
class UpdateController;
class UpdateRecordStore;
class WindowsBridgeController;
class WindowsBridgeStore;
struct SessionOptions;

// The composition root: owns the application's single instances and hands
// references down. Tests build their own over temporary directories and fakes.
class AppServices final : public QObject {
    Q_OBJECT

public:
    AppServices(InstallationSettings settings, AppLogger& logger, std::unique_ptr<SecureStore> secureStore,
                QObject* parent = nullptr);
    ~AppServices() override;

    const InstallationSettings& settings() const { return m_settings; }
    AppLogger& logger() { return m_logger; }
    ErrorReporter& errorReporter() { return *m_errorReporter; }
    CredentialStore& credentialStore() { return *m_credentialStore; }
    JobQueueStore& jobQueueStore() { return *m_jobQueueStore; }
    ActivityLogStore& activityLogStore() { return *m_activityLogStore; }
    // Created the first time it is asked for; it starts when the caller
    // calls its start(), once everything that observes it is in place.
    SessionController& session();
    // Created at first use; reads the stored interface language at once.
    LocaleController& locale();
    BusyController& busy();
    CurrentScreen& currentScreen();
    // Prints what belongs to no job (a template's test page) on the printer's line.
    const DirectPrinter& directPrinter();
    // Created at first use, from the update settings.
    UpdateController& updates();
    // The USB printer bridge, over the system's spooler. Created at first use;
    // creating it restores the share the operator left running.
    WindowsBridgeController& windowsBridge();
    // Asks the printers how they are while a screen that shows it is in
    // sight. Created at first use (by such a screen), never at start.
    PrinterHealthMonitor& printerHealth();
    // The command line's commands carried out by this agent, and the
    // diagnostics bundle. Created at first use.
    AgentCommands& commands();
    // Creates the bridge at start only when a share is stored, so that the
    // printer serves again after a restart and a computer that shares
    // nothing does not load the spooler's libraries.
    QCoro::Task<void> resumeSharedPrinter();

private:
    InstallationSettings m_settings;
    AppLogger& m_logger;
    std::unique_ptr<ErrorReporter> m_errorReporter;
    std::unique_ptr<SecureStore> m_secureStore;
    std::unique_ptr<CredentialStore> m_credentialStore;
    std::unique_ptr<JobQueueStore> m_jobQueueStore;
    std::unique_ptr<ActivityLogStore> m_activityLogStore;
    std::unique_ptr<PrinterCacheStore> m_printerCache;
    std::unique_ptr<UpdateRecordStore> m_updateRecord;
    std::shared_ptr<JobCycleGate> m_jobCycleGate;
    std::unique_ptr<DirectPrinter> m_directPrinter;
    std::unique_ptr<SessionController> m_session;
    std::unique_ptr<LocaleStore> m_localeStore;
    std::unique_ptr<LocaleController> m_locale;
    std::unique_ptr<BusyController> m_busy;
    std::unique_ptr<CurrentScreen> m_currentScreen;
    std::unique_ptr<UpdateController> m_updates;
    std::unique_ptr<WindowsBridgeStore> m_windowsBridgeStore;
    std::unique_ptr<WindowsBridgeController> m_windowsBridge;
    std::unique_ptr<PrinterHealthMonitor> m_printerHealth;
    std::unique_ptr<AgentCommands> m_commands;
};

}  // namespace vireo
