#include "features/templates/fallback_preview_webview.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <utility>

#include "core/utils/finish_for.h"
#include "features/templates/engine_preview_webview.h"
#include "features/templates/text_preview_webview.h"
#include "theme/theme.h"

namespace vireo {

namespace {

// Whether the engine's `work` failed as the engine fails (an error of its
// own); anything else goes on to whoever awaits.
QCoro::Task<bool> engineFailed(QCoro::Task<void> work) {
    try {
        co_await std::move(work);
    } catch (const PreviewEngineError&) {
        co_return true;
    }
    co_return false;
}

constexpr int kPageIndex = 0;
constexpr int kTextIndex = 1;

qint64 monotonicNowMs() {
    return QDeadlineTimer::current().deadline();
}

}  // namespace

FallbackPreviewWebview::FallbackPreviewWebview(std::unique_ptr<EnginePreviewWebview> engine, Clock clock,
                                               QObject* parent)
    : PreviewWebview(parent),
      m_engine(std::move(engine)),
      m_text(std::make_unique<TextPreviewWebview>()),
      m_clock(clock ? std::move(clock) : Clock(&monotonicNowMs)) {}

FallbackPreviewWebview::~FallbackPreviewWebview() {
    dispose();
    // The page and the text views are inside this one: they go with it.
    delete m_view.data();
}

bool FallbackPreviewWebview::hasController() const {
    // The text can always be shown.
    return true;
}

QString FallbackPreviewWebview::noteText() const {
    switch (m_fallback.note) {
        case PreviewFallback::Note::none:
            break;
        case PreviewFallback::Note::runtimeMissing:
            return tr("Vista previa no disponible: falta el runtime WebView2 de Windows. Suele venir ya instalado con "
                      "Windows 10/11; si no, se instala junto con Microsoft Edge.");
        case PreviewFallback::Note::rendererFailed:
            return tr("El motor de la vista previa no respondió: se muestra el texto del ticket. Se volverá a "
                      "intentar al actualizar la vista previa.");
    }
    return {};
}

QCoro::Task<void> FallbackPreviewWebview::initialize() {
    if (m_disposed) throw PreviewEngineError(tr("La vista previa ya está cerrada.").toStdString());
    if (!m_engine->hasController()) {
        tried(PreviewFallback::Outcome::rendererFailed);
        return nothingToWaitFor();
    }
    return finishFor(this, engineFailed(m_engine->initialize()), [this](bool failed) {
        if (!m_disposed && failed) tried(failureOutcome());
    });
}

QCoro::Task<void> FallbackPreviewWebview::loadPage(QString html, QString text, std::optional<qint64> widthChars) {
    if (m_disposed) throw PreviewEngineError(tr("La vista previa ya está cerrada.").toStdString());
    const quint64 load = ++m_loads;
    // The text stays current behind the page, ready when the renderer fails.
    m_lastText = text;
    m_lastWidthChars = widthChars;
    return finishFor(this, m_text->loadText(std::move(text), widthChars),
                     [this, load, html = std::move(html)]() -> QCoro::Task<void> {
                         // A newer load decides what is shown.
                         if (m_disposed || load != m_loads) return nothingToWaitFor();
                         if (!m_fallback.triesRenderer(m_clock())) {
                             showCurrent();
                             return nothingToWaitFor();
                         }
                         return finishFor(this, engineFailed(m_engine->loadHtml(html)), [this, load](bool failed) {
                             if (m_disposed || load != m_loads) return;
                             tried(failed ? failureOutcome() : PreviewFallback::Outcome::drawn);
                         });
                     });
}

PreviewFallback::Outcome FallbackPreviewWebview::failureOutcome() const {
    return m_engine->runtimeMissing() ? PreviewFallback::Outcome::runtimeMissing
                                      : PreviewFallback::Outcome::rendererFailed;
}

QCoro::Task<void> FallbackPreviewWebview::loadHtml(QString html) {
    return loadPage(std::move(html), m_lastText, m_lastWidthChars);
}

QCoro::Task<void> FallbackPreviewWebview::loadText(QString text, std::optional<qint64> widthChars) {
    m_lastText = text;
    m_lastWidthChars = widthChars;
    return m_text->loadText(std::move(text), widthChars);
}

void FallbackPreviewWebview::tried(PreviewFallback::Outcome outcome) {
    const PreviewFallback before = m_fallback;
    m_fallback = m_fallback.after(outcome, m_clock());
    showCurrent();
    if (!(before.shows == m_fallback.shows && before.note == m_fallback.note)) Q_EMIT fallbackChanged();
}

QWidget* FallbackPreviewWebview::view() {
    if (m_view.isNull()) {
        m_view = new QWidget();
        m_view->setObjectName(QStringLiteral("fallbackPreview"));
        m_stack = new QStackedLayout(m_view);
        m_stack->setContentsMargins(0, 0, 0, 0);
        m_stack->insertWidget(kPageIndex, m_engine->view());
        m_textPage = new QWidget(m_view);
        auto* textLayout = new QVBoxLayout(m_textPage);
        textLayout->setContentsMargins(0, 0, 0, 0);
        textLayout->setSpacing(0);
        m_note = new QLabel(m_textPage);
        m_note->setObjectName(QStringLiteral("previewFallbackNote"));
        m_note->setWordWrap(true);
        m_note->setContentsMargins(16, 10, 16, 0);
        typography::body(12.5, 500, colors::warning).applyTo(m_note);
        textLayout->addWidget(m_note);
        textLayout->addWidget(m_text->view(), 1);
        m_stack->insertWidget(kTextIndex, m_textPage);
        m_view->installEventFilter(this);
        showCurrent();
    }
    return m_view;
}

void FallbackPreviewWebview::showCurrent() {
    if (m_view.isNull()) return;
    m_stack->setCurrentIndex(m_fallback.shows == PreviewFallback::Shows::page ? kPageIndex : kTextIndex);
    m_note->setText(noteText());
    m_note->setVisible(m_fallback.note != PreviewFallback::Note::none);
    // One reason shown, not two: this note says why the text is shown.
    m_text->setNoteShown(m_fallback.note == PreviewFallback::Note::none);
}

bool FallbackPreviewWebview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::LanguageChange) showCurrent();
    return PreviewWebview::eventFilter(watched, event);
}

void FallbackPreviewWebview::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    m_engine->dispose();
    m_text->dispose();
}

}  // namespace vireo
