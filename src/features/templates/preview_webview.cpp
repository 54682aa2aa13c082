/*
 * Refuses plain text by default: awaiting loadText rethrows a translated PreviewEngineError kept
 * in the task.
 */
#include "features/templates/preview_webview.h"

namespace vireo {

QCoro::Task<void> PreviewWebview::loadText(QString /*text*/, std::optional<qint64> /*widthChars*/) {
    throw PreviewEngineError(tr("Esta vista previa no muestra el texto del ticket.").toStdString());
    co_return;
}

}  // namespace vireo
