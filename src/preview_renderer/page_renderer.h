#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <deque>

class QWebEngineProfile;
class QWebEngineView;

namespace vireo::preview {

class GuardedPage;
class RequestGuard;

// One drawing asked for by the agent.
struct RenderRequest {
    qint64 id = 0;
    QString html = {};
    int cssWidth = 0;
    qreal devicePixelRatio = 1.0;
};

// What came of it: the whole page as an image (cut at maxCssHeight) and its
// plain text, or the reason it could not be drawn.
struct RenderResult {
    qint64 id = 0;
    bool ok = false;
    QString error = {};
    QImage image = {};
    QString text = {};
    int cssHeight = 0;
    bool cut = false;
};

// Serves the page being drawn under its own address, so that the page is a
// document of its own (no data: address with its size limit) and every other
// address can be refused.
class PageSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    explicit PageSchemeHandler(QObject* parent = nullptr);
    ~PageSchemeHandler() override;

    void setPage(const QUrl& url, const QByteArray& html);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QUrl m_url;
    QByteArray m_html;
};

// Draws pages one at a time in an off-screen view whose page runs no
// script and reaches nothing but itself.
class PageRenderer final : public QObject {
    Q_OBJECT

public:
    static constexpr int maxCssHeight = 12000;
    static constexpr int maxCssWidth = 4000;
    static constexpr int maxDevicePixels = 16000;

    // The scheme of the page's own address; registered before the application exists.
    static void registerScheme();

    explicit PageRenderer(QObject* parent = nullptr);
    ~PageRenderer() override;

    // Queues a drawing; a queued one not yet started is replaced.
    void render(const RenderRequest& request);

Q_SIGNALS:
    void rendered(const vireo::preview::RenderResult& result);

private:
    void startNext();
    void loadCurrent();
    void onUrlChanged(const QUrl& url);
    void retry(const QString& error);
    void onLoadFinished(bool ok);
    void settleTick();
    void capture(QImage image);
    void finish(RenderResult result);

    QWebEngineProfile* m_profile = nullptr;
    RequestGuard* m_guard = nullptr;
    PageSchemeHandler* m_handler = nullptr;
    GuardedPage* m_page = nullptr;
    QWebEngineView* m_view = nullptr;
    std::deque<RenderRequest> m_queue;
    RenderRequest m_current;
    bool m_busy = false;
    qint64 m_pageSerial = 0;
    QUrl m_pageUrl;
    int m_attempts = 0;
    int m_cssHeight = 0;
    // The width the page is laid out at: the requested one, or wider when
    // the content does not fit in it.
    int m_layoutWidth = 0;
    bool m_cut = false;
    int m_stableTicks = 0;
    QTimer m_settle;
    QTimer m_deadline;
};

}  // namespace vireo::preview
