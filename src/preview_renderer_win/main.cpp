// vireo-preview.exe: draws the template preview's pages for the agent on
// Windows, in a process of its own, with the WebView2 runtime installed on
// the computer. It speaks the same protocol as the renderer of the other
// platforms (one JSON object per line, UTF-8):
//   agent -> renderer  {"id": n, "html": "...", "width": css px, "dpr": ratio}
//   renderer -> agent  {"type": "ready"} once the engine is up;
//                      {"type": "unavailable", "reason": "runtime"} as its only line when the computer has no
//                       WebView2 runtime (then it ends);
//                      {"type": "page", "id": n, "ok": true, "png": base64, "text": "...",
//                       "height": css px, "cut": bool}
//                      {"type": "page", "id": n, "ok": false, "error": "..."}
// It ends when its standard input closes, so it never outlives the agent.
//
//   vireo-preview.exe [--user-data-folder DIR]
// DIR holds the engine's profile (the agent passes one under its own local
// folder); without it, one under the user's temporary folder.

#include <windows.h>

#include <QByteArray>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <thread>

#include "WebView2.h"
#include "preview_renderer_win/webview_renderer.h"

namespace {

// A request line read by the input thread, handed to the window's thread.
constexpr UINT kLineMessage = WM_APP + 1;
constexpr UINT kInputClosedMessage = WM_APP + 2;

HANDLE g_answers = INVALID_HANDLE_VALUE;

void writeLine(const QJsonObject& message) {
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    DWORD written = 0;
    WriteFile(g_answers, line.constData(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// Reads the agent's lines and posts each to `thread`; posts the end when
// the input closes.
void readRequests(HANDLE input, DWORD thread) {
    QByteArray pending;
    char buffer[64 * 1024];
    DWORD read = 0;
    while (ReadFile(input, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        pending.append(buffer, static_cast<qsizetype>(read));
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            auto* line = new QByteArray(pending.left(end));
            pending.remove(0, end + 1);
            if (!PostThreadMessageW(thread, kLineMessage, 0, reinterpret_cast<LPARAM>(line))) delete line;
        }
    }
    PostThreadMessageW(thread, kInputClosedMessage, 0, 0);
}

QString userDataFolder(int argc, wchar_t** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (QString::fromWCharArray(argv[i]) == QStringLiteral("--user-data-folder")) {
            return QDir::toNativeSeparators(QString::fromWCharArray(argv[i + 1]));
        }
    }
    return QDir::toNativeSeparators(QDir::tempPath() + QStringLiteral("/vireo-preview"));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*command*/, int /*show*/) {
    // The answers have the standard output to themselves: whatever else
    // writes there goes to the error stream.
    g_answers = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));

    // Before anything else: is there a runtime to draw with at all?
    LPWSTR version = nullptr;
    const HRESULT found = GetAvailableCoreWebView2BrowserVersionString(nullptr, &version);
    const bool runtime = SUCCEEDED(found) && version != nullptr;
    CoTaskMemFree(version);
    if (!runtime) {
        writeLine(QJsonObject{{QStringLiteral("type"), QStringLiteral("unavailable")},
                              {QStringLiteral("reason"), QStringLiteral("runtime")}});
        return 0;
    }

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const QString folder = userDataFolder(argc, argv);
    LocalFree(argv);

    // The message queue exists before the input thread posts to it.
    MSG message{};
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    int status = 0;
    {
        vireo::preview::WebViewRenderer renderer(instance, folder, &writeLine);
        if (!renderer.start()) {
            CoUninitialize();
            return 3;
        }
        std::thread reader(readRequests, GetStdHandle(STD_INPUT_HANDLE), GetCurrentThreadId());
        reader.detach();
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (message.hwnd == nullptr && message.message == kLineMessage) {
                const std::unique_ptr<QByteArray> line(reinterpret_cast<QByteArray*>(message.lParam));
                renderer.handleRequest(*line);
                continue;
            }
            if (message.hwnd == nullptr && message.message == kInputClosedMessage) {
                PostQuitMessage(0);
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        status = static_cast<int>(message.wParam);
    }
    CoUninitialize();
    return status;
}
