/*
 * Stands in for a web view by drawing plain text: loadText hands the ticket to a widget made on
 * first need, while loadHtml fails.
 */
#include "features/templates/text_preview_webview.h"

#include "features/templates/text_ticket_preview.h"

namespace vireo {

TextPreviewWebview::TextPreviewWebview(QObject* parent) : PreviewWebview(parent) {}

TextPreviewWebview::~TextPreviewWebview() {
    // Whoever adopted the view may have destroyed it already; the QPointer is then null and this
    // does nothing.
    delete m_view.data();
}

bool TextPreviewWebview::hasController() const {
    return true;
}

QCoro::Task<void> TextPreviewWebview::initialize() {
    co_return;
}

QCoro::Task<void> TextPreviewWebview::loadHtml(QString /*html*/) {
    throw PreviewEngineError(tr("Esta vista previa solo muestra el texto del ticket.").toStdString());
    // Never reached, but it makes this a coroutine, so the exception surfaces at the co_await, not
    // at the call.
    co_return;
}

bool TextPreviewWebview::drawsText() const {
    return true;
}

QCoro::Task<void> TextPreviewWebview::loadText(QString text, std::optional<qint64> widthChars) {
    // Nothing is drawn once the view is disposed, as with any preview.
    if (!m_disposed) ticket()->setTicket(text, widthChars);
    co_return;
}

QWidget* TextPreviewWebview::view() {
    return ticket();
}

void TextPreviewWebview::setNoteShown(bool shown) { ticket()->setNoteShown(shown); }

TextTicketPreview* TextPreviewWebview::ticket() {
    // Also true after the view was destroyed elsewhere: the new one starts without the earlier
    // text.
    if (m_view.isNull()) m_view = new TextTicketPreview();
    return m_view;
}

void TextPreviewWebview::dispose() {
    m_disposed = true;
}

}  // namespace vireo
