/*
 * Has HTML drawn by a separate renderer program and shows the PNG that comes back. loadHtml()
 * keeps the page and gives it a new generation number, ask() sends it with the view's width and
 * pixel ratio, and answered() checks the picture before showing it. The generation tells a current
 * answer from one overtaken by a newer page. A change of width goes through a short timer to
 * redrawIfResized(), which asks for the same page again. Renderer errors reach the caller as
 * PreviewEngineError with a translated text.
 */
#include "features/templates/engine_preview_webview.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QtMath>

#include <algorithm>
#include <utility>

#include "core/utils/finish_for.h"
#include "core/utils/unhandled.h"
#include "features/templates/preview_page_view.h"

namespace vireo {

namespace {

// A resize is drawn once the width has stopped changing for this long.
constexpr int resizeSettleMs = 150;
// The renderer's own bounds on a page: wider than asked when it overflows,
// up to these.
constexpr int kMaxPageCssWidth = 4000;
// Multiplied by the pixel ratio before it is compared with a picture's height, which is in device
// pixels.
constexpr int kMaxPageCssHeight = 12000;
// Caps both sides whatever the ratio: at 1.5 the height bound would be 18001 pixels, so 16000
// applies instead.
constexpr int kMaxPageDevicePixels = 16000;

// What the renderer made of one call: its page (nothing: superseded or
// let go), or why it could not.
struct Answer {
    std::optional<PreviewRenderer::Page> page;
    std::optional<PreviewRenderer::Error> failure;
};

// Turns a renderer error into a value, so that answered() receives failures and pages alike and
// can do its bookkeeping for both. Other exceptions pass through.
QCoro::Task<Answer> answerOf(QCoro::Task<std::optional<PreviewRenderer::Page>> asked) {
    Answer answer;
    try {
        answer.page = co_await std::move(asked);
    } catch (const PreviewRenderer::Error& e) {
        answer.failure = e;
    }
    co_return answer;
}

// Gives the error to whoever awaits the task, so callers can return it like any other outcome.
QCoro::Task<void> failing(QString why) {
    throw PreviewEngineError(why.toStdString());
    // Never reached, but it makes this function a coroutine; without it the exception would leave
    // the call itself and not the task.
    co_return;
}

// A redraw after a resize that fails leaves the last page shown; the next
// page asked for says why.
QCoro::Task<void> quietly(QCoro::Task<void> redraw) {
    try {
        co_await std::move(redraw);
    } catch (const PreviewEngineError&) {
    }
}

}  // namespace

// The renderer is looked for beside the application's own executable. Only the path is made here;
// whether the file exists is not checked.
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
      m_renderer(new PreviewRenderer(std::move(rendererProgram), timeout, std::move(arguments),
                                     PreviewRenderer::defaultExitWait, this)) {
    m_resizeSettle.setSingleShot(true);
    m_resizeSettle.setInterval(resizeSettleMs);
    connect(&m_resizeSettle, &QTimer::timeout, this, &EnginePreviewWebview::redrawIfResized);
}

// The view is created without a parent, so it is deleted here unless a parent it was given since
// has already done so; the QPointer is then null and the delete does nothing.
EnginePreviewWebview::~EnginePreviewWebview() {
    dispose();
    delete m_view.data();
}

bool EnginePreviewWebview::hasController() const {
    return m_renderer->installed();
}

qint64 EnginePreviewWebview::rendererProcessId() const {
    return m_renderer->processId();
}

bool EnginePreviewWebview::runtimeMissing() const {
    return m_renderer->runtimeMissing();
}

QWidget* EnginePreviewWebview::view() {
    if (m_view.isNull()) {
        m_view = new PreviewPageView();
        // Each change restarts the timer: with changes at 0, 100 and 200 ms, the page is redrawn
        // once, at 350 ms.
        connect(m_view, &PreviewPageView::pageWidthChanged, this, [this] { m_resizeSettle.start(); });
    }
    return m_view;
}

QString EnginePreviewWebview::failureText(const PreviewRenderer::Error& failure) {
    using Failure = PreviewRenderer::Failure;
    switch (failure.failure) {
        case Failure::failedToStart:
            return tr("No se pudo iniciar el motor de la vista previa (%1).").arg(failure.detail);
        case Failure::endedAtStart:
            return failure.exitCode
                       ? tr("El motor de la vista previa se cerró al iniciarse (código %1).").arg(*failure.exitCode)
                       : tr("El motor de la vista previa se cerró al iniciarse.");
        case Failure::ended:
            return tr("El motor de la vista previa se cerró inesperadamente.");
        case Failure::noAnswer:
            return tr("El motor de la vista previa no respondió a tiempo.");
        case Failure::runtimeMissing:
            return tr("Este equipo no tiene el runtime de la vista previa.");
        case Failure::engineUnavailable:
            return tr("El motor de la vista previa no está disponible en este equipo.");
        // Leaves the switch for the general text at the end.
        case Failure::notDrawn:
            break;
    }
    return tr("No se pudo dibujar la vista previa.");
}

QCoro::Task<void> EnginePreviewWebview::started(QCoro::Task<void> start) {
    try {
        co_await std::move(start);
    } catch (const PreviewRenderer::Error& e) {
        throw PreviewEngineError(failureText(e).toStdString());
    }
}

// A renderer that is not installed is no error here: the task simply completes, and loadHtml() is
// the one to report it.
QCoro::Task<void> EnginePreviewWebview::initialize() {
    if (m_disposed) return failing(tr("La vista previa ya está cerrada."));
    if (!hasController()) return nothingToWaitFor();
    return started(m_renderer->start());
}

QCoro::Task<void> EnginePreviewWebview::loadHtml(QString html) {
    if (m_disposed) return failing(tr("La vista previa ya está cerrada."));
    if (!hasController()) return failing(tr("Este equipo no tiene el motor de la vista previa."));
    // The page and its number are set before ask(), which reads both. A call refused above changes
    // neither, so the page shown stays current.
    m_html = std::move(html);
    ++m_generation;
    return ask();
}

QCoro::Task<void> EnginePreviewWebview::ask() {
    auto* pageView = static_cast<PreviewPageView*>(view());
    const int width = pageView->pageWidth();
    // Width and ratio are kept with the request, because the view may change before the answer
    // comes and the picture must be judged by what was asked.
    const qreal ratio = pageView->pagePixelRatio();
    const quint64 generation = m_generation;
    // Taken back by answered() or by the last callback below. While it is above zero,
    // redrawIfResized() asks for nothing.
    ++m_asking;
    return finishFor(this, answerOf(m_renderer->page(m_html, width, ratio)),
                     [this, generation, width, ratio](const Answer& answer) {
                         answered(generation, width, ratio, answer.page, answer.failure);
                     },
                     [this] { --m_asking; });
}

void EnginePreviewWebview::answered(quint64 generation, int width, qreal pixelRatio,
                                    const std::optional<PreviewRenderer::Page>& page,
                                    const std::optional<PreviewRenderer::Error>& failure) {
    // Comes before everything else, so that an early return still counts the call as over and the
    // redraw check at the end is not held back by it.
    --m_asking;
    // A newer page decides what is shown; a call superseded or let go ends
    // without error.
    if (m_disposed || generation != m_generation) return;
    std::optional<QString> why;
    if (failure) {
        // Only a page that could not be drawn is remembered with its width, which keeps it from
        // being asked for again unchanged. Other failures leave that width open to another try.
        if (failure->failure == PreviewRenderer::Failure::notDrawn) {
            m_failedGeneration = generation;
            m_failedWidth = width;
        }
        why = failureText(*failure);
    } else if (page) {
        // Only a page as the renderer draws one: at least the width asked
        // for, within its bounds on width and height; checked before the
        // image is decoded.
        QByteArray png = page->png;
        QBuffer buffer(&png);
        QImageReader reader(&buffer, "PNG");
        const QSize size = reader.size();
        // For a width of 600 at ratio 1.5, the picture must be 899 to 6001 pixels wide and at most
        // 16000 high. The one pixel either way allows for rounding.
        const bool asAsked =
            size.isValid() && size.width() >= qRound(width * pixelRatio) - 1 &&
            size.width() <=
                std::min(qCeil(std::max(kMaxPageCssWidth, width) * pixelRatio) + 1, kMaxPageDevicePixels) &&
            size.height() <= std::min(qCeil(kMaxPageCssHeight * pixelRatio) + 1, kMaxPageDevicePixels);
        QImage image;
        if (asAsked && reader.read(&image)) {
            // Makes a picture 900 pixels wide at ratio 1.5 take up 600 units in the view.
            image.setDevicePixelRatio(pixelRatio);
            m_shownImage = image;
            m_shownText = page->text;
            m_shownGeneration = generation;
            m_shownWidth = width;
            m_shownPixelRatio = pixelRatio;
            if (!m_view.isNull()) m_view->setImage(m_shownImage);
            Q_EMIT pageShown();
        } else {
            // A picture out of bounds or unreadable is treated like a page not drawn, and the last
            // good one stays on show.
            m_failedGeneration = generation;
            m_failedWidth = width;
            why = tr("No se pudo dibujar la vista previa.");
        }
    }
    // The width may have changed while this page was drawn.
    redrawIfResized();
    // Thrown last, since it would skip the redraw check. It reaches the caller of loadHtml(), or
    // quietly() when the request was a redraw.
    if (why) throw PreviewEngineError(why->toStdString());
}

// Does nothing before the first page, when the generation is still 0, or while a request is
// running, as the current answer calls this again when it ends.
void EnginePreviewWebview::redrawIfResized() {
    if (m_disposed || m_asking > 0 || m_generation == 0 || !m_renderer->isReady()) return;
    auto* pageView = static_cast<PreviewPageView*>(view());
    const int width = pageView->pageWidth();
    const qreal ratio = pageView->pagePixelRatio();
    const bool alreadyShown =
        m_shownGeneration == m_generation && m_shownWidth == width && qFuzzyCompare(m_shownPixelRatio, ratio);
    // Without this test a page that cannot be drawn would be asked for endlessly, because
    // answered() comes back here after each failure.
    const bool alreadyFailed = m_failedGeneration == m_generation && m_failedWidth == width;
    if (alreadyShown || alreadyFailed) return;
    // The generation is left as it is, so the answer counts as the current page at a new width.
    spawn(quietly(ask()), QStringLiteral("EnginePreviewWebview.redraw"));
}

void EnginePreviewWebview::dispose() {
    if (m_disposed) return;
    // Set before release(), so that calls resumed by it find the preview closed and leave the view
    // alone. A second call, as from the destructor, returns above.
    m_disposed = true;
    m_resizeSettle.stop();
    // The calls waiting resume without error on a later turn.
    m_renderer->release();
}

}  // namespace vireo
