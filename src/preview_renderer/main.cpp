// vireo-preview: draws the template preview's pages for the agent, in a
// process of its own. The web engine takes well over 100 MB and does not give
// it back while its process lives; here it lives only while the agent's
// templates screen needs it, and the agent's own memory never carries it.
//
// Protocol, one JSON object per line (UTF-8):
//   agent -> renderer  {"id": n, "html": "...", "width": css px, "dpr": ratio}
//   renderer -> agent  {"type": "ready"} once, when the engine has drawn its first (empty) page;
//                      {"type": "page", "id": n, "ok": true, "png": base64, "text": "...",
//                       "height": css px, "cut": bool}
//                      {"type": "page", "id": n, "ok": false, "error": "..."}
// The renderer ends when its standard input closes, so it never outlives the agent.

#include "preview_renderer/page_renderer.h"

#include <QApplication>
#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The answers go to a private copy of the standard output; the real one is
// pointed at the error stream, so that nothing the engine or Qt prints can
// break the protocol's lines.
std::FILE* takeAnswerChannel() {
#ifdef _WIN32
    const int fd = _dup(1);
    _dup2(2, 1);
    return _fdopen(fd, "wb");
#else
    // Close-on-exec: the engine's helper processes must not hold the channel
    // open after the renderer is gone.
    const int fd = fcntl(1, F_DUPFD_CLOEXEC, 3);
    dup2(2, 1);
    return fdopen(fd, "w");
#endif
}

void writeLine(std::FILE* out, const QJsonObject& message) {
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), out);
    std::fflush(out);
}

QJsonObject answerOf(const vireo::preview::RenderResult& result) {
    QJsonObject answer{{QStringLiteral("type"), QStringLiteral("page")},
                       {QStringLiteral("id"), result.id},
                       {QStringLiteral("ok"), result.ok}};
    if (!result.ok) {
        answer.insert(QStringLiteral("error"), result.error);
        return answer;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    result.image.save(&buffer, "PNG", 80);  // light compression: the image only crosses a pipe
    answer.insert(QStringLiteral("png"), QString::fromLatin1(png.toBase64()));
    answer.insert(QStringLiteral("text"), result.text);
    answer.insert(QStringLiteral("height"), result.cssHeight);
    answer.insert(QStringLiteral("cut"), result.cut);
    return answer;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::FILE* answers = takeAnswerChannel();
    if (answers == nullptr) {
        return 2;
    }
    // Never a window on the operator's desktop, whatever the agent's platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The pixel ratio comes with each page: the agent's own scaling settings
    // must not scale the renderer's view a second time.
    for (const char* scaling : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
                                "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_FONT_DPI"}) {
        qunsetenv(scaling);
    }
#ifndef _WIN32
    // Chromium refuses to start its sandbox as root and ends the whole
    // process; a root agent (a kiosk, a container) gets an unsandboxed
    // engine, which the page's own restrictions (no script, no network, no
    // files) still confine.
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
#endif
    // No GPU process: the page is drawn in software and read back as an image.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-gpu-compositing");
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // Without a software scene graph the engine's first view crashes off screen.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    vireo::preview::PageRenderer::registerScheme();

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    vireo::preview::PageRenderer renderer;
    bool ready = false;
    QObject::connect(&renderer, &vireo::preview::PageRenderer::rendered, &app,
                     [&](const vireo::preview::RenderResult& result) {
                         if (!ready && result.id == 0) {
                             ready = true;
                             writeLine(answers, QJsonObject{{QStringLiteral("type"), QStringLiteral("ready")}});
                             return;
                         }
                         writeLine(answers, answerOf(result));
                     });
    // A first empty page starts the engine's helper processes before the agent's first page.
    renderer.render({.id = 0, .html = QStringLiteral("<p>.</p>"), .cssWidth = 100, .devicePixelRatio = 1.0});

    // Standard input is read on a thread of its own (a blocking read works
    // on every platform); each line is handed to the event loop.
    std::thread reader([&app, &renderer] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line));
            if (!doc.isObject()) {
                continue;
            }
            const QJsonObject message = doc.object();
            vireo::preview::RenderRequest request{
                .id = message.value(QStringLiteral("id")).toInteger(),
                .html = message.value(QStringLiteral("html")).toString(),
                .cssWidth = message.value(QStringLiteral("width")).toInt(),
                .devicePixelRatio = message.value(QStringLiteral("dpr")).toDouble(1.0)};
            if (request.id <= 0) {
                continue;
            }
            QMetaObject::invokeMethod(&renderer, [&renderer, request] { renderer.render(request); },
                                      Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });

    const int status = QApplication::exec();
    reader.join();
    std::fclose(answers);
    return status;
}
