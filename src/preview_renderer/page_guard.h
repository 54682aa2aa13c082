#pragma once

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

namespace vireo::preview {

// The page the renderer draws into. It follows no link, refresh or redirect:
// the only navigation it accepts is the load of the page it was told to draw.
class GuardedPage final : public QWebEnginePage {
    Q_OBJECT

public:
    explicit GuardedPage(QWebEngineProfile* profile, QObject* parent = nullptr);
    ~GuardedPage() override;

    // The next main-frame navigation allowed, and only to this address.
    void allowLoadOf(const QUrl& url) { m_allowed = url; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& sourceId) override;

private:
    QUrl m_allowed;
};

// Blocks every request of the profile except the page being drawn and
// inline (data:) resources: the page reaches neither the network nor files.
class RequestGuard final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    explicit RequestGuard(QObject* parent = nullptr);
    ~RequestGuard() override;

    void setPageUrl(const QUrl& url) { m_pageUrl = url; }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    QUrl m_pageUrl;
};

}  // namespace vireo::preview
