#include "core/services/printer_lines.h"

namespace vireo {

PrinterLines::PrinterLines() = default;

PrinterLines::~PrinterLines() = default;

QString PrinterLines::keyOf(const PrinterEndpoint& endpoint) {
    return endpoint.host.trimmed().toLower() + QLatin1Char(':') + QString::number(endpoint.port);
}

bool PrinterLines::tryTake(const PrinterEndpoint& endpoint) {
    const QString key = keyOf(endpoint);
    // A writer already waiting goes first: a question can always wait a round.
    if (m_taken.contains(key) || !m_waiters.value(key).isEmpty()) return false;
    m_taken.insert(key);
    return true;
}

QCoro::Task<void> PrinterLines::take(PrinterEndpoint endpoint) {
    const QString key = keyOf(endpoint);
    while (m_taken.contains(key)) co_await FreeAwaiter{this, key};
    m_taken.insert(key);
}

void PrinterLines::release(const PrinterEndpoint& endpoint) {
    const QString key = keyOf(endpoint);
    m_taken.remove(key);
    // Resumed on a later turn of the event loop, never inside the releasing
    // code; the first to run takes the line, the others wait again.
    const QList<std::coroutine_handle<>> waiters = m_waiters.take(key);
    for (const std::coroutine_handle<> waiter : waiters) {
        QMetaObject::invokeMethod(&m_resumer, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

bool PrinterLines::isTaken(const PrinterEndpoint& endpoint) const { return m_taken.contains(keyOf(endpoint)); }

}  // namespace vireo
