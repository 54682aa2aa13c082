#include "app/session_controller.h"

#include <QCoreApplication>

#include <QNetworkInformation>
#include <QUrl>

#include "core/network/api_exception.h"
#include "core/services/app_logger.h"
#include "core/storage/credential_store.h"
#include "core/storage/printer_cache_store.h"
#include "core/utils/errors.h"
#include "core/utils/finish_for.h"
#include "core/utils/waits.h"
#include "core/utils/origin.h"
#include "core/utils/unhandled.h"

namespace vireo {
namespace {

const QString kTag = QStringLiteral("SessionController");

// The session's own messages follow the interface language; they are looked
// up when raised.
QString downgradedOriginMessage() {
    return QCoreApplication::translate("SessionController",
                                       "El TPV respondió con una dirección sin cifrar (http) aunque se indicó "
                                       "https; no se guarda la vinculación. Revisa la dirección del TPV.");
}

QString invalidConfigMessage(const QString& detail) {
    return QCoreApplication::translate("SessionController", "La configuración recibida del TPV no es válida (%1).")
        .arg(detail);
}

QString invalidPairingAnswerMessage(const QString& detail) {
    return QCoreApplication::translate("SessionController",
                                       "La respuesta del TPV a la vinculación no es válida (%1).")
        .arg(detail);
}

// A call refused before anything waited, where a task is expected: the
// failure reaches whoever awaits it, as it did when the call waited first.
QCoro::Task<void> refusedWithoutSession() {
    throw StateError(kNoSessionMessage);
    co_return;
}

// Whether the token could be revoked on the server (why not, otherwise).
QCoro::Task<std::optional<QString>> revokeOn(std::shared_ptr<HardwareRepository> repository) {
    try {
        co_await repository->unpair();
    } catch (const ApiException& e) {
        co_return e.message();
    }
    co_return std::nullopt;
}

// Whether the stored credential could be forgotten (why not, otherwise).
QCoro::Task<std::optional<QString>> clearStored(CredentialStore& store) {
    try {
        co_await store.clear();
    } catch (const SecureStoreError& e) {
        co_return e.message();
    }
    co_return std::nullopt;
}

// The runner's stop, given the runner it stops: it ends even if the session
// goes first.
QCoro::Task<void> stopOwned(std::unique_ptr<SessionRunner> runner) {
    if (runner) co_await runner->stop();
}

QCoro::Task<void> outcomeIgnored(QCoro::Task<PairOutcome> pairing) {
    co_await std::move(pairing);
}

}  // namespace

// The outcome of one credential read, of one configuration fetch, of one
// pairing, so that the handling happens outside the catch blocks.
struct SessionController::CredentialRead {
    std::optional<AgentCredential> credential;
    std::optional<QString> storeError;
};

struct SessionController::Fetch {
    // fetchConfig fills exactly one of the three, so a caller that finds neither a configuration
    // nor an API error may dereference formatError without testing it.
    std::optional<HardwareConfig> config;
    std::optional<ApiException> apiError;
    std::optional<QString> formatError;
};

struct SessionController::PairingAnswer {
    std::optional<AgentCredential> credential;  // stored
    std::optional<QString> failure;
    PairOutcome outcome = PairOutcome::paired;
};

// A runner built for the session but not yet handed to it: disposed when it
// is dropped, so that one whose session went (or ended) while it settled
// what an earlier run left never runs.
class SessionController::PendingRunner final {
public:
    explicit PendingRunner(std::unique_ptr<SessionRunner> runner) : m_runner(std::move(runner)) {}
    PendingRunner(PendingRunner&&) noexcept = default;
    // The one replaced is disposed too.
    PendingRunner& operator=(PendingRunner&& other) noexcept {
        if (this != &other) {
            PendingRunner dropped(std::move(*this));
            m_runner = std::move(other.m_runner);
        }
        return *this;
    }
    ~PendingRunner() {
        if (m_runner) m_runner->dispose();
    }
    std::unique_ptr<SessionRunner> take() { return std::move(m_runner); }

private:
    std::unique_ptr<SessionRunner> m_runner;
};

QCoro::Task<SessionController::CredentialRead> SessionController::readCredential(CredentialStore& store) {
    CredentialRead read;
    try {
        read.credential = co_await store.read();
    } catch (const SecureStoreError& e) {
        read.storeError = e.message();
    }
    co_return read;
}

QCoro::Task<SessionController::Fetch> SessionController::fetchConfig(std::shared_ptr<HardwareRepository> repository) {
    Fetch fetch;
    try {
        fetch.config = co_await repository->getConfig();
    } catch (const ApiException& e) {
        fetch.apiError = e;
    } catch (const SchemaError& e) {
        fetch.formatError = e.message();
    } catch (const FormatError& e) {
        fetch.formatError = e.message();
    }
    co_return fetch;
}

QCoro::Task<SessionController::PairingAnswer> SessionController::askPairing(
    std::shared_ptr<HardwareRepository> repository, CredentialStore& store, QString agentName, QString pairingCode,
    QString origin) {
    PairingAnswer answer;
    try {
        answer.credential = co_await repository->pair(agentName, pairingCode);
    } catch (const ApiException& e) {
        answer.failure = e.message();
        // Without a status nothing answered; a retryable one (503…) asks to come back later.
        answer.outcome = !e.statusCode() || e.retryable() ? PairOutcome::unreachable : PairOutcome::refused;
    } catch (const SchemaError& e) {
        answer.failure = invalidPairingAnswerMessage(e.message());
        answer.outcome = PairOutcome::invalidAnswer;
    } catch (const FormatError& e) {
        answer.failure = invalidPairingAnswerMessage(e.message());
        answer.outcome = PairOutcome::invalidAnswer;
    }
    // An answer that would make the token travel in clear from the next
    // start, when the operator asked for an encrypted connection, is refused.
    if (answer.credential && QUrl(normalizeOrigin(origin)).scheme() == QLatin1String("https") &&
        QUrl(answer.credential->origin).scheme() != QLatin1String("https")) {
        answer.failure = downgradedOriginMessage();
        answer.outcome = PairOutcome::invalidAnswer;
        answer.credential.reset();
    }
    if (answer.credential) {
        try {
            co_await store.save(*answer.credential);
        } catch (const SecureStoreError& e) {
            answer.failure =
                tr("No se pudo guardar la vinculación en el almacén seguro del sistema (%1).").arg(e.message());
            answer.outcome = PairOutcome::secureStoreUnavailable;
        }
    }
    co_return answer;
}

QCoro::Task<SessionController::PendingRunner> SessionController::settleRunner(SessionRunnerFactory factory,
                                                                             SessionController& session) {
    // The factory reads the session (its repository, its feed) before its
    // first wait, never after. It is kept here, a copy, while the runner it
    // builds settles: a factory written as a coroutine lambda reads its
    // captures after its waits, and the session's copy goes with the session.
    QCoro::Task<std::unique_ptr<SessionRunner>> built = factory(session);
    co_return PendingRunner(co_await std::move(built));
}

// The feed reads m_options, not the moved-from parameter, which works because m_options is
// declared, and so initialised, before m_feed. As a child of this object the feed is deleted with
// it, after the destructor has disposed the runner.
SessionController::SessionController(CredentialStore& credentials, AppLogger& logger, SessionOptions options,
                                     QObject* parent)
    : QObject(parent),
      m_credentials(credentials),
      m_logger(logger),
      m_options(std::move(options)),
      m_feed(new ActivityFeed(
          m_options.activityLog, [this](qint64 printerId) { return printerName(printerId); }, m_options.printingHold,
          this)) {}

SessionController::~SessionController() { dispose(); }

void SessionController::start() {
    if (m_started || m_disposed) return;
    m_started = true;
    spawn(bootstrap(), QStringLiteral("SessionController.bootstrap"));
}

std::shared_ptr<HardwareRepository> SessionController::repository() const {
    if (!m_repository) throw StateError(kNoSessionMessage);
    return m_repository;
}

// The comparisons come first because the assignment overwrites the old state and leaves the
// parameter moved from, which is also why the signals read m_state. The printer cache is brought
// up to date before any slot runs.
void SessionController::setState(SessionState state) {
    const bool configChanged = state.config != m_state.config;
    const bool statusChanged = state.status != m_state.status;
    const bool credentialGone = m_state.credential && !state.credential;
    m_state = std::move(state);
    rememberPrinters(configChanged, credentialGone);
    Q_EMIT stateChanged();
    if (statusChanged) Q_EMIT this->statusChanged(m_state.status);
    if (configChanged) Q_EMIT this->configChanged(configEtag());
}

void SessionController::rememberPrinters(bool configChanged, bool credentialGone) {
    PrinterCacheStore* cache = m_options.printerCache;
    if (cache == nullptr) return;
    try {
        // Losing the credential wins over a configuration change: when a session ends both usually
        // go at once, and the list must then be cleared, not saved. A configuration that is
        // dropped while the credential stays leaves the cache as it was.
        if (credentialGone) {
            cache->clear();
        } else if (configChanged && m_state.config && m_state.credential) {
            cache->save(m_state.credential->origin, m_state.config->centerName, m_state.config->printers);
        }
    } catch (const IoError& e) {
        // Only a later status misses it; nothing else depends on this file.
        m_logger.warn(kTag, QStringLiteral("no se pudo guardar la lista de impresoras: ") + e.message());
    }
}

QString SessionController::configEtag() const {
    return m_state.config ? m_state.config->etag() : QString();
}

void SessionController::edit(const std::function<void(SessionState&)>& change) {
    // Working on a copy lets a transition change several fields and still emit stateChanged once,
    // with no slot seeing a half-made state. Fields the change does not touch, such as the
    // configuration during setError, carry over.
    SessionState next = m_state;
    change(next);
    setState(std::move(next));
}

// The transitions, named for what they mean to the session.
void SessionController::setStatus(SessionStatus status) {
    edit([status](SessionState& next) {
        next.status = status;
        next.errorMessage.reset();
    });
}

void SessionController::setError(SessionStatus status, const QString& message) {
    edit([status, &message](SessionState& next) {
        next.status = status;
        next.errorMessage = message;
    });
}

void SessionController::setLoading(const AgentCredential& credential) {
    edit([&credential](SessionState& next) {
        next.status = SessionStatus::loadingConfig;
        next.credential = credential;
        next.errorMessage.reset();
    });
}

void SessionController::setReady(const HardwareConfig& config) {
    edit([&config](SessionState& next) {
        next.status = SessionStatus::ready;
        next.config = config;
        next.errorMessage.reset();
    });
}

void SessionController::beginPairing() {
    edit([](SessionState& next) {
        next.status = SessionStatus::pairing;
        next.agentForgotten = false;
        next.errorMessage.reset();
    });
}

std::optional<QString> SessionController::printerName(qint64 printerId) const {
    if (!m_state.config) return std::nullopt;
    for (const Printer& printer : m_state.config->printers) {
        if (printer.id == printerId) return printer.name;
    }
    return std::nullopt;
}

QCoro::Task<void> SessionController::bootstrap() {
    const quint64 epoch = m_epoch;
    return finishFor(this, readCredential(m_credentials),
                     [this, epoch](const CredentialRead& read) { return credentialRead(epoch, read); });
}

QCoro::Task<void> SessionController::credentialRead(quint64 epoch, const CredentialRead& read) {
    if (epoch != m_epoch) return nothingToWaitFor();
    if (read.storeError) {
        // Not "unpaired": the credential may well be there once the store answers.
        m_secureStoreUnavailable = true;
        m_logger.warn(kTag, QStringLiteral("no se pudo leer la credencial: ") + *read.storeError);
        const QString message = tr("No se pudo acceder al almacén seguro del sistema, donde se guarda la "
                                   "vinculación de este equipo (%1).")
                                    .arg(*read.storeError);
        setError(SessionStatus::configError, message);
        scheduleRetry();
        return nothingToWaitFor();
    }
    m_secureStoreUnavailable = false;
    if (!read.credential) {
        setStatus(SessionStatus::unauthenticated);
        return nothingToWaitFor();
    }
    const AgentCredential& credential = *read.credential;
    m_client = ApiClient::create(credential.origin, credential.token, &m_logger, m_options.apiTimeouts);
    m_repository = std::make_shared<HardwareRepository>(m_client);
    setLoading(credential);
    return loadConfigAndStart();
}

QCoro::Task<void> SessionController::loadConfigAndStart() {
    const quint64 epoch = m_epoch;
    return finishFor(this, fetchConfig(m_repository),
                     [this, epoch](const Fetch& fetch) { return configFetched(epoch, fetch); });
}

QCoro::Task<void> SessionController::configFetched(quint64 epoch, const Fetch& fetch) {
    if (epoch != m_epoch) return nothingToWaitFor();
    if (fetch.config) {
        cancelRetry();
        setReady(*fetch.config);
        return startJobRunner();
    }
    if (fetch.apiError && fetch.apiError->isAgentUnauthenticated()) return forgetCredential();
    const QString message = fetch.apiError ? fetch.apiError->message() : invalidConfigMessage(*fetch.formatError);
    m_logger.warn(kTag, QStringLiteral("no se pudo cargar la configuración: ") + message);
    setError(SessionStatus::configError, message);
    scheduleRetry();
    return nothingToWaitFor();
}

QCoro::Task<void> SessionController::forgetCredential() {
    // This session is over: nothing of it may print or ask the server again.
    ++m_epoch;
    cancelRetry();
    disposeRunner();
    m_client.reset();
    m_repository.reset();
    m_logger.warn(kTag, QStringLiteral("el TPV ya no reconoce este equipo; se borra la credencial y se vuelve a la "
                                       "vinculación"));
    const std::optional<AgentCredential> forgotten = m_state.credential;
    return finishFor(this, m_credentials.clear(), [this, forgotten] {
        // The rows of this run stay on screen; no job of it is printing any more.
        m_feed->clearPrinting();
        SessionState fresh;
        fresh.status = SessionStatus::unauthenticated;
        fresh.agentForgotten = true;
        if (forgotten) {
            fresh.forgottenOrigin = forgotten->origin;
            fresh.forgottenAgentName = forgotten->agentName;
        }
        setState(std::move(fresh));
    });
}

QCoro::Task<void> SessionController::reloadConfig() {
    if (!m_repository) return m_secureStoreUnavailable ? bootstrap() : refusedWithoutSession();
    const quint64 epoch = m_epoch;
    return finishFor(this, fetchConfig(m_repository),
                     [this, epoch](const Fetch& fetch) { return configReloaded(epoch, fetch); });
}

QCoro::Task<void> SessionController::configReloaded(quint64 epoch, const Fetch& fetch) {
    // A reload answered after the session ended (unpairing) changes nothing.
    if (epoch != m_epoch) return nothingToWaitFor();
    if (fetch.config) {
        if (m_state.status == SessionStatus::configError) {
            m_logger.info(kTag, QStringLiteral("configuración cargada tras un error; se dejan de hacer intentos"));
        }
        cancelRetry();
        setReady(*fetch.config);
        if (!m_runner && m_starting == 0) return startJobRunner();
        return nothingToWaitFor();
    }
    if (fetch.apiError && fetch.apiError->isAgentUnauthenticated()) return forgetCredential();
    const QString message = fetch.apiError ? fetch.apiError->message() : invalidConfigMessage(*fetch.formatError);
    m_logger.warn(kTag, QStringLiteral("no se pudo recargar config: ") + message);
    // A working session keeps its last good configuration.
    if (m_state.status != SessionStatus::ready) {
        setError(SessionStatus::configError, message);
        scheduleRetry();
    }
    return nothingToWaitFor();
}

void SessionController::scheduleRetry() {
    if (m_disposed) return;
    // Timer and connections are made once and reused; connecting on each failure would make one
    // network change trigger several retries. The network connection depends on the backend having
    // loaded, because instance() is null until then.
    if (m_retryTimer == nullptr) {
        m_retryTimer = new QTimer(this);
        m_retryTimer->setSingleShot(true);
        connect(m_retryTimer, &QTimer::timeout, this, &SessionController::retryNow);
        // The moment the machine's network comes back is the best moment to
        // try; where the platform cannot tell, the timer alone does it.
        if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
            connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                    [this](QNetworkInformation::Reachability reachability) {
                        if (reachability == QNetworkInformation::Reachability::Online &&
                            m_state.status == SessionStatus::configError) {
                            retryNow();
                        }
                    });
        }
    }
    // With the default options the waits are 5, 10, 20, 40 and then 60 s, as 80 is cut to the
    // longest. A delay of zero means no failure since the last cancelRetry, which is what starts
    // the series again.
    m_retryDelay = m_retryDelay.count() == 0 ? m_options.firstRetry
                                              : std::min(m_retryDelay * 2, m_options.longestRetry);
    m_retryTimer->start(m_retryDelay);
    setRetryDue(QDateTime::currentDateTime().addMSecs(m_retryDelay.count()));
}

void SessionController::cancelRetry() {
    m_retryDelay = std::chrono::milliseconds(0);
    if (m_retryTimer != nullptr) m_retryTimer->stop();
    // Edits only when a time is set, because each edit emits stateChanged even if nothing differs.
    if (m_state.nextRetryAt) edit([](SessionState& next) { next.nextRetryAt.reset(); });
}

void SessionController::retryNow() {
    // Stops the pending timer when the network's return got here first, so the same wait does not
    // lead to two reloads. m_retryDelay is kept: if this attempt fails too, the next wait goes on
    // doubling.
    if (m_retryTimer != nullptr) m_retryTimer->stop();
    if (m_disposed || m_state.status != SessionStatus::configError) return;
    spawn(reloadConfig(), QStringLiteral("SessionController.retry"));
}

void SessionController::setRetryDue(const QDateTime& at) {
    edit([&at](SessionState& next) { next.nextRetryAt = at; });
}

QCoro::Task<void> SessionController::pair(QString agentName, QString pairingCode, QString origin) {
    return outcomeIgnored(pairWithOutcome(std::move(agentName), std::move(pairingCode), std::move(origin)));
}

QCoro::Task<PairOutcome> SessionController::pairWithOutcome(QString agentName, QString pairingCode,
                                                           QString origin) {
    ++m_epoch;  // whatever an earlier session still had running is over
    cancelRetry();
    const quint64 epoch = m_epoch;
    beginPairing();
    auto client = ApiClient::create(origin, std::nullopt, &m_logger, m_options.apiTimeouts);
    auto repository = std::make_shared<HardwareRepository>(client);
    auto pairing = askPairing(repository, m_credentials, agentName, pairingCode, origin);
    return finishWith(
        this, std::move(pairing),
        [this, epoch, client, repository, agentName, pairingCode, origin](PairingAnswer answer) {
            return pairingAnswered(epoch, std::move(answer), client, repository, agentName, pairingCode, origin);
        },
        PairOutcome::superseded);
}

QCoro::Task<PairOutcome> SessionController::pairingAnswered(quint64 epoch, PairingAnswer answer,
                                                            std::shared_ptr<ApiClient> client,
                                                            std::shared_ptr<HardwareRepository> repository,
                                                            const QString& agentName, const QString& pairingCode,
                                                            const QString& origin) {
    if (epoch != m_epoch) return answerNow(PairOutcome::superseded);
    if (answer.failure) {
        QString failure = *answer.failure;
        // The one-time code stays out of the log and the screens, even when
        // a server repeats it in its message.
        if (!pairingCode.isEmpty()) failure.replace(pairingCode, QStringLiteral("******"));
        // Nothing is kept: the controller's client, repository and store stay as they were.
        m_logger.warn(kTag, QStringLiteral("fallo al vincular con ") + origin + QStringLiteral(": ") + failure);
        setError(SessionStatus::pairError, failure);
        return answerNow(answer.outcome);
    }
    m_client = std::move(client);
    m_repository = std::move(repository);
    m_secureStoreUnavailable = false;
    setLoading(*answer.credential);
    m_logger.info(kTag, QStringLiteral("vinculación correcta con ") + origin + QStringLiteral(" como \"") + agentName +
                            QLatin1Char('"'));
    return answerAfter(loadConfigAndStart(), PairOutcome::paired);
}

QCoro::Task<void> SessionController::unpair() {
    m_logger.info(kTag, QStringLiteral("operador solicita desvincular el agente"));
    if (!m_repository) return refusedWithoutSession();
    // Final: late recoveries and reloads of this session change nothing, and
    // the job in hand ends (and is reported) before the token goes.
    ++m_epoch;
    cancelRetry();
    const std::shared_ptr<HardwareRepository> repository = m_repository;
    return finishFor(this, stopOwned(std::move(m_runner)), [this, repository]() -> QCoro::Task<void> {
        if (m_starting == 0) return revokeAndForget(repository);
        // A runner still settling what an earlier run left: its start ends
        // (and finds this session over) before the token goes. The wait
        // ends with this controller too, and then nothing follows.
        return finishFor(this,
                         waitUntil(this, &SessionController::runnerStartsEnded, [this] { return m_starting == 0; },
                                   QDeadlineTimer(QDeadlineTimer::Forever)),
                         [this, repository] { return revokeAndForget(repository); });
    });
}

QCoro::Task<void> SessionController::revokeAndForget(std::shared_ptr<HardwareRepository> repository) {
    m_client.reset();
    m_repository.reset();
    return finishFor(this, revokeOn(std::move(repository)), [this](const std::optional<QString>& revokeFailure) {
        if (revokeFailure) {
            m_logger.warn(kTag, QStringLiteral("no se pudo revocar la credencial en el servidor al desvincular: ") +
                                    *revokeFailure);
        }
        return finishFor(this, clearStored(m_credentials), [this](const std::optional<QString>& storeFailure) {
            if (storeFailure) {
                m_logger.warn(kTag,
                              QStringLiteral("no se pudo borrar la credencial del almacén seguro: ") + *storeFailure);
            }
            m_feed->clear();  // the activity file stays
            SessionState fresh;
            fresh.status = SessionStatus::unauthenticated;
            setState(std::move(fresh));
        });
    });
}

void SessionController::disposeRunner() {
    if (m_runner) {
        m_runner->dispose();
        m_runner.reset();
    }
}

QCoro::Task<void> SessionController::startJobRunner() {
    disposeRunner();
    if (!m_repository) return refusedWithoutSession();
    if (!m_options.runnerFactory || m_disposed) return nothingToWaitFor();
    const quint64 epoch = m_epoch;
    ++m_starting;
    QCoro::Task<PendingRunner> settling = settleRunner(m_options.runnerFactory, *this);
    return finishFor(
        this, std::move(settling), [this, epoch](PendingRunner runner) { runnerBuilt(epoch, std::move(runner)); },
        [this] { endRunnerStart(); });
}

void SessionController::endRunnerStart() {
    if (--m_starting == 0) Q_EMIT runnerStartsEnded();
}

void SessionController::runnerBuilt(quint64 epoch, PendingRunner runner) {
    endRunnerStart();
    // A runner whose recovery ended after this session did (unpairing) is
    // never started: dropped, it is disposed.
    if (epoch != m_epoch || m_disposed) return;
    if (m_runner) m_runner->dispose();  // a concurrent start finished first
    m_runner = runner.take();
    m_runner->start();
}

void SessionController::dispose() {
    // The flag makes start, scheduleRetry, retryNow and startJobRunner do nothing from now on, and
    // the new epoch voids what is still waiting. No state is published. Calling this again, as the
    // destructor does after an explicit call, is harmless because the runner is already gone.
    m_disposed = true;
    ++m_epoch;
    if (m_retryTimer != nullptr) m_retryTimer->stop();
    disposeRunner();
}

}  // namespace vireo
