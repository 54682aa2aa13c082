#pragma once

#include <QPointer>

#include "features/templates/preview_webview.h"

namespace vireo {

class TextTicketPreview;

// The preview where no web engine exists (Windows, in this build): the
// agent draws the server's plain-text rendering of the ticket itself, so
// there is no engine to start or to lose, and no page to draw.
class TextPreviewWebview final : public PreviewWebview {
    Q_OBJECT

public:
    explicit TextPreviewWebview(QObject* parent = nullptr);
    ~TextPreviewWebview() override;

    bool hasController() const override;
    QCoro::Task<void> initialize() override;
    // Throws PreviewEngineError: there is nothing here to draw a page with.
    QCoro::Task<void> loadHtml(QString html) override;
    bool drawsText() const override;
    QCoro::Task<void> loadText(QString text, std::optional<qint64> widthChars) override;
    QWidget* view() override;
    void dispose() override;
    // See TextTicketPreview::setNoteShown.
    void setNoteShown(bool shown);

private:
    TextTicketPreview* ticket();

    QPointer<TextTicketPreview> m_view;
    bool m_disposed = false;
};

}  // namespace vireo
