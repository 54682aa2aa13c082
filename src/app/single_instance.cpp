#include "app/single_instance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QRandomGenerator>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cctype>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "core/platform/local_peer.h"
#include "core/services/app_logger.h"
#include "core/utils/errors.h"
#include "core/utils/file_io.h"
#include "core/utils/finish_for.h"
#include "core/utils/paths.h"
#include "core/utils/unhandled.h"

namespace vireo {
namespace {

using namespace std::chrono_literals;

const QString kTag = QStringLiteral("VireoAgent");
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
// Set on a connection while its request is being carried out.
const char* const kRequestInFlight = "vireoRequestInFlight";
// A connection lives this long at most: a sender writes its few lines at once.
constexpr std::chrono::milliseconds kConnectionLifetime = 10s;
// Pause between two attempts to reach an agent whose socket is not open yet.
constexpr std::chrono::milliseconds kRetryPause = 50ms;

// The channel's name is private to the user. On Unix it is a path in the
// agent's own directory (the socket itself is made accessible to the user
// only). On Windows pipe names are machine-wide and anyone may create one:
// the name carries a random part kept in the agent's directory, which no
// other account can read, so nobody can take the name before the agent.
#ifndef Q_OS_WIN
// sockaddr_un holds 104 bytes on some systems, 108 on Linux, terminator included.
constexpr qsizetype kMaxSocketPathBytes = 103;

QString directoryKey(const QString& directory) {
    const QString path = QDir::cleanPath(QDir(directory).absolutePath());
    return QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

QString socketPathFor(const QString& directory) {
    const QString inside = QDir(directory).filePath(QStringLiteral("agent.sock"));
    if (QFile::encodeName(inside).size() <= kMaxSocketPathBytes) return inside;
    // A directory too deep for a socket path: the user's runtime directory.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/vireo-agent-") +
           directoryKey(directory) + QStringLiteral(".sock");
}
#else
// 128 random bits, as 32 hexadecimal digits.
constexpr qsizetype kChannelKeyDigits = 32;

bool isChannelKey(const QByteArray& text) {
    return text.size() == kChannelKeyDigits &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(uchar(c)) != 0; });
}

QString pipeNameFor(const QByteArray& key) { return QStringLiteral("vireo-agent-") + QString::fromLatin1(key); }

// The key the agent of `path` made, or nothing.
std::optional<QByteArray> readChannelKey(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray key = file.read(kChannelKeyDigits + 1).trimmed();
    if (!isChannelKey(key)) return std::nullopt;
    return key;
}
#endif

int remainingMs(const QDeadlineTimer& deadline) { return int(std::max<qint64>(0, deadline.remainingTime())); }

// The handler's answer; the handler is kept (a copy) while it runs.
QCoro::Task<QByteArray> handled(SingleInstance::RequestHandler handler, QByteArray request) {
    QCoro::Task<QByteArray> answering = handler(std::move(request));
    co_return co_await std::move(answering);
}

}  // namespace

SingleInstance::SingleInstance(QString directory, QObject* parent)
    : QObject(parent),
      m_directory(directory.isEmpty() ? appSupportDirectory() : std::move(directory)),
      m_lockPath(QDir(m_directory).filePath(QStringLiteral("agent.lock"))),
#ifndef Q_OS_WIN
      m_serverName(socketPathFor(m_directory)),
#endif
      m_lock(m_lockPath),
      m_readClient(localClientOf),
      m_self(thisProcessPeer()),
      m_refusalQuiet(0) {
    // The agent holds the lock for days, so its age says nothing: only a
    // holder whose process is gone makes it stale, and that is decided at
    // once from the process id, so a restart after a kill does not wait.
    m_lock.setStaleLockTime(0ms);
}

SingleInstance::~SingleInstance() {
    // The socket goes before the lock: once the lock is free, a new agent may
    // already have put its own socket under the same name.
    if (m_server != nullptr) m_server->close();
    m_lock.unlock();
}

SingleInstance::Claim SingleInstance::claim() {
    if (m_lock.isLocked()) return Claim::acquired;
    m_error.clear();
    QDir().mkpath(m_directory);
    if (m_lock.tryLock(0ms)) return acquired();
    if (m_lock.error() != QLockFile::LockFailedError) {
        m_error = QStringLiteral("no se pudo crear %1").arg(m_lockPath);
        return Claim::unavailable;
    }
    // Cases the process id cannot decide: a file left empty or half written
    // by a process killed while creating it (or by a power cut), one written
    // on another machine (a renamed computer, a copied profile), or one naming
    // this very process (an earlier run whose id came round again). Removing
    // it is refused while a live process holds the file (a lock on the open
    // file itself), so only a dead holder's file goes.
    qint64 pid = 0;
    QString host;
    QString application;
    const bool readable = m_lock.getLockInfo(&pid, &host, &application);
    const bool undecidable = !readable || (!host.isEmpty() && host != QSysInfo::machineHostName()) ||
                             pid == QCoreApplication::applicationPid();
    if (undecidable && m_lock.removeStaleLockFile() && m_lock.tryLock(0ms)) return acquired();
    return Claim::heldElsewhere;
}

SingleInstance::Claim SingleInstance::acquired() {
    // Like every file of the agent, the user's alone (it names the process).
    restrictToOwner(m_lockPath);
    return Claim::acquired;
}

bool SingleInstance::holdsLock() const { return m_lock.isLocked(); }

bool SingleInstance::start() {
    if (m_server != nullptr) return m_server->isListening();
    if (!m_lock.isLocked()) {
        m_error = QStringLiteral("sin el bloqueo no se abre el canal");
        return false;
    }
    const QString name = ensureServerName();
    if (name.isEmpty()) return false;
    // A pipe of that name that exists while this agent holds the lock is
    // another process's: listening beside it would let it answer this
    // user's starts and commands in the agent's place.
    if (localChannelNameTaken(name)) {
        m_error = QStringLiteral("otro proceso ya tiene abierto el canal local %1; no se escucha en él para que "
                                 "nadie pueda hacerse pasar por el agente (las órdenes de la línea de órdenes no "
                                 "llegarán hasta reiniciar el equipo o cerrar ese proceso)")
                      .arg(name);
        return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    // A socket left by a killed agent would keep the name taken; holding the
    // lock means no live agent uses it.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        m_error = m_server->errorString();
        return false;
    }
    return true;
}

QString SingleInstance::channelKeyPath() const { return QDir(m_directory).filePath(QStringLiteral("agent.channel")); }

QString SingleInstance::serverName() const {
#ifdef Q_OS_WIN
    if (!m_serverName.isEmpty()) return m_serverName;
    const std::optional<QByteArray> key = readChannelKey(channelKeyPath());
    return key ? pipeNameFor(*key) : QString();
#else
    return m_serverName;
#endif
}

QString SingleInstance::ensureServerName() {
#ifdef Q_OS_WIN
    // Kept across starts: a command-line tool started a moment before the
    // agent finds the same name. Made by the lock's holder alone.
    const QString path = channelKeyPath();
    std::optional<QByteArray> key = readChannelKey(path);
    if (!key) {
        key = QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0') +
              QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
        try {
            writeFileAtomically(path, *key);
        } catch (const IoError& error) {
            m_error = QStringLiteral("no se pudo guardar el nombre del canal local: ") + error.message();
            return {};
        }
    }
    // Another account must not learn the name, whatever the folder allows.
    if (!keepFilePrivate(path)) {
        m_error = QStringLiteral("no se pudo hacer privado %1").arg(path);
        return {};
    }
    m_serverName = pipeNameFor(*key);
#endif
    return m_serverName;
}

bool SingleInstance::admit(QLocalSocket* socket) {
    const LocalPeerVerdict verdict = judgeLocalClient(m_self, m_readClient(std::intptr_t(socket->socketDescriptor())));
    if (verdict == LocalPeerVerdict::admitted) return true;
    ++m_refusedUnsaid;
    if (m_refusalQuiet.hasExpired()) {
        QString reason = QStringLiteral("se cierra sin leerla una conexión al canal local: ") + describe(verdict);
        if (m_refusedUnsaid > 1) reason += QStringLiteral(" (%1 rechazadas desde el último aviso)").arg(m_refusedUnsaid);
        m_refusedUnsaid = 0;
        m_refusalQuiet.setRemainingTime(60s);
        Q_EMIT clientRefused(reason);
    }
    return false;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Who it is, before a byte is read: another account's process, a
        // sandboxed one or one on another computer gets nothing done here.
        if (!admit(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A few senders at a time: more are turned away at once.
        if (m_server->findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly).size() > kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readCommands(socket); });
        // An idle connection is closed after a while; the time a request
        // is being carried out does not count.
        auto* idle = new QTimer(socket);
        idle->setObjectName(QStringLiteral("idle"));
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        idle->start(kConnectionLifetime);
        readCommands(socket);
    }
}

void SingleInstance::readCommands(QLocalSocket* socket) {
    auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    // Answers go out in the order of the lines: a request being carried out
    // holds up the lines after it.
    if (socket->property(kRequestInFlight).toBool()) {
        // The lines behind a request wait for it, within the same bound.
        if (socket->bytesAvailable() > kMaxLineBytes) drop();
        return;
    }
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine();
        // What is not a line within the limit is not a command: the sender goes.
        if (line.size() > kMaxLineBytes) return drop();
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty()) continue;
        if (trimmed.startsWith('{')) {
            socket->setProperty(kRequestInFlight, true);
            if (auto* idle = socket->findChild<QTimer*>(QStringLiteral("idle"))) idle->stop();
            spawn(answerRequest(socket, trimmed), QStringLiteral("SingleInstance.answerRequest"));
            return;
        }
        // Answered before it is acted on: a command that ends the agent
        // ("quit") would otherwise end it with the answer still unsent.
        socket->write(kAnswer);
        socket->flush();
        Q_EMIT messageReceived(QString::fromUtf8(trimmed));
    }
    if (socket->bytesAvailable() > kMaxLineBytes) drop();
}

QCoro::Task<void> SingleInstance::answerRequest(QPointer<QLocalSocket> socket, QByteArray request) {
    QCoro::Task<QByteArray> answering = m_requestHandler
                                            ? handled(m_requestHandler, std::move(request))
                                            : answerNow(QByteArrayLiteral(R"({"error":"no se atienden órdenes"})"));
    return finishFor(this, std::move(answering), [this, socket](const QByteArray& answer) {
        // Not a check of this instance: the peer may have gone while its
        // answer was made, and its socket with it.
        if (!socket) return;
        socket->write(answer + '\n');
        socket->setProperty(kRequestInFlight, false);
        if (auto* idle = socket->findChild<QTimer*>(QStringLiteral("idle"))) idle->start(kConnectionLifetime);
        readCommands(socket);
    });
}

std::optional<QByteArray> SingleInstance::exchange(const QByteArray& line, std::chrono::milliseconds connectTimeout,
                                                   std::chrono::milliseconds answerTimeout) const {
    QDeadlineTimer deadline(connectTimeout);
    QLocalSocket socket;
    // The agent holding the lock opens its socket a moment after taking it
    // (and on Windows may only then make its name).
    while (true) {
        const QString name = serverName();
        if (!name.isEmpty()) socket.connectToServer(name);
        if (!name.isEmpty() && socket.waitForConnected(remainingMs(deadline))) break;
        socket.abort();
        if (deadline.hasExpired()) return std::nullopt;
        QThread::msleep(ulong(std::min<qint64>(kRetryPause.count(), remainingMs(deadline))));
    }
    // The channel's other end must be this user's own agent: a name another
    // user took first gets nothing written to it.
    if (!peerIsThisUser(std::intptr_t(socket.socketDescriptor()))) return std::nullopt;
    // Zero: the answer is due by the same deadline as the connection.
    if (answerTimeout.count() > 0) deadline = QDeadlineTimer(answerTimeout);
    socket.write(line + '\n');
    if (socket.bytesToWrite() > 0 && !socket.waitForBytesWritten(remainingMs(deadline))) return std::nullopt;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(remainingMs(deadline))) return std::nullopt;
    }
    return socket.readLine().chopped(1);
}

bool SingleInstance::sendCommand(const QString& command, std::chrono::milliseconds timeout) const {
    const std::optional<QByteArray> answer = exchange(command.toUtf8(), timeout, std::chrono::milliseconds(0));
    return answer && *answer + '\n' == kAnswer;
}

bool SingleInstance::endRunningAgent(std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    Claim claimed = claim();
    if (claimed != Claim::heldElsewhere) return claimed == Claim::acquired;
    // Unanswered, it may still be ending: the lock tells.
    sendCommand(QString(kQuitCommand), std::min(timeout, kAnswerTimeout));
    // It closes its window and dialogs first; the lock goes with the process.
    while ((claimed = claim()) == Claim::heldElsewhere && !deadline.hasExpired()) {
        QThread::msleep(ulong(std::min<qint64>(100, std::max<qint64>(1, deadline.remainingTime()))));
    }
    return claimed == Claim::acquired;
}

std::optional<QByteArray> SingleInstance::request(const QByteArray& line, std::chrono::milliseconds connectTimeout,
                                                  std::chrono::milliseconds answerTimeout) const {
    return exchange(line, connectTimeout, answerTimeout);
}

bool SingleInstance::handOver(AppLogger& logger, std::chrono::milliseconds timeout) const {
#ifdef Q_OS_WIN
    // Windows lets a process bring its window to the front only when the
    // process in front (this one, just started by the user) allows it.
    qint64 pid = 0;
    QString host;
    QString application;
    if (m_lock.getLockInfo(&pid, &host, &application) && pid > 0) AllowSetForegroundWindow(DWORD(pid));
#endif
    const bool answered = sendCommand(QString(kShowCommand), timeout);
    logger.info(kTag, answered ? QStringLiteral("ya hay un agente en marcha para este usuario; se le pide que "
                                                "muestre su ventana")
                               : QStringLiteral("el bloqueo de agente único lo tiene un proceso que no responde "
                                                "(un agente colgado o una orden en curso)"));
    return answered;
}

}  // namespace vireo
