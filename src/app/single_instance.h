#pragma once

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QLatin1String>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include "core/platform/local_peer.h"

class QLocalServer;
class QLocalSocket;

namespace vireo {

class AppLogger;

// One agent per user: a lock file in the agent's directory, held for the
// whole run, and a local socket only the user can open, through which a later
// start (or a command-line tool) hands a command to the agent holding the lock.
//
// The protocol is one UTF-8 line per command; a sender may write several
// lines over one connection and gets one answer line for each, in order:
// - a plain word ("show\n") is handed to `messageReceived` and answered "ok\n";
// - a line that starts with "{" is a request (one JSON object, a command of
//   the command line with its arguments) handed to the request handler,
//   whose answer (one JSON object) is written when it is ready. Lines that
//   follow wait for it.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        acquired,       // this process is the agent
        heldElsewhere,  // a live process holds the lock
        unavailable,    // the lock file cannot be made (unwritable directory…)
    };

    // Asks the agent holding the lock to show and raise its window.
    static constexpr QLatin1String kShowCommand{"show"};
    // Ends the agent without asking (an installer replacing it): a ticket
    // being printed is left to the pending record, as after a power cut.
    static constexpr QLatin1String kQuitCommand{"quit"};
    // How long a second start waits for the agent holding the lock to answer:
    // long enough for an agent that is still starting to open its socket.
    static constexpr std::chrono::milliseconds kAnswerTimeout{2000};
    // Longer lines are not a command: the connection that sends one is
    // dropped. A request carries at most a URL, a pairing code and a name
    // (see CommandLine's limits), well within it.
    static constexpr qsizetype kMaxLineBytes = 4096;
    // Connections served at once; a start or a command needs one.
    static constexpr qsizetype kMaxConnections = 8;
    // How long the agent may take over a request before the sender gives up:
    // a pairing waits for the server (its connect and answer time-outs) and
    // then for the first configuration.
    static constexpr std::chrono::milliseconds kRequestTimeout{150000};

    // Answers a request line with one line (no line break); the answer is
    // written when the task ends.
    using RequestHandler = std::function<QCoro::Task<QByteArray>(QByteArray request)>;

    // `directory` holds the lock (and, on Unix, the socket); empty: the
    // per-user application-support directory.
    explicit SingleInstance(QString directory = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock without waiting. A lock whose process is gone (killed,
    // crashed) is taken over at once.
    Claim claim();
    bool holdsLock() const;

    // After `acquired`: answers later starts on the local socket. Connect to
    // `messageReceived` first. False (with a reason in `errorString`) when the
    // socket cannot be opened; the lock stays held either way.
    bool start();
    QString errorString() const { return m_error; }

    // Sends one command line to the agent holding the lock and waits for its
    // answer. Blocks for at most `timeout` (an agent still starting is retried
    // until then): only a process that is about to end sends. False when
    // nobody answered in time.
    bool sendCommand(const QString& command, std::chrono::milliseconds timeout = kAnswerTimeout) const;

    // Asks the agent holding the lock to end (kQuitCommand) and waits until
    // it has let the lock go; this process then holds it. True also when no
    // agent was running; false when the agent did not answer or did not end
    // within `timeout`. Blocks: only a process that is about to end calls it.
    bool endRunningAgent(std::chrono::milliseconds timeout);

    // Reads who is at the other end of a connection the server accepted;
    // tests put another reader in.
    using ClientReader = std::function<std::optional<LocalPeer>(std::intptr_t descriptor)>;
    void setClientReader(ClientReader reader) { m_readClient = std::move(reader); }

    // Until set, requests are answered with an object saying so ({"error": …}).
    void setRequestHandler(RequestHandler handler) { m_requestHandler = std::move(handler); }
    // Sends one request line (no line break) and returns the answer line
    // without its line break: none when nobody took the connection within
    // `connectTimeout` or answered within `answerTimeout` after that. Blocks.
    std::optional<QByteArray> request(const QByteArray& line,
                                      std::chrono::milliseconds connectTimeout = kAnswerTimeout,
                                      std::chrono::milliseconds answerTimeout = kRequestTimeout) const;

    // What a second start does after `heldElsewhere`: asks the running agent
    // to show its window and logs the outcome. True when the agent answered.
    bool handOver(AppLogger& logger, std::chrono::milliseconds timeout = kAnswerTimeout) const;

    const QString& lockFilePath() const { return m_lockPath; }
    // The channel's name: on Unix the socket's path; on Windows the pipe's
    // name, which carries a random part kept in the agent's directory (empty
    // while no agent has made one).
    QString serverName() const;
    // Where that random part is kept (Windows only).
    QString channelKeyPath() const;

Q_SIGNALS:
    void messageReceived(const QString& command);
    // A connection was dropped unread because of who made it (`reason`).
    // Said once, then at most once a minute with the number turned away in
    // between, so that a flood of them does not flood the log.
    void clientRefused(const QString& reason);

private:
    Claim acquired();
    void onNewConnection();
    bool admit(QLocalSocket* socket);
    QString ensureServerName();
    void readCommands(QLocalSocket* socket);
    QCoro::Task<void> answerRequest(QPointer<QLocalSocket> socket, QByteArray request);
    std::optional<QByteArray> exchange(const QByteArray& line, std::chrono::milliseconds connectTimeout,
                                       std::chrono::milliseconds answerTimeout) const;

    QString m_directory;
    QString m_lockPath;
    QString m_serverName;  // Unix: fixed; Windows: set by start()
    QLockFile m_lock;
    QLocalServer* m_server = nullptr;  // child, made by start()
    QString m_error;
    RequestHandler m_requestHandler;
    ClientReader m_readClient;
    LocalPeer m_self;
    QDeadlineTimer m_refusalQuiet;  // until it expires, refusals are only counted
    int m_refusedUnsaid = 0;
};

}  // namespace vireo
