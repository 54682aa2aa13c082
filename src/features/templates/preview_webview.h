#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QWidget;

namespace vireo {

// Why the preview's engine could not start or draw a page; its text is shown
// to the operator in the preview box.
class PreviewEngineError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The embedded browser view that shows a rendered ticket. The page is drawn
// by an engine outside the agent's own process, so that the agent does not
// keep the engine's memory after the templates screen is left.
class PreviewWebview : public QObject {
    Q_OBJECT

public:
    explicit PreviewWebview(QObject* parent = nullptr) : QObject(parent) {}
    ~PreviewWebview() override = default;

    // Whether this computer has an engine to draw with at all. Without one,
    // initialize does nothing and the preview box says so.
    virtual bool hasController() const = 0;
    // Starts the engine. Throws PreviewEngineError when it cannot.
    virtual QCoro::Task<void> initialize() = 0;
    // Shows the given text as the page (no file, no address); resumes once
    // the page is drawn. Throws PreviewEngineError when it cannot be drawn.
    virtual QCoro::Task<void> loadHtml(QString html) = 0;
    // Whether this view draws the server's plain-text rendering of the
    // ticket (loadText) rather than its page (loadHtml): where no engine
    // exists, the text is all that can be shown.
    virtual bool drawsText() const { return false; }
    // Shows the ticket's plain text at `widthChars` characters a line (absent:
    // the usual width). A view that draws pages throws PreviewEngineError.
    virtual QCoro::Task<void> loadText(QString text, std::optional<qint64> widthChars);
    // Shows one answer of the server: its page, or its text at `widthChars`
    // for a view that draws text. A view that can do either (a renderer with
    // the text as its fallback) chooses itself.
    virtual QCoro::Task<void> loadPage(QString html, QString text, std::optional<qint64> widthChars);
    // The element that shows the page, filling the space it is given. It is
    // owned by this object; a holder takes it out of its layout, never deletes it.
    virtual QWidget* view() = 0;
    // Ends the engine; nothing is drawn afterwards.
    virtual void dispose() = 0;
};

using PreviewWebviewFactory = std::function<std::unique_ptr<PreviewWebview>()>;

}  // namespace vireo
