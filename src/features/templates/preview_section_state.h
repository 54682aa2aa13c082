#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

#include "core/models/drafts.h"

namespace vireo {

struct TemplatePreview;

// What the template preview section knows, as one plain value: each change
// is one of the functions below, which hand back the changed copy, and
// body() and printButton() say what the section draws from it.
//
// Renders may overlap. Only the newest one asked for counts: the answers and
// refusals of older ones are dropped, and the running indicator ends when the
// newest one ends (its page drawn, where the web view draws it). A refusal
// keeps the last good page and bytes, so the print button stays where bytes
// were held; only a refresh without a template drops them.
struct PreviewSectionState final {
    // What the box shows, the first that applies.
    enum class Body {
        progress,            // a render running
        renderFailed,        // the last render was refused (error)
        saveFirst,           // no template held on the server
        webviewUnavailable,  // the web view could not start, or its draw failed
        waiting,             // the web view not ready, or no page yet (a progress indicator too)
        page,                // the web view
    };
    struct PrintButton {
        bool shown = false;
        bool enabled = false;
        bool sending = false;
        bool operator==(const PrintButton&) const = default;
    };

    bool templateHeld = false;
    // The newest render asked for, and whether it is still running.
    quint64 newestRender = 0;
    bool loading = false;
    // The last good answer, and what it was rendered from.
    std::optional<QString> html;
    QString text;
    std::optional<qint64> widthChars;
    std::optional<QString> bytes;
    std::optional<TemplateDraft> renderedDraft;
    std::optional<qint64> renderedPrinterId;
    // The newest render's refusal, until a render is answered.
    std::optional<QString> error;
    // Bumped at every start and end of the web view: what an ended one
    // still had under way is dropped.
    quint64 webviewRun = 0;
    bool webviewUp = false;
    // Why the web view is not available, while it is not.
    std::optional<QString> webviewError;
    bool drawFailed = false;  // the web view started, then a draw failed
    std::optional<qint64> selectedPrinterId;
    bool printerDefaulted = false;
    bool printing = false;

    // A render starts; it is newestRender in the copy handed back.
    PreviewSectionState renderStarted() const;
    // The server answered `render`, made of `draft` for `printerId`.
    PreviewSectionState renderSucceeded(quint64 render, const TemplatePreview& answer, const TemplateDraft& draft,
                                        std::optional<qint64> printerId) const;
    // The server refused `render`: why, shown in the box.
    PreviewSectionState renderFailed(quint64 render, const QString& refusal) const;
    // `render` is over (answered and drawn, or failed without an answer).
    PreviewSectionState renderEnded(quint64 render) const;
    // A refresh without a template on the server.
    PreviewSectionState templateCleared() const;
    // The web view is started (it has an engine, or `available` is false and
    // the box says there is none), or ended.
    PreviewSectionState webviewStarting(bool available) const;
    PreviewSectionState webviewStopped() const;
    // The web view of `run` is up, or could not start.
    PreviewSectionState webviewReady(quint64 run) const;
    PreviewSectionState webviewFailed(quint64 run, const QString& why) const;
    // A draw of the web view of `run` ended, with its failure if any.
    PreviewSectionState drawEnded(quint64 run, const std::optional<QString>& failure) const;
    PreviewSectionState printStarted() const;
    PreviewSectionState printEnded() const;
    PreviewSectionState printerChosen(std::optional<qint64> printerId) const;
    // The first active printer, chosen once before the first render.
    PreviewSectionState defaultPrinterChosen(qint64 printerId) const;

    // Whether an answer is handed to the web view to draw: while it is up,
    // and after a draw failed (the next draw asks its engine again).
    bool drawsAnswers() const { return webviewUp || drawFailed; }
    // Whether the last render was made of `draft` for the printer chosen now.
    bool renderIsCurrent(const TemplateDraft& draft) const;
    Body body() const;
    PrintButton printButton() const;

    bool operator==(const PreviewSectionState&) const = default;
};

}  // namespace vireo
