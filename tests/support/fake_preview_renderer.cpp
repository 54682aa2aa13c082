// A stand-in for vireo-preview that speaks its line protocol and misbehaves
// on demand, so that the agent's side can be tested where no engine exists
// (and under Wine).
//   fake-preview-renderer MODE_FILE [STARTS_FILE]
// MODE_FILE holds what the renderer does, read at each start (tests change
// it between starts):
//   ready        answers "ready", then draws every page (a white image as
//                wide as asked, its text "fake page")
//   unavailable  answers that the computer has no runtime, and ends
//   dies         answers "ready", then ends at the first page without answering
//   hangs        never answers, ends when its input closes
//   mute         answers "ready", then never answers a page
//   refuses      answers "ready", then says of every page that it could not draw it
//   stubborn     answers "ready", and stays when its input closes (until
//                killed), adding a byte to MODE_FILE.alive every 50 ms
//   exits        ends at once with an error, before any answer
// Each start appends a line to STARTS_FILE.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

void answer(const QJsonObject& message) {
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

QString page(int width, double ratio) {
    QImage image(static_cast<int>(std::lround(width * ratio)), static_cast<int>(std::lround(40 * ratio)),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc < 2) return 2;
    QFile modeFile(QString::fromLocal8Bit(argv[1]));
    if (!modeFile.open(QIODevice::ReadOnly)) return 2;
    const QByteArray mode = modeFile.readAll().trimmed();
    if (argc > 2) {
        QFile starts(QString::fromLocal8Bit(argv[2]));
        if (starts.open(QIODevice::Append)) starts.write(mode + '\n');
    }
    if (mode == "exits") return 3;
    if (mode == "unavailable") {
        answer(QJsonObject{{QStringLiteral("type"), QStringLiteral("unavailable")},
                           {QStringLiteral("reason"), QStringLiteral("runtime")}});
        return 0;
    }
    if (mode != "hangs") answer(QJsonObject{{QStringLiteral("type"), QStringLiteral("ready")}});
    std::string line;
    while (std::getline(std::cin, line)) {
        if (mode == "hangs" || mode == "mute" || mode == "stubborn") continue;
        if (mode == "dies") return 1;
        const QJsonObject request = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (mode == "refuses") {
            answer(QJsonObject{{QStringLiteral("type"), QStringLiteral("page")},
                               {QStringLiteral("id"), request.value(QStringLiteral("id"))},
                               {QStringLiteral("ok"), false}});
            continue;
        }
        answer(QJsonObject{{QStringLiteral("type"), QStringLiteral("page")},
                           {QStringLiteral("id"), request.value(QStringLiteral("id"))},
                           {QStringLiteral("ok"), true},
                           {QStringLiteral("png"), page(request.value(QStringLiteral("width")).toInt(),
                                                        request.value(QStringLiteral("dpr")).toDouble(1.0))},
                           {QStringLiteral("text"), QStringLiteral("fake page")},
                           {QStringLiteral("height"), 40},
                           {QStringLiteral("cut"), false}});
    }
    QFile alive(modeFile.fileName() + QStringLiteral(".alive"));
    while (mode == "stubborn" && alive.open(QIODevice::Append)) {
        alive.write(".");
        alive.close();
        QThread::msleep(50);
    }
    return 0;
}
