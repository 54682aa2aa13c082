#include "core/network/printer_status_probe.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>

#include "core/utils/delete_later.h"
#include "core/network/socket_events.h"
#include "core/utils/waits.h"

namespace vireo {
namespace {

// Every answer byte carries bits 1 and 4 set and bits 0 and 7 clear.
constexpr quint8 kFixedMask = 0x93;
constexpr quint8 kFixedBits = 0x12;

constexpr quint8 kPrinterOffline = 0x08;      // status: bit 3
constexpr quint8 kCoverOpen = 0x04;           // offline cause: bit 2
constexpr quint8 kStoppedByPaperEnd = 0x20;   // offline cause: bit 5
constexpr quint8 kErrorOccurred = 0x40;       // offline cause: bit 6
constexpr quint8 kPaperNearEnd = 0x0C;        // paper sensor: bits 2–3
constexpr quint8 kPaperOut = 0x60;            // paper sensor: bits 5–6

constexpr char kDle = 0x10;
constexpr char kEot = 0x04;

bool wellFormed(std::optional<quint8> answer) { return !answer || (*answer & kFixedMask) == kFixedBits; }

}  // namespace

PrinterStatusProbe::PrinterStatusProbe(Timeouts timeouts) : m_timeouts(timeouts) {}

PrinterHealth PrinterStatusProbe::interpret(const PrinterStatusBytes& answers) {
    if (!answers.printer) return PrinterHealth::notSupported;
    if (!wellFormed(answers.printer) || !wellFormed(answers.offlineCause) || !wellFormed(answers.paperSensor)) {
        return PrinterHealth::notSupported;
    }
    // A request left unanswered says nothing: read as "no flag set".
    const quint8 cause = answers.offlineCause.value_or(kFixedBits);
    const quint8 paper = answers.paperSensor.value_or(kFixedBits);
    // Most specific first: an open cover or an empty roll also puts the
    // printer offline, and the operator needs to know which hand to lend.
    if ((cause & kCoverOpen) != 0) return PrinterHealth::coverOpen;
    if ((paper & kPaperOut) != 0 || (cause & kStoppedByPaperEnd) != 0) return PrinterHealth::paperOut;
    if ((cause & kErrorOccurred) != 0 || (*answers.printer & kPrinterOffline) != 0) return PrinterHealth::error;
    if ((paper & kPaperNearEnd) != 0) return PrinterHealth::paperNearEnd;
    return PrinterHealth::ready;
}

QCoro::Task<PrinterHealth> PrinterStatusProbe::probe(QString host, qint64 port) const {
    if (port < 1 || port > 65535) co_return PrinterHealth::noAnswer;
    const Timeouts timeouts = m_timeouts;

    // Deleted later so that a close in progress is not cut short.
    std::unique_ptr<QTcpSocket, DeleteLater> socket(new QTcpSocket());
    QTcpSocket* raw = socket.get();
    SocketEvents events(*raw);
    const auto broken = [raw] { return raw->state() != QAbstractSocket::ConnectedState; };

    raw->connectToHost(host, static_cast<quint16>(port));
    const bool settled = co_await waitUntil(
        &events, &SocketEvents::changed,
        [raw] {
            return raw->state() == QAbstractSocket::ConnectedState ||
                   raw->state() == QAbstractSocket::UnconnectedState;
        },
        QDeadlineTimer(timeouts.connect));
    if (!settled || raw->state() != QAbstractSocket::ConnectedState) {
        raw->abort();
        co_return PrinterHealth::noAnswer;
    }

    // One request at a time: some printers drop a request that arrives
    // while they are still answering the one before.
    QElapsedTimer held;
    held.start();
    PrinterStatusBytes answers;
    std::optional<quint8>* const slots[] = {&answers.printer, &answers.offlineCause, &answers.paperSensor};
    const char requests[] = {1, 2, 4};
    for (int i = 0; i < 3 && !broken(); ++i) {
        const auto left = timeouts.hold - std::chrono::milliseconds(held.elapsed());
        if (left <= std::chrono::milliseconds::zero()) break;
        const char request[] = {kDle, kEot, requests[i]};
        if (raw->write(request, sizeof request) != qint64(sizeof request)) break;
        co_await waitUntil(
            &events, &SocketEvents::changed, [&] { return raw->bytesAvailable() > 0 || broken(); },
            QDeadlineTimer(std::min(timeouts.answer, left)));
        char answer = 0;
        if (raw->bytesAvailable() == 0 || raw->read(&answer, 1) != 1) break;  // silent: ask no more
        *slots[i] = static_cast<quint8>(answer);
    }
    if (broken()) {
        raw->abort();
    } else {
        raw->disconnectFromHost();
    }
    co_return interpret(answers);
}

}  // namespace vireo
