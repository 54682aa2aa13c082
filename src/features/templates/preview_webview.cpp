/*
 * Default loading for preview views: text is refused, and a page goes to loadText or loadHtml
 * depending on drawsText.
 */
#include "features/templates/preview_webview.h"

#include <utility>

namespace vireo {

QCoro::Task<void> PreviewWebview::loadText(QString /*text*/, std::optional<qint64> /*widthChars*/) {
    throw PreviewEngineError(tr("Esta vista previa no muestra el texto del ticket.").toStdString());
    // Never reached, but it makes this a coroutine, so the error surfaces when awaited.
    co_return;
}

QCoro::Task<void> PreviewWebview::loadPage(QString html, QString text, std::optional<qint64> widthChars) {
    if (drawsText()) return loadText(std::move(text), widthChars);
    return loadHtml(std::move(html));
}

}  // namespace vireo
