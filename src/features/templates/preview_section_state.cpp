#include "features/templates/preview_section_state.h"

#include "core/network/hardware_repository.h"

namespace vireo {

PreviewSectionState PreviewSectionState::renderStarted() const {
    PreviewSectionState next = *this;
    ++next.newestRender;
    next.loading = true;
    return next;
}

PreviewSectionState PreviewSectionState::renderSucceeded(quint64 render, const TemplatePreview& answer,
                                                         const TemplateDraft& draft,
                                                         std::optional<qint64> printerId) const {
    // Overlapping renders may be answered out of order: an older answer
    // must not replace what a newer render asked for.
    if (render != newestRender) return *this;
    PreviewSectionState next = *this;
    next.html = answer.html;
    next.text = answer.text;
    next.widthChars = answer.widthChars;
    next.bytes = answer.bytesB64;
    next.renderedDraft = draft;
    next.renderedPrinterId = printerId;
    next.error.reset();
    return next;
}

PreviewSectionState PreviewSectionState::renderFailed(quint64 render, const QString& refusal) const {
    if (render != newestRender) return *this;
    // The last good page and bytes stay: the print button goes on working.
    PreviewSectionState next = *this;
    next.error = refusal;
    next.loading = false;
    return next;
}

PreviewSectionState PreviewSectionState::renderEnded(quint64 render) const {
    if (render != newestRender) return *this;
    PreviewSectionState next = *this;
    next.loading = false;
    return next;
}

PreviewSectionState PreviewSectionState::templateCleared() const {
    PreviewSectionState next = *this;
    next.html.reset();
    next.text.clear();
    next.widthChars.reset();
    next.bytes.reset();
    next.error.reset();
    return next;
}

PreviewSectionState PreviewSectionState::webviewStarting(bool available) const {
    PreviewSectionState next = *this;
    ++next.webviewRun;
    if (!available) {
        next.webviewError = QStringLiteral("no engine");
        return next;
    }
    next.webviewError.reset();
    next.drawFailed = false;
    return next;
}

PreviewSectionState PreviewSectionState::webviewStopped() const {
    PreviewSectionState next = *this;
    ++next.webviewRun;
    next.webviewUp = false;
    return next;
}

PreviewSectionState PreviewSectionState::webviewReady(quint64 run) const {
    if (run != webviewRun) return *this;
    PreviewSectionState next = *this;
    next.webviewUp = true;
    return next;
}

PreviewSectionState PreviewSectionState::webviewFailed(quint64 run, const QString& why) const {
    if (run != webviewRun) return *this;
    PreviewSectionState next = *this;
    next.webviewError = why;
    return next;
}

PreviewSectionState PreviewSectionState::drawEnded(quint64 run, const std::optional<QString>& failure) const {
    if (run != webviewRun) return *this;
    PreviewSectionState next = *this;
    if (failure) {
        // The engine went away: the box says the preview is not available,
        // as when it could not start, until a draw works.
        next.webviewUp = false;
        next.webviewError = failure;
        next.drawFailed = true;
    } else if (drawFailed) {
        next.webviewUp = true;
        next.webviewError.reset();
        next.drawFailed = false;
    }
    return next;
}

PreviewSectionState PreviewSectionState::printStarted() const {
    PreviewSectionState next = *this;
    next.printing = true;
    return next;
}

PreviewSectionState PreviewSectionState::printEnded() const {
    PreviewSectionState next = *this;
    next.printing = false;
    return next;
}

PreviewSectionState PreviewSectionState::printerChosen(std::optional<qint64> printerId) const {
    PreviewSectionState next = *this;
    next.selectedPrinterId = printerId;
    return next;
}

PreviewSectionState PreviewSectionState::defaultPrinterChosen(qint64 printerId) const {
    if (printerDefaulted) return *this;
    PreviewSectionState next = *this;
    next.selectedPrinterId = printerId;
    next.printerDefaulted = true;
    return next;
}

bool PreviewSectionState::renderIsCurrent(const TemplateDraft& draft) const {
    return bytes && renderedDraft && *renderedDraft == draft && renderedPrinterId == selectedPrinterId;
}

PreviewSectionState::Body PreviewSectionState::body() const {
    if (loading) return Body::progress;
    if (error) return Body::renderFailed;
    if (!templateHeld) return Body::saveFirst;
    if (webviewError) return Body::webviewUnavailable;
    if (!webviewUp || !html) return Body::waiting;
    return Body::page;
}

PreviewSectionState::PrintButton PreviewSectionState::printButton() const {
    return PrintButton{.shown = bytes.has_value(),
                       .enabled = !printing && selectedPrinterId.has_value(),
                       .sending = printing};
}

}  // namespace vireo
