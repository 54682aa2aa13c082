#include "preview_renderer/page_renderer.h"

#include "preview_renderer/page_guard.h"

#include <QBuffer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::preview {

namespace {

const QByteArray pageScheme = QByteArrayLiteral("vireo-page");

// A few frames of the view after a resize: Chromium hands its frame of the
// new size over asynchronously.
constexpr int settleIntervalMs = 16;
constexpr int stableTicksBeforeCapture = 3;
constexpr int renderDeadlineMs = 10000;
// The first load happens in a view one pixel high, so that the page's
// content height (never less than the view's) can be read.
constexpr int probeHeight = 1;
// Until the frame of the full size arrives, the view shows the one-pixel
// frame stretched: every row alike. A page is read back once its rows
// differ, or after this many frames (a page that is one flat colour).
constexpr int maxTicksForContent = 60;
constexpr int maxAttempts = 3;

bool hasDistinctRows(const QImage& image) {
    if (image.height() < 2) {
        return false;
    }
    const auto rowBytes = static_cast<size_t>(image.bytesPerLine());
    for (int y = 1; y < image.height(); ++y) {
        if (std::memcmp(image.constScanLine(0), image.constScanLine(y), rowBytes) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

PageSchemeHandler::PageSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

PageSchemeHandler::~PageSchemeHandler() = default;

void PageSchemeHandler::setPage(const QUrl& url, const QByteArray& html) {
    m_url = url;
    m_html = html;
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    if (job->requestUrl() != m_url || job->requestMethod() != QByteArrayLiteral("GET")) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    auto* body = new QBuffer(job);
    body->setData(m_html);
    job->reply(QByteArrayLiteral("text/html;charset=utf-8"), body);
}

void PageRenderer::registerScheme() {
    QWebEngineUrlScheme scheme(pageScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Not local, not secure, no CORS: a page of this scheme may read nothing
    // else and nothing else may read it.
    scheme.setFlags({});
    QWebEngineUrlScheme::registerScheme(scheme);
}

PageRenderer::PageRenderer(QObject* parent) : QObject(parent) {
    // A profile without a storage name keeps nothing on disk (no cookies,
    // cache or local storage survive the drawing).
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setSpellCheckEnabled(false);
    m_guard = new RequestGuard(this);
    m_profile->setUrlRequestInterceptor(m_guard);
    m_handler = new PageSchemeHandler(this);
    m_profile->installUrlSchemeHandler(pageScheme, m_handler);

    QWebEngineSettings* settings = m_profile->settings();
    const auto off = {QWebEngineSettings::JavascriptEnabled,
                      QWebEngineSettings::JavascriptCanOpenWindows,
                      QWebEngineSettings::JavascriptCanAccessClipboard,
                      QWebEngineSettings::JavascriptCanPaste,
                      QWebEngineSettings::LocalContentCanAccessFileUrls,
                      QWebEngineSettings::LocalContentCanAccessRemoteUrls,
                      QWebEngineSettings::LocalStorageEnabled,
                      QWebEngineSettings::PluginsEnabled,
                      QWebEngineSettings::PdfViewerEnabled,
                      QWebEngineSettings::XSSAuditingEnabled,
                      QWebEngineSettings::HyperlinkAuditingEnabled,
                      QWebEngineSettings::ScrollAnimatorEnabled,
                      QWebEngineSettings::ErrorPageEnabled,
                      QWebEngineSettings::FullScreenSupportEnabled,
                      QWebEngineSettings::ScreenCaptureEnabled,
                      QWebEngineSettings::WebGLEnabled,
                      QWebEngineSettings::Accelerated2dCanvasEnabled,
                      QWebEngineSettings::AutoLoadIconsForPage,
                      QWebEngineSettings::TouchIconsEnabled,
                      QWebEngineSettings::FocusOnNavigationEnabled,
                      QWebEngineSettings::AllowRunningInsecureContent,
                      QWebEngineSettings::AllowGeolocationOnInsecureOrigins,
                      QWebEngineSettings::AllowWindowActivationFromJavaScript,
                      QWebEngineSettings::DnsPrefetchEnabled,
                      QWebEngineSettings::NavigateOnDropEnabled,
                      QWebEngineSettings::ShowScrollBars};
    for (const auto attribute : off) {
        settings->setAttribute(attribute, false);
    }
    // Inline (data:) images are drawn; anything else is refused by the guard.
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);

    m_page = new GuardedPage(m_profile, this);
    m_view = new QWebEngineView();
    m_view->setPage(m_page);
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->resize(400, probeHeight);
    m_view->show();

    connect(m_page, &QWebEnginePage::loadFinished, this, &PageRenderer::onLoadFinished);
    connect(m_page, &QWebEnginePage::urlChanged, this, &PageRenderer::onUrlChanged);
    m_settle.setInterval(settleIntervalMs);
    connect(&m_settle, &QTimer::timeout, this, &PageRenderer::settleTick);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        RenderResult result;
        result.id = m_current.id;
        result.error = QStringLiteral("the page was not drawn in time");
        finish(result);
    });
}

PageRenderer::~PageRenderer() {
    // The page before its profile, the view before its page.
    delete m_view;
    delete m_page;
}

void PageRenderer::render(const RenderRequest& request) {
    // Only the newest waiting drawing matters; older ones are answered as replaced.
    while (!m_queue.empty()) {
        RenderResult replaced;
        replaced.id = m_queue.front().id;
        replaced.error = QStringLiteral("replaced by a newer page");
        m_queue.pop_front();
        Q_EMIT rendered(replaced);
    }
    m_queue.push_back(request);
    if (!m_busy) {
        startNext();
    }
}

void PageRenderer::startNext() {
    if (m_queue.empty()) {
        return;
    }
    m_current = m_queue.front();
    m_queue.pop_front();
    m_busy = true;
    m_attempts = 0;
    m_deadline.start(renderDeadlineMs);
    m_current.devicePixelRatio = std::clamp(m_current.devicePixelRatio, 0.5, 4.0);
    m_current.cssWidth = std::clamp(m_current.cssWidth, 16, 4000);
    loadCurrent();
}

void PageRenderer::loadCurrent() {
    m_settle.stop();
    const qreal dpr = m_current.devicePixelRatio;
    // A new address for every load: a late answer or request of an earlier
    // page is never taken for this one.
    const QUrl url(QStringLiteral("vireo-page://page/%1").arg(++m_pageSerial));
    m_pageUrl = url;
    m_handler->setPage(url, m_current.html.toUtf8());
    m_guard->setPageUrl(url);
    m_page->allowLoadOf(url);
    // The view is sized in device pixels and zoomed by the pixel ratio: the
    // page lays out at its CSS width and is drawn sharp for the screen.
    m_page->setZoomFactor(dpr);
    m_layoutWidth = m_current.cssWidth;
    m_view->resize(qRound(m_current.cssWidth * dpr), probeHeight);
    m_page->load(url);
}

void PageRenderer::onUrlChanged(const QUrl& url) {
    // Some navigations (to about:blank) never reach acceptNavigationRequest;
    // one that replaced the page before it was read back is undone by
    // drawing the page again, a few times at most.
    if (!m_busy || url == m_pageUrl) {
        return;
    }
    retry(QStringLiteral("the page kept navigating away"));
}

void PageRenderer::retry(const QString& error) {
    if (++m_attempts > maxAttempts) {
        RenderResult result;
        result.id = m_current.id;
        result.error = error;
        finish(result);
        return;
    }
    loadCurrent();
}

void PageRenderer::onLoadFinished(bool ok) {
    if (!m_busy || m_settle.isActive()) {
        return;
    }
    if (!ok) {
        // The page is served from memory: a failed load is a cancelled
        // navigation's, and the page is simply loaded again.
        retry(QStringLiteral("the page could not be loaded"));
        return;
    }
    // Whatever the page would load or go to next (a refresh) is cancelled.
    m_page->triggerAction(QWebEnginePage::Stop);
    m_stableTicks = 0;
    m_settle.start();
}

void PageRenderer::settleTick() {
    // The content size reported at the end of the load can still be the one
    // of the previous layout: the view follows it until it has not changed
    // for a few frames, then the page is read back.
    const qreal dpr = m_current.devicePixelRatio;
    const int cssHeight = static_cast<int>(std::ceil(m_page->contentsSize().height() / dpr));
    const int cap = std::min(maxCssHeight, static_cast<int>(maxDevicePixels / dpr));
    const int shownHeight = std::max(1, std::min(cssHeight, cap));
    // Content wider than the page (a ticket of more columns than the box
    // holds) is laid out wider rather than cut: with the wrapper's centring
    // it overflows on both sides, only the right side of which is measured,
    // so the page grows by twice that; the viewer scales the image down.
    const int cssContentWidth = static_cast<int>(std::ceil(m_page->contentsSize().width() / dpr));
    if (cssContentWidth > m_layoutWidth && m_layoutWidth < maxCssWidth) {
        m_layoutWidth = std::min(maxCssWidth, m_layoutWidth + 2 * (cssContentWidth - m_layoutWidth));
    }
    const QSize target(qRound(m_layoutWidth * dpr), qRound(shownHeight * dpr));
    if (target != m_view->size()) {
        m_cut = cssHeight > cap;
        m_cssHeight = shownHeight;
        m_view->resize(target);
        m_stableTicks = 0;
        return;
    }
    m_cut = cssHeight > cap;
    m_cssHeight = shownHeight;
    if (++m_stableTicks < stableTicksBeforeCapture) {
        return;
    }
    QImage image = m_view->grab().toImage();
    if (!hasDistinctRows(image) && m_stableTicks < maxTicksForContent) {
        return;
    }
    m_settle.stop();
    capture(std::move(image));
}

void PageRenderer::capture(QImage image) {
    const qint64 id = m_current.id;
    const qint64 serial = m_pageSerial;
    RenderResult result;
    result.id = id;
    result.ok = true;
    result.image = std::move(image);
    result.cssHeight = m_cssHeight;
    result.cut = m_cut;
    m_page->toPlainText([this, id, serial, result](const QString& text) mutable {
        // Not when the page was loaded again in the meantime.
        if (!m_busy || m_current.id != id || m_pageSerial != serial) {
            return;
        }
        result.text = text;
        finish(result);
    });
}

void PageRenderer::finish(RenderResult result) {
    m_deadline.stop();
    m_settle.stop();
    m_busy = false;
    Q_EMIT rendered(result);
    startNext();
}

}  // namespace vireo::preview
