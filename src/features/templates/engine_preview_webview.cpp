#include "features/templates/engine_preview_webview.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtMath>

#include "core/utils/waits.h"
#include "features/templates/preview_page_view.h"

#include <algorithm>
#include <utility>

namespace vireo {

namespace {

// A resize is drawn once the width has stopped changing for this long.
constexpr int resizeSettleMs = 150;
// How long the renderer gets to end by itself after its input is closed.
constexpr int rendererExitWaitMs = 3000;
// The renderer cuts a page at 12000 CSS pixels; its answer carries the page
// as a PNG in base64. Anything longer than this is not an answer.
constexpr qsizetype kMaxAnswerBytes = 64 * 1024 * 1024;
// The renderer's own bounds on a page: wider than asked when it overflows,
// up to these.
constexpr int kMaxPageCssWidth = 4000;
constexpr int kMaxPageCssHeight = 12000;
constexpr int kMaxPageDevicePixels = 16000;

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

}  // namespace

QString EnginePreviewWebview::defaultRendererProgram() {
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("vireo-preview.exe");
#else
    const QString name = QStringLiteral("vireo-preview");
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

EnginePreviewWebview::EnginePreviewWebview(QString rendererProgram, std::chrono::milliseconds timeout,
                                           QStringList arguments, QObject* parent)
    : PreviewWebview(parent),
      m_program(std::move(rendererProgram)),
      m_arguments(std::move(arguments)),
      m_timeout(timeout) {
    m_resizeSettle.setSingleShot(true);
    m_resizeSettle.setInterval(resizeSettleMs);
    connect(&m_resizeSettle, &QTimer::timeout, this, &EnginePreviewWebview::sendNext);
}

EnginePreviewWebview::~EnginePreviewWebview() {
    dispose();
    delete m_view.data();
}

bool EnginePreviewWebview::hasController() const {
    const QFileInfo program(m_program);
    return program.isFile() && program.isExecutable();
}

qint64 EnginePreviewWebview::rendererProcessId() const {
    return m_process != nullptr ? m_process->processId() : 0;
}

QWidget* EnginePreviewWebview::view() {
    if (m_view.isNull()) {
        m_view = new PreviewPageView();
        connect(m_view, &PreviewPageView::pageWidthChanged, this, [this] { m_resizeSettle.start(); });
    }
    return m_view;
}

QString EnginePreviewWebview::closedText() const {
    return tr("La vista previa ya está cerrada.");
}

QCoro::Task<void> EnginePreviewWebview::initialize() {
    if (m_state == EngineState::disposed) {
        throw PreviewEngineError(closedText().toStdString());
    }
    if (!hasController()) {
        co_return;
    }
    co_await ensureStarted();
}

QCoro::Task<void> EnginePreviewWebview::ensureStarted() {
    const QPointer<EnginePreviewWebview> self(this);
    if (m_state == EngineState::stopped) {
        startRenderer();
    }
    const int endsBefore = m_ends;
    const QDeadlineTimer deadline(m_timeout);
    while (true) {
        if (m_state == EngineState::ready || m_state == EngineState::disposed) {
            co_return;
        }
        if (m_ends != endsBefore) {
            throw PreviewEngineError(m_endedText.toStdString());
        }
        if (deadline.hasExpired()) {
            abandonRenderer();
            throw PreviewEngineError(m_endedText.toStdString());
        }
        co_await nextSignal(&m_changed, &Notifier::notified, deadline);
        if (self.isNull()) {
            co_return;
        }
    }
}

QCoro::Task<void> EnginePreviewWebview::loadHtml(QString html) {
    const QPointer<EnginePreviewWebview> self(this);
    if (m_state == EngineState::disposed) {
        throw PreviewEngineError(closedText().toStdString());
    }
    if (!hasController()) {
        throw PreviewEngineError(tr("Este equipo no tiene el motor de la vista previa.").toStdString());
    }
    m_html = std::move(html);
    const quint64 generation = ++m_generation;
    // Older calls still waiting see that they were superseded.
    notifyWaiters();
    co_await ensureStarted();
    if (self.isNull() || m_state == EngineState::disposed || m_generation != generation) {
        co_return;
    }
    sendNext();

    const int endsBefore = m_ends;
    const QDeadlineTimer deadline(m_timeout);
    while (true) {
        if (m_state == EngineState::disposed || m_generation != generation ||
            m_shownGeneration >= generation) {
            co_return;
        }
        if (m_failedGeneration == generation) {
            throw PreviewEngineError(tr("No se pudo dibujar la vista previa.").toStdString());
        }
        if (m_ends != endsBefore) {
            throw PreviewEngineError(m_endedText.toStdString());
        }
        if (deadline.hasExpired()) {
            abandonRenderer();
            throw PreviewEngineError(m_endedText.toStdString());
        }
        co_await nextSignal(&m_changed, &Notifier::notified, deadline);
        if (self.isNull()) {
            co_return;
        }
    }
}

void EnginePreviewWebview::startRenderer() {
    m_state = EngineState::starting;
    m_runtimeMissing = false;
    auto* process = new QProcess(this);
    m_process = process;
    process->setProgram(m_program);
    process->setArguments(m_arguments);
    process->setProcessEnvironment(rendererEnvironment());
    // The engine's own chatter is of no use to the agent.
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, &EnginePreviewWebview::readAnswers);
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && process == m_process) {
            rendererEnded(tr("No se pudo iniciar el motor de la vista previa (%1).").arg(process->errorString()));
        }
    });
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        if (process != m_process) {
            return;
        }
        if (m_state == EngineState::starting) {
            const QString why = status == QProcess::CrashExit
                                    ? tr("El motor de la vista previa se cerró al iniciarse.")
                                    : tr("El motor de la vista previa se cerró al iniciarse (código %1).")
                                          .arg(exitCode);
            rendererEnded(why);
        } else {
            rendererEnded(tr("El motor de la vista previa se cerró inesperadamente."));
        }
    });
    process->start(QIODevice::ReadWrite);
}

void EnginePreviewWebview::rendererEnded(const QString& why) {
    if (m_process != nullptr) {
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    if (m_state != EngineState::disposed) {
        m_state = EngineState::stopped;
    }
    m_inFlight.reset();
    m_endedText = why;
    ++m_ends;
    notifyWaiters();
}

void EnginePreviewWebview::readAnswers() {
    while (m_process != nullptr && m_process->canReadLine()) {
        const QByteArray line = m_process->readLine(kMaxAnswerBytes);
        handleAnswer(line);
    }
    // A line without end past any real answer: the renderer is not itself.
    if (m_process != nullptr && m_process->bytesAvailable() > kMaxAnswerBytes) abandonRenderer();
}

void EnginePreviewWebview::handleAnswer(const QByteArray& line) {
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject()) {
        return;
    }
    const QJsonObject answer = document.object();
    const QString type = answer.value(QStringLiteral("type")).toString();
    if (type == QStringLiteral("ready")) {
        if (m_state == EngineState::starting) {
            m_state = EngineState::ready;
            sendNext();
            notifyWaiters();
        }
        return;
    }
    if (type == QStringLiteral("unavailable")) {
        // Nothing to draw with on this computer: the renderer ends by itself.
        m_runtimeMissing = answer.value(QStringLiteral("reason")).toString() == QStringLiteral("runtime");
        stopRenderer();
        m_endedText = m_runtimeMissing ? tr("Este equipo no tiene el runtime de la vista previa.")
                                       : tr("El motor de la vista previa no está disponible en este equipo.");
        ++m_ends;
        notifyWaiters();
        return;
    }
    if (type != QStringLiteral("page") || !m_inFlight ||
        answer.value(QStringLiteral("id")).toInteger() != m_inFlight->id) {
        return;
    }
    const InFlight done = *m_inFlight;
    m_inFlight.reset();
    bool shown = false;
    if (done.generation == m_generation) {
        // Only a page as the renderer draws one: at least the width asked
        // for, within its bounds on width and height; checked before the
        // image is decoded.
        QByteArray png = QByteArray::fromBase64(answer.value(QStringLiteral("png")).toString().toLatin1());
        QBuffer buffer(&png);
        QImageReader reader(&buffer, "PNG");
        const QSize size = reader.size();
        const qreal ratio = done.pixelRatio;
        const bool asAsked =
            size.isValid() && size.width() >= qRound(done.width * ratio) - 1 &&
            size.width() <= std::min(qCeil(std::max(kMaxPageCssWidth, done.width) * ratio) + 1, kMaxPageDevicePixels) &&
            size.height() <= std::min(qCeil(kMaxPageCssHeight * ratio) + 1, kMaxPageDevicePixels);
        QImage image;
        const bool drawn = answer.value(QStringLiteral("ok")).toBool() && asAsked && reader.read(&image);
        if (drawn) {
            image.setDevicePixelRatio(done.pixelRatio);
            m_shownImage = image;
            m_shownText = answer.value(QStringLiteral("text")).toString();
            m_shownGeneration = done.generation;
            m_shownWidth = done.width;
            m_shownPixelRatio = done.pixelRatio;
            if (!m_view.isNull()) {
                m_view->setImage(m_shownImage);
            }
            shown = true;
        } else {
            m_failedGeneration = done.generation;
            m_failedWidth = done.width;
        }
    }
    // The width may have changed while this page was drawn.
    sendNext();
    notifyWaiters(shown);
}

void EnginePreviewWebview::sendNext() {
    if (m_state != EngineState::ready || m_process == nullptr || m_inFlight || m_generation == 0) {
        return;
    }
    auto* pageView = static_cast<PreviewPageView*>(view());
    const int width = pageView->pageWidth();
    const qreal ratio = pageView->pagePixelRatio();
    const bool alreadyShown =
        m_shownGeneration == m_generation && m_shownWidth == width && qFuzzyCompare(m_shownPixelRatio, ratio);
    const bool alreadyFailed = m_failedGeneration == m_generation && m_failedWidth == width;
    if (alreadyShown || alreadyFailed) {
        return;
    }
    m_inFlight = InFlight{.id = m_nextRequestId++, .generation = m_generation, .width = width, .pixelRatio = ratio};
    const QJsonObject request{{QStringLiteral("id"), m_inFlight->id},
                              {QStringLiteral("html"), m_html},
                              {QStringLiteral("width"), width},
                              {QStringLiteral("dpr"), ratio}};
    m_process->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
}

void EnginePreviewWebview::abandonRenderer() {
    // A renderer that takes this long is stuck: it is ended, and the next
    // page starts a new one.
    stopRenderer();
    m_endedText = tr("El motor de la vista previa no respondió a tiempo.");
    ++m_ends;
    notifyWaiters();
}

void EnginePreviewWebview::stopRenderer() {
    if (m_process == nullptr) {
        return;
    }
    QProcess* process = std::exchange(m_process, nullptr);
    process->disconnect(this);
    // Ended without waiting for it: the interface and the job runner share
    // this thread. The process object outlives this one (the application
    // holds it until it ends, and its destructor at the very end of the
    // program ends a renderer still there). Closing its input is the
    // renderer's signal to end; one that does not is ended by force later.
    process->setParent(QCoreApplication::instance());
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
    } else {
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->closeWriteChannel();
        QTimer::singleShot(rendererExitWaitMs, process, [process] { process->kill(); });
    }
    m_inFlight.reset();
    if (m_state != EngineState::disposed) {
        m_state = EngineState::stopped;
    }
}

void EnginePreviewWebview::dispose() {
    if (m_state == EngineState::disposed) {
        return;
    }
    m_state = EngineState::disposed;
    m_resizeSettle.stop();
    stopRenderer();
    // The waiting calls look again on the next turn and end (when this is
    // the destructor, they find the object gone).
    m_changed.notify();
}

void EnginePreviewWebview::notifyWaiters(bool pageWasShown) {
    // Waiting calls resume from the event loop, never inside a handler of the
    // renderer's signals: a resumed caller may well delete this object.
    QMetaObject::invokeMethod(
        this,
        [this, pageWasShown] {
            const QPointer<EnginePreviewWebview> self(this);
            if (pageWasShown) {
                Q_EMIT pageShown();
            }
            if (!self.isNull()) {
                m_changed.notify();
            }
        },
        Qt::QueuedConnection);
}

}  // namespace vireo
