#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QDeadlineTimer>

#include <chrono>
#include <coroutine>
#include <optional>
#include <vector>

#include "core/utils/notifier.h"
#include "features/templates/preview_webview.h"

class QProcess;

namespace vireo {

class PreviewPageView;

// The preview drawn by the renderer program (vireo-preview), a process of
// its own that hosts the web engine: the agent keeps none of the engine's
// memory once the renderer has ended. The renderer draws one page at a time
// and hands back its image, shown in view(), and its plain text.
//
// A newer loadHtml supersedes an older one still waiting: the older call
// resumes without error (from the event loop, right away) and its page is
// never shown. Calls waiting when dispose() is called also resume without
// error; calls made after it throw. A renderer that ended or stopped
// answering is started again by the next loadHtml. A renderer that answers
// that the computer has no engine to draw with (the Windows runtime missing)
// ends; the calls waiting throw, and runtimeMissing() says why.
class EnginePreviewWebview final : public PreviewWebview {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultTimeout{15000};

    // The renderer installed next to the running program.
    static QString defaultRendererProgram();

    // `timeout` bounds the renderer's start and each page's drawing;
    // `arguments` are the renderer's command line.
    explicit EnginePreviewWebview(QString rendererProgram = defaultRendererProgram(),
                                  std::chrono::milliseconds timeout = defaultTimeout,
                                  QStringList arguments = {}, QObject* parent = nullptr);
    ~EnginePreviewWebview() override;

    bool hasController() const override;
    QCoro::Task<void> initialize() override;
    QCoro::Task<void> loadHtml(QString html) override;
    QWidget* view() override;
    void dispose() override;

    // What the view shows now: the page's plain text and its image (whose
    // device pixel ratio gives its logical size); empty before the first page.
    QString shownText() const { return m_shownText; }
    QImage shownImage() const { return m_shownImage; }
    // The renderer's process id while it runs, else 0.
    qint64 rendererProcessId() const;
    // Whether the last renderer said this computer has no runtime to draw
    // with (until a renderer starts again).
    bool runtimeMissing() const { return m_runtimeMissing; }

Q_SIGNALS:
    // A page was drawn and is now shown.
    void pageShown();

private:
    enum class EngineState { stopped, starting, ready, disposed };


    struct InFlight {
        qint64 id = 0;
        quint64 generation = 0;
        int width = 0;
        qreal pixelRatio = 1.0;
    };

    QCoro::Task<void> ensureStarted();
    void startRenderer();
    void readAnswers();
    void handleAnswer(const QByteArray& line);
    void rendererEnded(const QString& why);
    void stopRenderer();
    void abandonRenderer();
    void sendNext();
    void notifyWaiters(bool pageWasShown = false);
    QString closedText() const;

    QString m_program;
    QStringList m_arguments;
    std::chrono::milliseconds m_timeout;
    bool m_runtimeMissing = false;
    QPointer<PreviewPageView> m_view;
    QProcess* m_process = nullptr;
    EngineState m_state = EngineState::stopped;
    QTimer m_resizeSettle;
    // Told whenever what a waiting call waits for may have changed; the
    // calls wait for it up to their deadlines, and end with this object.
    Notifier m_changed;
    // Why the last renderer ended, and how many have ended so far.
    QString m_endedText;
    int m_ends = 0;

    QString m_html;
    quint64 m_generation = 0;
    std::optional<InFlight> m_inFlight;
    qint64 m_nextRequestId = 1;
    quint64 m_failedGeneration = 0;
    int m_failedWidth = 0;
    quint64 m_shownGeneration = 0;
    int m_shownWidth = 0;
    qreal m_shownPixelRatio = 0.0;
    QString m_shownText;
    QImage m_shownImage;
};

}  // namespace vireo
