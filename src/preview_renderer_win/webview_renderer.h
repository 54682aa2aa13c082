#pragma once

#include <windows.h>

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

#include "WebView2.h"
#include "preview_renderer_win/com_callback.h"

namespace vireo::preview {

// Draws the agent's pages in a WebView2 controller hosted by a window of the
// renderer's own that nobody sees, one page at a time, and hands each back as
// the protocol's answer. Lives on the thread that runs the message loop (the
// engine calls back on it).
class WebViewRenderer final {
public:
    using Answer = std::function<void(const QJsonObject&)>;

    // `userDataFolder` is where the engine keeps its profile.
    WebViewRenderer(HINSTANCE instance, QString userDataFolder, Answer answer);
    ~WebViewRenderer();
    WebViewRenderer(const WebViewRenderer&) = delete;
    WebViewRenderer& operator=(const WebViewRenderer&) = delete;

    // Creates the environment and the controller; answers "ready" once both
    // are there. False when it could not even be asked for; a later failure
    // ends the message loop (the agent sees the renderer end).
    bool start();
    // One request line of the agent.
    void handleRequest(const QByteArray& line);
    HWND window() const { return m_window; }

private:
    struct Request {
        qint64 id = 0;
        int width = 0;
        double pixelRatio = 1.0;
    };

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HRESULT environmentCreated(HRESULT result, ICoreWebView2Environment* environment);
    HRESULT controllerCreated(HRESULT result, ICoreWebView2Controller* controller);
    HRESULT navigationStarting(ICoreWebView2NavigationStartingEventArgs* args);
    HRESULT navigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args);
    HRESULT resourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args);
    void measure(qint64 id);
    void capture(qint64 id);
    void readText(qint64 id);
    void fail(qint64 id, const QString& why);
    void startFailed(const QString& what, HRESULT result);
    void setBounds(int pixelWidth, int pixelHeight);

    HINSTANCE m_instance;
    QString m_userDataFolder;
    Answer m_answer;
    HWND m_window = nullptr;
    ComRef<ICoreWebView2Environment> m_environment;
    ComRef<ICoreWebView2Controller> m_controller;
    ComRef<ICoreWebView2> m_webview;
    std::optional<Request> m_current;
    // The page's own load, between NavigateToString and its start.
    bool m_pageLoadPending = false;
    UINT64 m_pageNavigation = 0;
    bool m_pageNavigationKnown = false;
    bool m_cut = false;
    int m_cssHeight = 0;
    QString m_text;
};

}  // namespace vireo::preview
