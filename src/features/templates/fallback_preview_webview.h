#pragma once

#include <QPointer>

#include <functional>
#include <memory>

#include "features/templates/preview_fallback.h"
#include "features/templates/preview_webview.h"

class QLabel;
class QStackedLayout;

namespace vireo {

class EnginePreviewWebview;
class TextPreviewWebview;

// The preview drawn by the renderer, with the ticket's text as its fallback:
// where the renderer says the computer has no runtime, or it ends or stops
// answering, the server's plain-text rendering is shown under a note saying
// why, and a later refresh asks the renderer again as PreviewFallback
// decides. It never fails for want of the renderer: the text is always there.
class FallbackPreviewWebview final : public PreviewWebview {
    Q_OBJECT

public:
    using Clock = std::function<qint64()>;

    // `clock` gives the time for the retry pause (default: a monotonic clock).
    explicit FallbackPreviewWebview(std::unique_ptr<EnginePreviewWebview> engine, Clock clock = {},
                                    QObject* parent = nullptr);
    ~FallbackPreviewWebview() override;

    bool hasController() const override;
    QCoro::Task<void> initialize() override;
    // Draws the page with the renderer, or shows the text when it cannot.
    QCoro::Task<void> loadPage(QString html, QString text, std::optional<qint64> widthChars) override;
    QCoro::Task<void> loadHtml(QString html) override;
    QCoro::Task<void> loadText(QString text, std::optional<qint64> widthChars) override;
    QWidget* view() override;
    void dispose() override;

    const PreviewFallback& fallback() const { return m_fallback; }
    // The note above the text (empty while the page is shown).
    QString noteText() const;
    EnginePreviewWebview* engine() const { return m_engine.get(); }
    TextPreviewWebview* textView() const { return m_text.get(); }

Q_SIGNALS:
    // What is shown changed: the page, or the text with its note.
    void fallbackChanged();

private:
    void tried(PreviewFallback::Outcome outcome);
    // Why the engine failed, as it says.
    PreviewFallback::Outcome failureOutcome() const;
    void showCurrent();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<EnginePreviewWebview> m_engine;
    std::unique_ptr<TextPreviewWebview> m_text;
    Clock m_clock;
    PreviewFallback m_fallback;
    bool m_disposed = false;
    quint64 m_loads = 0;
    QString m_lastText;
    std::optional<qint64> m_lastWidthChars;
    QPointer<QWidget> m_view;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_textPage = nullptr;
    QLabel* m_note = nullptr;
};

}  // namespace vireo
