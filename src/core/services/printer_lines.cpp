#include "core/services/printer_lines.h"

namespace vireo {

PrinterLines::PrinterLines() = default;

PrinterLines::~PrinterLines() = default;

QString PrinterLines::keyOf(const PrinterEndpoint& endpoint) {
    return endpoint.host.trimmed().toLower() + QLatin1Char(':') + QString::number(endpoint.port);
}

bool PrinterLines::tryTake(const PrinterEndpoint& endpoint) {
    // A write waiting for the line keeps it taken: a question never goes
    // ahead of it.
    const QString key = keyOf(endpoint);
    if (m_taken.contains(key)) return false;
    m_taken.insert(key);
    return true;
}

QCoro::Task<void> PrinterLines::take(PrinterEndpoint endpoint) {
    const QString key = keyOf(endpoint);
    if (!m_taken.contains(key)) {
        m_taken.insert(key);
        co_return;
    }
    // A named awaiter: GCC 12 destroys a temporary one holding a string twice.
    HandOver handOver{this, key};
    co_await handOver;
}

void PrinterLines::release(const PrinterEndpoint& endpoint) {
    const QString key = keyOf(endpoint);
    const auto waiting = m_waiters.find(key);
    if (waiting == m_waiters.end() || waiting->isEmpty()) {
        m_taken.remove(key);
        return;
    }
    // Handed to the first waiter, resumed on a later turn of the event loop
    // (never inside the releasing code); the line stays taken meanwhile.
    const std::coroutine_handle<> next = waiting->takeFirst();
    if (waiting->isEmpty()) m_waiters.erase(waiting);
    QMetaObject::invokeMethod(&m_resumer, [next] { next.resume(); }, Qt::QueuedConnection);
}

bool PrinterLines::isTaken(const PrinterEndpoint& endpoint) const { return m_taken.contains(keyOf(endpoint)); }

}  // namespace vireo
