#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/windows_bridge_state.h"
#include "core/platform/raw_spooler.h"
#include "core/services/bridge_sources.h"
#include "core/storage/windows_bridge_store.h"
#include "core/utils/thread_answers.h"

namespace vireo {

class AppLogger;
class FirewallCheck;
class SpoolerStateWatch;
class WindowsPrintBridge;

// Owns the one print bridge and publishes what it shares. The operator's
// share is remembered and comes back by itself at the next creation; it does
// not depend on the session. Failures are shown in the state, never raised.
class WindowsBridgeController final : public QObject {
    Q_OBJECT

public:
    static constexpr int kDefaultPort = 9100;

    // Lists the printers at once and starts restoring a stored share
    // (nothing waits for it).
    // A shared printer missing at start-up (the spooler may still be
    // starting at login, the printer being reinstalled) is looked for again
    // every `restoreRetry`, `restoreAttempts` times in all, before the card
    // says why the share is not active.
    static constexpr std::chrono::milliseconds kRestoreRetry{10000};
    static constexpr int kRestoreAttempts = 18;
    // The firewall is asked whether other computers reach the port each
    // time a share starts and when checkFirewall() is called; `firewall`
    // (taken over) stands in for the system's, which exists on Windows only.
    // While a printer is shared, the spooler is asked how it is every
    // `stateInterval` (off the interface thread); never while idle.
    static constexpr std::chrono::milliseconds kStateInterval{20000};
    explicit WindowsBridgeController(std::shared_ptr<RawSpooler> spooler, WindowsBridgeStore& store,
                                     AppLogger& logger, QObject* parent = nullptr,
                                     std::chrono::milliseconds restoreRetry = kRestoreRetry,
                                     int restoreAttempts = kRestoreAttempts, BridgeSources sources = {},
                                     std::chrono::milliseconds stateInterval = kStateInterval,
                                     FirewallCheck* firewall = nullptr);
    ~WindowsBridgeController() override;

    const WindowsBridgeState& state() const { return m_state; }

    // What the operator is told of a printer whose driver does not simply
    // take raw documents (a sentence to follow a colon); empty for one that
    // does or cannot say.
    static QString rawSupportNote(RawSupport support);

    // Stops an earlier share first. Only `persist` shares are stored. A
    // printer whose driver refuses raw documents is not shared: the state
    // says why and a share being served goes on.
    QCoro::Task<void> start(QString printerName, int port = kDefaultPort, bool persist = true);
    // Stops sharing and forgets the stored share.
    QCoro::Task<void> stop();
    // Lists the installed printers again, on a thread of its own (a spooler
    // with a print server that is off can take seconds); the state follows.
    void refreshPrinters();
    // Asks the firewall again about the port served (nothing while idle).
    void checkFirewall();
    // Asks Windows, with its consent prompt, to let other computers of the
    // local network reach the port served; the state says how it went.
    void allowInFirewall();
    // Stops the bridge without waiting; the state no longer changes afterwards.
    void dispose();

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<void> restoreSharedPrinter();
    // The stored share, once its printer is listed (asked again every
    // `restoreRetry`, up to `restoreAttempts` in all); called with each listing.
    void restoreWhenListed(const WindowsBridgeStore::Share& share, int attempt);
    void showPrinters(const std::vector<InstalledPrinter>& printers, const std::exception_ptr& failure);
    // What follows a start's bind.
    QCoro::Task<void> bound(const QString& printerName, int port, bool persist, const std::exception_ptr& bindFailure);
    void setState(WindowsBridgeState state);
    // A copy of the state, with no error, edited, becomes the state.
    void change(const std::function<void(WindowsBridgeState&)>& edit);
    void showError(const QString& message);
    void showPrinterState(const QString& printerName, const std::optional<SpoolerPrinterState>& state);
    void showFirewall(int port, FirewallReach reach);
    void showFirewallAllowed(int port, FirewallAllowOutcome outcome);

    WindowsBridgeStore& m_store;
    AppLogger& m_logger;
    WindowsPrintBridge* m_bridge;
    SpoolerStateWatch* m_watch;
    FirewallCheck* m_firewall;
    std::shared_ptr<RawSpooler> m_spooler;
    WindowsBridgeState m_state;
    std::chrono::milliseconds m_restoreRetry;
    int m_restoreAttempts;
    bool m_disposed = false;
    // An allowing run ended well; the firewall's next answer ends the wait.
    bool m_firewallSettling = false;
    // A listing is out; another was asked for meanwhile.
    bool m_listing = false;
    bool m_listAgain = false;
    // A stored share waiting for the next listing, and which look this is.
    struct PendingRestore {
        WindowsBridgeStore::Share share;
        int attempt = 1;
    };
    std::optional<PendingRestore> m_restore;
    ThreadAnswers m_answers;
};

}  // namespace vireo
