#include "core/services/preview_renderer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <utility>

#include "core/utils/waits.h"

namespace vireo {

namespace {

// The renderer cuts a page at 12000 CSS pixels; its answer carries the page
// as a PNG in base64. Anything longer than this is not an answer.
constexpr qsizetype kMaxAnswerBytes = 64 * 1024 * 1024;

// What the renderer inherits of the agent's environment: what a program needs
// to run and draw, never the agent's own settings (the update password and
// the error-report destination are VIREO_… variables).
QProcessEnvironment rendererEnvironment() {
    static const QStringList kNames = {
        QStringLiteral("PATH"),         QStringLiteral("HOME"),          QStringLiteral("USER"),
        QStringLiteral("LOGNAME"),      QStringLiteral("LANG"),          QStringLiteral("LANGUAGE"),
        QStringLiteral("TZ"),           QStringLiteral("TMPDIR"),        QStringLiteral("DISPLAY"),
        QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("LD_LIBRARY_PATH"),
        QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("SYSTEMROOT"), QStringLiteral("WINDIR"),
        QStringLiteral("TEMP"),         QStringLiteral("TMP"),           QStringLiteral("USERPROFILE"),
        QStringLiteral("LOCALAPPDATA"), QStringLiteral("APPDATA"),       QStringLiteral("USERNAME"),
        QStringLiteral("COMPUTERNAME"), QStringLiteral("ASAN_OPTIONS"),  QStringLiteral("LSAN_OPTIONS"),
        QStringLiteral("UBSAN_OPTIONS"),
    };
    static const QStringList kPrefixes = {QStringLiteral("LC_"), QStringLiteral("XDG_"), QStringLiteral("QT_"),
                                          QStringLiteral("QTWEBENGINE_"), QStringLiteral("FONTCONFIG_")};
    const QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment kept;
    for (const QString& name : all.keys()) {
        const bool wanted = kNames.contains(name, Qt::CaseInsensitive) ||
                            std::any_of(kPrefixes.begin(), kPrefixes.end(),
                                        [&name](const QString& prefix) { return name.startsWith(prefix); });
        if (wanted) kept.insert(name, all.value(name));
    }
    return kept;
}

// For the log and the error hook; the operator reads the screen's words.
std::string describe(PreviewRenderer::Failure failure, const std::optional<int>& exitCode, const QString& detail) {
    using Failure = PreviewRenderer::Failure;
    QString text;
    switch (failure) {
        case Failure::failedToStart:
            text = QStringLiteral("no se pudo iniciar el renderizador de la vista previa (%1)").arg(detail);
            break;
        case Failure::endedAtStart:
            text = exitCode ? QStringLiteral("el renderizador de la vista previa se cerró al iniciarse (código %1)")
                                  .arg(*exitCode)
                            : QStringLiteral("el renderizador de la vista previa se cerró al iniciarse");
            break;
        case Failure::ended:
            text = QStringLiteral("el renderizador de la vista previa se cerró inesperadamente");
            break;
        case Failure::noAnswer:
            text = QStringLiteral("el renderizador de la vista previa no respondió a tiempo");
            break;
        case Failure::runtimeMissing:
            text = QStringLiteral("falta el runtime del renderizador de la vista previa");
            break;
        case Failure::engineUnavailable:
            text = QStringLiteral("el renderizador de la vista previa no puede dibujar en este equipo");
            break;
        case Failure::notDrawn:
            text = QStringLiteral("el renderizador no pudo dibujar la página");
            break;
    }
    return text.toStdString();
}

// Resumes once `ticket` is settled, or once `settled` is gone (whose owner
// settles every ticket before it ends). Touches nothing but the ticket then.
template <typename Ticket>
QCoro::Task<void> settledOf(Notifier* settled, std::shared_ptr<Ticket> ticket) {
    const auto isSettled = [ticket] { return ticket->settled; };
    const QDeadlineTimer forever(QDeadlineTimer::Forever);
    co_await waitUntil(settled, &Notifier::notified, isSettled, forever);
}

}  // namespace

// One call's stake in the renderer: what it asked for and what came of it.
struct PreviewRenderer::Ticket {
    QString html;
    int width = 0;
    qreal pixelRatio = 1.0;
    bool settled = false;
    std::optional<Page> page;
    std::optional<Error> failure;
};

PreviewRenderer::Error::Error(Failure why, std::optional<int> code, QString about)
    : std::runtime_error(describe(why, code, about)), failure(why), exitCode(code), detail(std::move(about)) {}

PreviewRenderer::PreviewRenderer(QString program, std::chrono::milliseconds timeout, QStringList arguments,
                                 std::chrono::milliseconds exitWait, QObject* parent)
    : QObject(parent),
      m_program(std::move(program)),
      m_arguments(std::move(arguments)),
      m_timeout(timeout),
      m_exitWait(exitWait) {
    m_answerDue.setSingleShot(true);
    // A renderer that takes this long is stuck: it is ended, and the next
    // call starts a new one.
    connect(&m_answerDue, &QTimer::timeout, this, [this] { stopRenderer(Error(Failure::noAnswer)); });
}

PreviewRenderer::~PreviewRenderer() {
    release();
}

bool PreviewRenderer::installed() const {
    const QFileInfo program(m_program);
    return program.isFile() && program.isExecutable();
}

qint64 PreviewRenderer::processId() const {
    return m_process != nullptr ? m_process->processId() : 0;
}

QCoro::Task<void> PreviewRenderer::start() {
    if (m_state == State::ready) co_return;
    // Listed before the start: a program that cannot be run may say so at once.
    const auto ticket = std::make_shared<Ticket>();
    m_startWaiters.append(ticket);
    if (m_state == State::stopped) startRenderer();
    co_await settledOf(&m_settled, ticket);
    if (ticket->failure) throw *ticket->failure;
}

QCoro::Task<std::optional<PreviewRenderer::Page>> PreviewRenderer::page(QString html, int width, qreal pixelRatio) {
    const auto ticket = std::make_shared<Ticket>();
    ticket->html = std::move(html);
    ticket->width = width;
    ticket->pixelRatio = pixelRatio;
    // Older calls still waiting are let go; a drawing already under way is
    // finished by the renderer and dropped.
    if (m_waiting) settle(std::exchange(m_waiting, nullptr), std::nullopt, std::nullopt);
    if (m_inFlight && m_inFlight->ticket) settle(std::exchange(m_inFlight->ticket, nullptr), std::nullopt, std::nullopt);
    m_waiting = ticket;
    if (m_state == State::stopped) {
        startRenderer();
    } else {
        sendNext();
    }
    co_await settledOf(&m_settled, ticket);
    if (ticket->failure) throw *ticket->failure;
    co_return std::move(ticket->page);
}

void PreviewRenderer::release() {
    stopRenderer(std::nullopt);
}

void PreviewRenderer::startRenderer() {
    m_state = State::starting;
    m_runtimeMissing = false;
    auto* process = new QProcess(this);
    m_process = process;
    process->setProgram(m_program);
    process->setArguments(m_arguments);
    process->setProcessEnvironment(rendererEnvironment());
    // The engine's own chatter is of no use to the agent.
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, &PreviewRenderer::readAnswers);
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && process == m_process) {
            rendererEnded(Error(Failure::failedToStart, std::nullopt, process->errorString()));
        }
    });
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        if (process != m_process) return;
        if (m_state == State::starting) {
            rendererEnded(Error(Failure::endedAtStart,
                                status == QProcess::CrashExit ? std::nullopt : std::optional<int>(exitCode)));
        } else {
            rendererEnded(Error(Failure::ended));
        }
    });
    m_answerDue.start(m_timeout);
    process->start(QIODevice::ReadWrite);
}

void PreviewRenderer::rendererEnded(const Error& failure) {
    if (m_process != nullptr) {
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    m_state = State::stopped;
    m_answerDue.stop();
    settleAll(failure);
}

void PreviewRenderer::readAnswers() {
    while (m_process != nullptr && m_process->canReadLine()) {
        const QByteArray line = m_process->readLine(kMaxAnswerBytes);
        handleAnswer(line);
    }
    // A line without end past any real answer: the renderer is not itself.
    if (m_process != nullptr && m_process->bytesAvailable() > kMaxAnswerBytes) {
        stopRenderer(Error(Failure::noAnswer));
    }
}

void PreviewRenderer::handleAnswer(const QByteArray& line) {
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject()) return;
    const QJsonObject answer = document.object();
    const QString type = answer.value(QStringLiteral("type")).toString();
    if (type == QStringLiteral("ready")) {
        if (m_state != State::starting) return;
        m_state = State::ready;
        m_answerDue.stop();
        for (const TicketPtr& waiter : std::exchange(m_startWaiters, {})) settle(waiter, std::nullopt, std::nullopt);
        sendNext();
        return;
    }
    if (type == QStringLiteral("unavailable")) {
        // Nothing to draw with on this computer: the renderer ends by itself.
        m_runtimeMissing = answer.value(QStringLiteral("reason")).toString() == QStringLiteral("runtime");
        stopRenderer(Error(m_runtimeMissing ? Failure::runtimeMissing : Failure::engineUnavailable));
        return;
    }
    if (type != QStringLiteral("page") || !m_inFlight ||
        answer.value(QStringLiteral("id")).toInteger() != m_inFlight->id) {
        return;
    }
    m_answerDue.stop();
    const TicketPtr ticket = std::exchange(m_inFlight, std::nullopt)->ticket;
    if (ticket) {
        if (answer.value(QStringLiteral("ok")).toBool()) {
            settle(ticket,
                   Page{.png = QByteArray::fromBase64(answer.value(QStringLiteral("png")).toString().toLatin1()),
                        .text = answer.value(QStringLiteral("text")).toString()},
                   std::nullopt);
        } else {
            settle(ticket, std::nullopt, Error(Failure::notDrawn));
        }
    }
    sendNext();
}

void PreviewRenderer::sendNext() {
    if (m_state != State::ready || m_process == nullptr || m_inFlight || !m_waiting) return;
    const TicketPtr ticket = std::exchange(m_waiting, nullptr);
    m_inFlight = InFlight{.id = m_nextRequestId++, .ticket = ticket};
    const QJsonObject request{{QStringLiteral("id"), m_inFlight->id},
                              {QStringLiteral("html"), ticket->html},
                              {QStringLiteral("width"), ticket->width},
                              {QStringLiteral("dpr"), ticket->pixelRatio}};
    m_process->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    m_answerDue.start(m_timeout);
}

void PreviewRenderer::stopRenderer(std::optional<Error> failure) {
    if (m_process != nullptr) {
        QProcess* process = std::exchange(m_process, nullptr);
        process->disconnect(this);
        // Ended without waiting for it: the interface and the job runner
        // share this thread. The process object outlives this one (the
        // application holds it until it ends, and its destructor at the very
        // end of the program ends a renderer still there). Closing its input
        // is the renderer's signal to end; one that does not is killed later.
        process->setParent(QCoreApplication::instance());
        if (process->state() == QProcess::NotRunning) {
            process->deleteLater();
        } else {
            connect(process, &QProcess::finished, process, &QObject::deleteLater);
            process->closeWriteChannel();
            QTimer::singleShot(m_exitWait, process, [process] { process->kill(); });
        }
    }
    m_state = State::stopped;
    m_answerDue.stop();
    settleAll(failure);
}

void PreviewRenderer::settle(const TicketPtr& ticket, std::optional<Page> page, std::optional<Error> failure) {
    if (ticket->settled) return;
    ticket->settled = true;
    ticket->page = std::move(page);
    ticket->failure = std::move(failure);
    // The waiting call resumes on a later turn, never inside this handler.
    m_settled.notify();
}

void PreviewRenderer::settleAll(const std::optional<Error>& failure) {
    for (const TicketPtr& waiter : std::exchange(m_startWaiters, {})) settle(waiter, std::nullopt, failure);
    if (m_waiting) settle(std::exchange(m_waiting, nullptr), std::nullopt, failure);
    if (m_inFlight && m_inFlight->ticket) settle(m_inFlight->ticket, std::nullopt, failure);
    m_inFlight.reset();
}

}  // namespace vireo
