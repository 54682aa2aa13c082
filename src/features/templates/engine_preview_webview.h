#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <optional>

#include "core/services/preview_renderer.h"
#include "features/templates/preview_webview.h"

namespace vireo {

class PreviewPageView;

// The preview drawn by the renderer program (vireo-preview), a process of
// its own that hosts the web engine: the agent keeps none of the engine's
// memory once the renderer has ended. The process is PreviewRenderer's; this
// view asks it for pages, one at a time, and shows each page's image in
// view(), keeping its plain text; when the view's width settles on a new
// value, the page is drawn again at it.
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
    bool runtimeMissing() const;

Q_SIGNALS:
    // A page was drawn and is now shown.
    void pageShown();

private:
    // Asks the renderer for the current page at the view's width.
    QCoro::Task<void> ask();
    // Shows what the renderer answered to the call for `generation`; throws
    // PreviewEngineError when the page could not be drawn.
    void answered(quint64 generation, int width, qreal pixelRatio, const std::optional<PreviewRenderer::Page>& page,
                  const std::optional<PreviewRenderer::Error>& failure);
    static QString failureText(const PreviewRenderer::Error& failure);
    static QCoro::Task<void> started(QCoro::Task<void> start);
    // Draws the current page again when the view's width changed since.
    void redrawIfResized();

    PreviewRenderer* m_renderer;
    bool m_disposed = false;
    QPointer<PreviewPageView> m_view;
    QTimer m_resizeSettle;

    QString m_html;
    quint64 m_generation = 0;
    // Calls of ours the renderer has not answered yet.
    int m_asking = 0;
    quint64 m_failedGeneration = 0;
    int m_failedWidth = 0;
    quint64 m_shownGeneration = 0;
    int m_shownWidth = 0;
    qreal m_shownPixelRatio = 0.0;
    QString m_shownText;
    QImage m_shownImage;
};

}  // namespace vireo
