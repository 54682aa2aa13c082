/*
 * Turns one JSON request line at a time into a PNG of an HTML page, driving WebView2 through a
 * chain of asynchronous steps. The start goes through environmentCreated and controllerCreated to
 * the "ready" answer; after that handleRequest loads a page, navigationCompleted calls measure, a
 * timer message calls readText, and capture sends the result. m_current holds the page under way:
 * while it is set further requests are refused, and capture or fail clears it. Since measure,
 * readText and capture finish in callbacks, they compare m_current with the id they began with
 * before going on. The state has no locks because everything runs on the message-loop thread.
 */
#include "preview_renderer_win/webview_renderer.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <utility>

#include "preview_renderer_win/page_policy.h"

namespace vireo::preview {

namespace {

using EnvironmentCompleted =
    ComCallback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;
using ControllerCompleted =
    ComCallback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
using NavigationStarting =
    ComCallback<ICoreWebView2NavigationStartingEventHandler, IID_ICoreWebView2NavigationStartingEventHandler,
                ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;
using NavigationCompleted =
    ComCallback<ICoreWebView2NavigationCompletedEventHandler, IID_ICoreWebView2NavigationCompletedEventHandler,
                ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>;
using ResourceRequested =
    ComCallback<ICoreWebView2WebResourceRequestedEventHandler, IID_ICoreWebView2WebResourceRequestedEventHandler,
                ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>;
using DevToolsCompleted =
    ComCallback<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler,
                IID_ICoreWebView2CallDevToolsProtocolMethodCompletedHandler, HRESULT, LPCWSTR>;
using CaptureCompleted = ComCallback<ICoreWebView2CapturePreviewCompletedHandler,
                                     IID_ICoreWebView2CapturePreviewCompletedHandler, HRESULT>;

// Used for both RegisterClassExW and CreateWindowExW; the two must agree or no window is made.
const wchar_t* const kWindowClass = L"VireoPreviewHost";
// The page is laid out at this height before it is measured.
constexpr int kFirstCssHeight = 600;
// How long a resized page gets to be drawn again at its new size.
constexpr UINT kSettleMs = 100;
// Identifies the settle timer in SetTimer, WM_TIMER and KillTimer. With a single id, setting it
// again replaces a running timer instead of adding a second.
constexpr UINT_PTR kCaptureTimer = 1;

// Null gives an empty string, so callers can pass on the engine's text without first checking that
// the call behind it succeeded.
QString fromWide(LPCWSTR text) {
    return text != nullptr ? QString::fromWCharArray(text) : QString();
}

// A string the engine allocated, freed with the allocator it used.
QString takeWide(LPWSTR text) {
    // Copied before the memory is freed. CoTaskMemFree accepts null, so a getter that failed and
    // left its pointer null needs no case of its own.
    QString value = fromWide(text);
    CoTaskMemFree(text);
    return value;
}

// The cast keeps a failure code, which is negative as an HRESULT, to eight hex digits: E_FAIL
// becomes 0x80004005.
QString hresultText(HRESULT result) {
    return QStringLiteral("0x%1").arg(static_cast<quint32>(result), 8, 16, QLatin1Char('0'));
}

}  // namespace

WebViewRenderer::WebViewRenderer(HINSTANCE instance, QString userDataFolder, Answer answer)
    : m_instance(instance), m_userDataFolder(std::move(userDataFolder)), m_answer(std::move(answer)) {}

WebViewRenderer::~WebViewRenderer() {
    // Close comes first, while the window and the references still exist: it shuts the view down
    // and makes it release its event handlers, which hold a raw this. The window goes last because
    // the controller is hosted in it.
    if (m_controller) m_controller->Close();
    m_webview.reset();
    m_controller.reset();
    m_environment.reset();
    if (m_window != nullptr) DestroyWindow(m_window);
}

LRESULT CALLBACK WebViewRenderer::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kCaptureTimer) {
        // A Windows timer repeats until it is killed, so this makes it fire once for each SetTimer
        // in measure.
        KillTimer(window, kCaptureTimer);
        auto* self = reinterpret_cast<WebViewRenderer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // The pointer is null until start has stored it, and m_current is empty when no page is
        // under way; in both cases the tick does nothing.
        if (self != nullptr && self->m_current) self->readText(self->m_current->id);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Returns before the engine exists. The callbacks need the caller's message loop to run, so true
// means just that the request was accepted.
bool WebViewRenderer::start() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &WebViewRenderer::windowProc;
    windowClass.hInstance = m_instance;
    windowClass.lpszClassName = kWindowClass;
    // A failed registration is not reported here: without the class, CreateWindowExW below fails
    // and that is reported.
    RegisterClassExW(&windowClass);
    // A window of its own that is never seen: off the screen, out of the
    // taskbar, never activated. It is shown (to the window manager) because an
    // engine in a hidden window stops drawing.
    m_window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kWindowClass, L"", WS_POPUP, -32000, -32000,
                               kFirstCssHeight, kFirstCssHeight, nullptr, nullptr, m_instance, nullptr);
    if (m_window == nullptr) {
        startFailed(QStringLiteral("CreateWindowExW"), HRESULT_FROM_WIN32(GetLastError()));
        return false;
    }
    // windowProc is static and finds its object through this slot, which is still empty for the
    // messages sent during CreateWindowExW.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ShowWindow(m_window, SW_SHOWNOACTIVATE);

    const std::wstring folder = m_userDataFolder.toStdWString();
    const HRESULT asked = withCallback<EnvironmentCompleted>(
        [this](HRESULT result, ICoreWebView2Environment* environment) {
            return environmentCreated(result, environment);
        },
        [&folder](EnvironmentCompleted* callback) {
            // The first null picks the installed WebView2 runtime. The local folder can be
            // captured by reference because this call is made before withCallback hands back its
            // result.
            return CreateCoreWebView2EnvironmentWithOptions(nullptr, folder.c_str(), nullptr, callback);
        });
    if (FAILED(asked)) {
        startFailed(QStringLiteral("CreateCoreWebView2EnvironmentWithOptions"), asked);
        return false;
    }
    return true;
}

// Reports the failure and ends the message loop with exit code 3. It has to run on the loop's
// thread, as PostQuitMessage posts to the queue of the thread that calls it.
void WebViewRenderer::startFailed(const QString& what, HRESULT result) {
    // On Windows wchar_t is 16 bits wide, so a QString's UTF-16 data can be printed with %ls. The
    // temporary string from hresultText lives until the call has returned.
    fwprintf(stderr, L"vireo-preview: %ls: %ls\n", reinterpret_cast<const wchar_t*>(what.utf16()),
             reinterpret_cast<const wchar_t*>(hresultText(result).utf16()));
    PostQuitMessage(3);
}

// Second step of the start. It returns S_OK even after a failure, since startFailed has already
// dealt with it and the loop is about to end.
HRESULT WebViewRenderer::environmentCreated(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || environment == nullptr) {
        startFailed(QStringLiteral("environment"), result);
        return S_OK;
    }
    // Kept for longer than the start: resourceRequested builds its refusals from the environment.
    m_environment.assign(environment);
    const HRESULT asked = withCallback<ControllerCompleted>(
        [this](HRESULT created, ICoreWebView2Controller* controller) { return controllerCreated(created, controller); },
        [this](ControllerCompleted* callback) {
            return m_environment->CreateCoreWebView2Controller(m_window, callback);
        });
    if (FAILED(asked)) startFailed(QStringLiteral("CreateCoreWebView2Controller"), asked);
    return S_OK;
}

HRESULT WebViewRenderer::controllerCreated(HRESULT result, ICoreWebView2Controller* controller) {
    if (FAILED(result) || controller == nullptr) {
        startFailed(QStringLiteral("controller"), result);
        return S_OK;
    }
    // Stored before m_webview is obtained, because handleRequest tests m_webview alone and then
    // uses both.
    m_controller.assign(controller);
    if (FAILED(m_controller->get_CoreWebView2(m_webview.put())) || !m_webview) {
        startFailed(QStringLiteral("get_CoreWebView2"), E_FAIL);
        return S_OK;
    }
    // The page is the server's ticket as it is: it runs nothing, opens
    // nothing, and offers none of a browser's own tools.
    ComRef<ICoreWebView2Settings> settings;
    // The one setting whose failure stops the start, as the page must not run scripts. The
    // settings after it are best effort.
    if (FAILED(m_webview->get_Settings(settings.put())) || !settings ||
        FAILED(settings->put_IsScriptEnabled(FALSE))) {
        startFailed(QStringLiteral("put_IsScriptEnabled"), E_FAIL);
        return S_OK;
    }
    settings->put_AreDefaultScriptDialogsEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    // This takes the DevTools window away from the keyboard and menus. The DevTools protocol calls
    // in measure and readText do not depend on it.
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_IsWebMessageEnabled(FALSE);
    // The agent gives the scale of each page; the monitor's is not followed.
    ComRef<ICoreWebView2Controller3> scaled;
    // A later interface than the basic controller, so it is asked for: an engine without it goes
    // on without this setting.
    if (SUCCEEDED(m_controller->QueryInterface(IID_ICoreWebView2Controller3,
                                               reinterpret_cast<void**>(scaled.put())))) {
        scaled->put_ShouldDetectMonitorScaleChanges(FALSE);
    }

    // One token serves all three registrations, because the handlers stay for the life of the view
    // and are not removed one by one.
    EventRegistrationToken token{};
    const HRESULT guarded =
        withCallback<NavigationStarting>(
            [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) { return navigationStarting(args); },
            [this, &token](NavigationStarting* callback) { return m_webview->add_NavigationStarting(callback, &token); });
    const HRESULT completed = withCallback<NavigationCompleted>(
        [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) { return navigationCompleted(args); },
        [this, &token](NavigationCompleted* callback) { return m_webview->add_NavigationCompleted(callback, &token); });
    // Nothing the page names is fetched: no network, no files.
    HRESULT filtered = m_webview->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    // WebResourceRequested is raised for addresses that match a filter, so the handler is of use
    // only once the filter is in place.
    if (SUCCEEDED(filtered)) {
        filtered = withCallback<ResourceRequested>(
            [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) { return resourceRequested(args); },
            [this, &token](ResourceRequested* callback) {
                return m_webview->add_WebResourceRequested(callback, &token);
            });
    }
    if (FAILED(guarded) || FAILED(completed) || FAILED(filtered)) {
        startFailed(QStringLiteral("handlers"), FAILED(guarded) ? guarded : FAILED(completed) ? completed : filtered);
        return S_OK;
    }
    m_controller->put_IsVisible(TRUE);
    // Sent last, so that the navigation and resource handlers are in place before the agent is
    // told it can send a page.
    m_answer(QJsonObject{{QStringLiteral("type"), QStringLiteral("ready")}});
    return S_OK;
}

// Lets the page's own load through and uses up the permission: handleRequest sets
// m_pageLoadPending and this clears it, so later navigations are cancelled until the next request.
// m_current is tested as well because a NavigateToString that fails at once clears the page but
// leaves the flag set.
HRESULT WebViewRenderer::navigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR uri = nullptr;
    args->get_Uri(&uri);
    const QString address = takeWide(uri);
    if (!allowsNavigation(m_pageLoadPending && m_current.has_value(), address)) {
        args->put_Cancel(TRUE);
        return S_OK;
    }
    m_pageLoadPending = false;
    // Remembered so that navigationCompleted can tell the end of this load from that of another.
    // If the id cannot be read, the comparison there is skipped.
    m_pageNavigationKnown = SUCCEEDED(args->get_NavigationId(&m_pageNavigation));
    return S_OK;
}

HRESULT WebViewRenderer::navigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args) {
    UINT64 navigation = 0;
    // A cancelled navigation also completes, as a failure. Without the id check, a link or refresh
    // stopped in navigationStarting would make the page under way fail.
    if (!m_current || (m_pageNavigationKnown && (FAILED(args->get_NavigationId(&navigation)) ||
                                                 navigation != m_pageNavigation))) {
        return S_OK;  // one that was cancelled
    }
    BOOL success = FALSE;
    args->get_IsSuccess(&success);
    if (!success) {
        COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
        args->get_WebErrorStatus(&status);
        fail(m_current->id, QStringLiteral("la página no se cargó (%1)").arg(static_cast<int>(status)));
        return S_OK;
    }
    measure(m_current->id);
    return S_OK;
}

// Refuses a fetch by answering it here: once a 403 response is set, the engine does not go to the
// network. Addresses with data: or about: pass, so images embedded in the page still show. An
// address that could not be read is empty, matches neither prefix and is refused too.
HRESULT WebViewRenderer::resourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComRef<ICoreWebView2WebResourceRequest> request;
    LPWSTR uri = nullptr;
    if (SUCCEEDED(args->get_Request(request.put())) && request) request->get_Uri(&uri);
    const QString address = takeWide(uri);
    if (address.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive) ||
        address.startsWith(QStringLiteral("about:"), Qt::CaseInsensitive)) {
        return S_OK;
    }
    ComRef<ICoreWebView2WebResourceResponse> refusal;
    if (SUCCEEDED(m_environment->CreateWebResourceResponse(nullptr, 403, L"Forbidden", L"", refusal.put()))) {
        args->put_Response(refusal.get());
    }
    return S_OK;
}

// Sizes are in device pixels. The window and the view change together, and WS_POPUP has no frame,
// so the view fills the window exactly. SWP_NOZORDER makes the null second argument be ignored.
void WebViewRenderer::setBounds(int pixelWidth, int pixelHeight) {
    SetWindowPos(m_window, nullptr, -32000, -32000, pixelWidth, pixelHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    m_controller->put_Bounds(RECT{0, 0, pixelWidth, pixelHeight});
}

// A line that is not a JSON object carries no id to answer to and is dropped. An engine not yet
// ready or already busy is answered with a failure. Otherwise the request becomes m_current and
// its load begins; the answer comes later, from capture or fail.
void WebViewRenderer::handleRequest(const QByteArray& line) {
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject()) return;
    const QJsonObject request = document.object();
    const qint64 id = request.value(QStringLiteral("id")).toInteger();
    if (!m_webview) {
        fail(id, QStringLiteral("el motor aún no está listo"));
        return;
    }
    if (m_current) {
        fail(id, QStringLiteral("otra página se está dibujando"));
        return;
    }
    // Values out of range are brought into it, not refused: a missing dpr gives 1.0 and a dpr of 8
    // gives 4.0, while a missing width reads as 0 and becomes 16.
    const double ratio = std::clamp(request.value(QStringLiteral("dpr")).toDouble(1.0), 0.5, 4.0);
    const int width = std::clamp(request.value(QStringLiteral("width")).toInt(), 16, 4000);
    // Set before the load is asked for, since navigationStarting cancels everything while there is
    // no current page.
    m_current = Request{.id = id, .width = width, .pixelRatio = ratio};
    ComRef<ICoreWebView2Controller3> scaled;
    if (SUCCEEDED(m_controller->QueryInterface(IID_ICoreWebView2Controller3,
                                               reinterpret_cast<void**>(scaled.put())))) {
        scaled->put_RasterizationScale(ratio);
    }
    // A width of 576 at ratio 1.5 gives a view of 864 by 900 device pixels: 576 by 600 CSS pixels
    // at that scale.
    setBounds(static_cast<int>(std::lround(width * ratio)), static_cast<int>(std::lround(kFirstCssHeight * ratio)));
    m_pageLoadPending = true;
    // Forgets the id of the previous page's load, so that the new one is not compared with it.
    m_pageNavigationKnown = false;
    const std::wstring html = request.value(QStringLiteral("html")).toString().toStdWString();
    const HRESULT navigated = m_webview->NavigateToString(html.c_str());
    // A call that fails here starts no load, so no event will follow and the request is answered
    // now.
    if (FAILED(navigated)) fail(id, QStringLiteral("NavigateToString: %1").arg(hresultText(navigated)));
}

// Asks the DevTools protocol for the size of the laid-out content, resizes the view to fit it and
// sets the timer that leads to readText.
void WebViewRenderer::measure(qint64 id) {
    const HRESULT asked = withCallback<DevToolsCompleted>(
        [this, id](HRESULT result, LPCWSTR json) {
            // The page may have been answered or replaced while the engine worked; a result that
            // belongs to another id is dropped.
            if (!m_current || m_current->id != id) return S_OK;
            // A null or unreadable json becomes an empty object here, which the check below turns
            // into a failure.
            const QJsonObject metrics = QJsonDocument::fromJson(fromWide(json).toUtf8()).object();
            const QJsonObject content = metrics.value(QStringLiteral("cssContentSize")).toObject();
            if (FAILED(result) || content.isEmpty()) {
                fail(id, QStringLiteral("no se pudo medir la página (%1)").arg(hresultText(result)));
                return S_OK;
            }
            const PageBounds bounds =
                pageBounds(m_current->width, m_current->pixelRatio, content.value(QStringLiteral("width")).toDouble(),
                           content.value(QStringLiteral("height")).toDouble());
            // Kept in members because the answer that carries them is built later, in capture.
            m_cut = bounds.cut;
            m_cssHeight = bounds.cssHeight;
            setBounds(bounds.pixelWidth, bounds.pixelHeight);
            // Drawn again at its size before it is captured.
            SetTimer(m_window, kCaptureTimer, kSettleMs, nullptr);
            return S_OK;
        },
        [this](DevToolsCompleted* callback) {
            return m_webview->CallDevToolsProtocolMethod(L"Page.getLayoutMetrics", L"{}", callback);
        });
    if (FAILED(asked)) fail(id, QStringLiteral("Page.getLayoutMetrics: %1").arg(hresultText(asked)));
}

// Runs when the settle timer fires. A failed read and a refused call both still lead to capture,
// with an empty text in the answer.
void WebViewRenderer::readText(qint64 id) {
    // The page's plain text, through the engine's own tools: the page's
    // scripts stay off. A page whose text cannot be read is still shown.
    const HRESULT asked = withCallback<DevToolsCompleted>(
        [this, id](HRESULT result, LPCWSTR json) {
            if (!m_current || m_current->id != id) return S_OK;
            // Cleared first, so that a failed read cannot send the previous page's text with this
            // one.
            m_text.clear();
            if (SUCCEEDED(result)) {
                const QJsonObject answer = QJsonDocument::fromJson(fromWide(json).toUtf8()).object();
                // The protocol wraps the value: {"result":{"type":"string","value":"Total"}} gives
                // Total. If a level is missing, the lookups end in an empty string.
                m_text = answer.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toString();
            }
            capture(id);
            return S_OK;
        },
        [this](DevToolsCompleted* callback) {
            return m_webview->CallDevToolsProtocolMethod(
                L"Runtime.evaluate", L"{\"expression\":\"document.body ? document.body.innerText : ''\","
                                     L"\"returnByValue\":true}",
                callback);
        });
    if (FAILED(asked)) {
        m_text.clear();
        capture(id);
    }
}

void WebViewRenderer::capture(qint64 id) {
    // Shared by both lambdas so that the stream outlives this function: the engine writes to it
    // after capture has returned, and the completion callback then reads it.
    auto stream = std::make_shared<ComRef<IStream>>();
    // TRUE ties the memory to the stream, which frees it with its last reference; no GlobalFree is
    // needed.
    HRESULT made = CreateStreamOnHGlobal(nullptr, TRUE, stream->put());
    if (FAILED(made)) {
        fail(id, QStringLiteral("CreateStreamOnHGlobal: %1").arg(hresultText(made)));
        return;
    }
    const HRESULT asked = withCallback<CaptureCompleted>(
        [this, id, stream](HRESULT result) {
            if (!m_current || m_current->id != id) return S_OK;
            HGLOBAL memory = nullptr;
            STATSTG stat{};
            // The length comes from Stat because the memory block can be larger than what was
            // written to the stream.
            if (FAILED(result) || FAILED(GetHGlobalFromStream(stream->get(), &memory)) ||
                FAILED((*stream)->Stat(&stat, STATFLAG_NONAME))) {
                fail(id, QStringLiteral("CapturePreview: %1").arg(hresultText(result)));
                return S_OK;
            }
            const void* bytes = GlobalLock(memory);
            // QByteArray makes its own copy, so the block can be unlocked straight after.
            const QByteArray png(static_cast<const char*>(bytes), static_cast<qsizetype>(stat.cbSize.QuadPart));
            GlobalUnlock(memory);
            const QJsonObject answer{{QStringLiteral("type"), QStringLiteral("page")},
                                     {QStringLiteral("id"), id},
                                     {QStringLiteral("ok"), true},
                                     {QStringLiteral("png"), QString::fromLatin1(png.toBase64())},
                                     {QStringLiteral("text"), m_text},
                                     {QStringLiteral("height"), m_cssHeight},
                                     {QStringLiteral("cut"), m_cut}};
            // Cleared before the answer goes out, so that a request made in reply, even from
            // inside m_answer, finds the renderer free.
            m_current.reset();
            m_answer(answer);
            return S_OK;
        },
        [this, stream](CaptureCompleted* callback) {
            return m_webview->CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_PNG, stream->get(), callback);
        });
    if (FAILED(asked)) fail(id, QStringLiteral("CapturePreview: %1").arg(hresultText(asked)));
}

// Answers a request with an error and frees the renderer if that request is the page under way.
// The id test lets a request with another id be refused while the current page goes on.
void WebViewRenderer::fail(qint64 id, const QString& why) {
    if (m_current && m_current->id == id) m_current.reset();
    m_answer(QJsonObject{{QStringLiteral("type"), QStringLiteral("page")},
                         {QStringLiteral("id"), id},
                         {QStringLiteral("ok"), false},
                         {QStringLiteral("error"), why}});
}

}  // namespace vireo::preview
