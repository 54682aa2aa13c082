#include "preview_renderer/page_guard.h"

#include <QWebEngineUrlRequestInfo>

namespace vireo::preview {

GuardedPage::GuardedPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

GuardedPage::~GuardedPage() = default;

bool GuardedPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    Q_UNUSED(type)
    // Frames inside the page (an iframe to a file or a site) get nothing.
    if (!isMainFrame || m_allowed.isEmpty() || url != m_allowed) {
        return false;
    }
    // One load per allowance: a refresh to the same address is refused too.
    m_allowed.clear();
    return true;
}

QWebEnginePage* GuardedPage::createWindow(WebWindowType type) {
    Q_UNUSED(type)
    return nullptr;
}

void GuardedPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                           int line, const QString& sourceId) {
    // Blocked loads are reported here; they are expected and say nothing useful.
    Q_UNUSED(level)
    Q_UNUSED(message)
    Q_UNUSED(line)
    Q_UNUSED(sourceId)
}

RequestGuard::RequestGuard(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}

RequestGuard::~RequestGuard() = default;

void RequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    const bool ownPage = !m_pageUrl.isEmpty() && url == m_pageUrl;
    const bool inline_ = url.scheme() == QStringLiteral("data");
    info.block(!(ownPage || inline_));
}

}  // namespace vireo::preview
