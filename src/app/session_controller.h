#pragma once

#include <QCoroTask>
#include <QObject>

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include "app/activity_feed.h"
#include "app/session_state.h"
#include "core/network/api_client.h"
#include "core/network/hardware_repository.h"

namespace vireo {

class ActivityLogStore;
class AppLogger;
class CredentialStore;
class PrinterCacheStore;
class SessionController;

// What the session runs once its configuration has loaded (the job runner).
class SessionRunner {
public:
    virtual ~SessionRunner() = default;
    // Begins its work; called only while the session that asked for it is
    // still the current one.
    virtual void start() {}
    virtual void dispose() = 0;
    // Disposes it and waits until the work it had in hand has ended.
    virtual QCoro::Task<void> stop() {
        dispose();
        co_return;
    }
};

// Builds a runner for the session, settling what an earlier run left (which
// may wait); the session starts it.
using SessionRunnerFactory = std::function<QCoro::Task<std::unique_ptr<SessionRunner>>(SessionController&)>;

struct SessionOptions {
    ApiTimeouts apiTimeouts;
    SessionRunnerFactory runnerFactory;  // none: no runner is started
    // The activity feed's: where its rows are kept (none: in memory only)
    // and how long a job shows as printing at least.
    ActivityLogStore* activityLog = nullptr;
    std::chrono::milliseconds printingHold{900};
    // Where the printers of each configuration loaded are remembered for a
    // status asked while the agent is not running (none: not remembered).
    PrinterCacheStore* printerCache = nullptr;
    // While the configuration cannot be loaded the session tries again by
    // itself: after the first delay, doubling up to the last.
    std::chrono::milliseconds firstRetry{5000};
    std::chrono::milliseconds longestRetry{60000};
};

// How a pairing ended, for callers that tell failures apart (the command
// line's exit codes); the state says the same to the screens.
enum class PairOutcome {
    paired,
    refused,                 // the server answered and did not accept it (a wrong or spent code…)
    invalidAnswer,           // the server's answer could not be used
    unreachable,             // no answer, or one saying to try later
    secureStoreUnavailable,  // paired, but the credential could not be stored
    superseded,              // another pairing or an unpairing began meanwhile
};

// The one owner of the session: restores the stored credential, builds the
// API client for it, fetches the configuration, starts the runner and
// publishes every change as a new SessionState. It owns the activity feed,
// which names printers from its configuration and is emptied when the
// session ends; job events change the feed alone.
class SessionController final : public QObject {
    Q_OBJECT

public:
    // Builds the session in `bootstrapping`; nothing runs until start().
    explicit SessionController(CredentialStore& credentials, AppLogger& logger, SessionOptions options = {},
                               QObject* parent = nullptr);
    ~SessionController() override;

    // Begins the bootstrap (reading the stored credential, then on to the
    // configuration); nothing waits for it. Only the first call does anything.
    void start();

    const SessionState& state() const { return m_state; }
    // The etag of the configuration held (empty without one): what a draft
    // records as the configuration it was based on.
    QString configEtag() const;
    // The stored credential could not be read because the secure store did
    // not answer (the state is then configError, with no credential).
    bool secureStoreUnavailable() const { return m_secureStoreUnavailable; }
    // What this session's runner has printed; observed by the job screens
    // and fed by the runner.
    ActivityFeed& activityFeed() { return *m_feed; }
    // The entry of every server call made by a screen; StateError without one.
    std::shared_ptr<HardwareRepository> repository() const;

    // Exchanges a one-time code for a credential; the outcome is the state
    // (pairError with a message, or on to the configuration). The name and
    // code come trimmed and the origin normalised.
    QCoro::Task<void> pair(QString agentName, QString pairingCode, QString origin);
    // The same, saying how it ended (once the configuration fetch that follows
    // a pairing has ended too).
    QCoro::Task<PairOutcome> pairWithOutcome(QString agentName, QString pairingCode, QString origin);
    // Revokes the token (best effort), stops the runner, forgets the credential.
    QCoro::Task<void> unpair();

    // Fetches the configuration again. When the secure store could not be
    // reached at start, runs the bootstrap again instead.
    QCoro::Task<void> reloadConfig();
    void dispose();

Q_SIGNALS:
    // Emitted on every assignment, even of an equal state.
    void stateChanged();
    // Finer: after stateChanged, only when that part changed. The
    // configuration's signal carries its etag (empty when it was dropped).
    void statusChanged(vireo::SessionStatus status);
    void configChanged(const QString& etag);
    // No runner start is waiting for its recovery any more.
    void runnerStartsEnded();

private:
    // What the waits bring back (defined beside the tasks that wait).
    struct CredentialRead;
    struct Fetch;
    struct PairingAnswer;
    class PendingRunner;

    // The waits: static, so that none touches this controller; each is given
    // what it needs (the store, the repository). What follows a wait runs
    // through finishFor, only while the controller exists.
    static QCoro::Task<CredentialRead> readCredential(CredentialStore& store);
    static QCoro::Task<Fetch> fetchConfig(std::shared_ptr<HardwareRepository> repository);
    static QCoro::Task<PairingAnswer> askPairing(std::shared_ptr<HardwareRepository> repository,
                                                 CredentialStore& store, QString agentName, QString pairingCode,
                                                 QString origin);
    static QCoro::Task<PendingRunner> settleRunner(SessionRunnerFactory factory, SessionController& session);

    QCoro::Task<void> bootstrap();
    QCoro::Task<void> credentialRead(quint64 epoch, const CredentialRead& read);
    QCoro::Task<void> loadConfigAndStart();
    QCoro::Task<void> configFetched(quint64 epoch, const Fetch& fetch);
    QCoro::Task<void> configReloaded(quint64 epoch, const Fetch& fetch);
    QCoro::Task<PairOutcome> pairingAnswered(quint64 epoch, PairingAnswer answer, std::shared_ptr<ApiClient> client,
                                             std::shared_ptr<HardwareRepository> repository, const QString& agentName,
                                             const QString& pairingCode, const QString& origin);
    QCoro::Task<void> revokeAndForget(std::shared_ptr<HardwareRepository> repository);
    QCoro::Task<void> startJobRunner();
    void runnerBuilt(quint64 epoch, PendingRunner runner);
    void endRunnerStart();
    void setState(SessionState state);
    void rememberPrinters(bool configChanged, bool credentialGone);
    // A copy of the state, edited, becomes the state.
    void edit(const std::function<void(SessionState&)>& change);
    void setStatus(SessionStatus status);  // error cleared
    void setError(SessionStatus status, const QString& message);
    void setLoading(const AgentCredential& credential);
    void setReady(const HardwareConfig& config);
    void beginPairing();
    std::optional<QString> printerName(qint64 printerId) const;
    QCoro::Task<void> forgetCredential();
    void disposeRunner();
    void scheduleRetry();
    void cancelRetry();
    void retryNow();
    void setRetryDue(const QDateTime& at);

    CredentialStore& m_credentials;
    AppLogger& m_logger;
    SessionOptions m_options;
    SessionState m_state;
    std::shared_ptr<ApiClient> m_client;
    std::shared_ptr<HardwareRepository> m_repository;
    std::unique_ptr<SessionRunner> m_runner;
    ActivityFeed* m_feed;  // a child
    bool m_secureStoreUnavailable = false;
    bool m_started = false;
    bool m_disposed = false;
    // Bumped when a session ends or another begins (unpairing, pairing):
    // work of an earlier session that ends late changes nothing.
    quint64 m_epoch = 0;
    int m_starting = 0;  // runner starts awaiting their recovery
    QTimer* m_retryTimer = nullptr;
    std::chrono::milliseconds m_retryDelay{0};
};

}  // namespace vireo
