#include "core/services/printer_lines.h"

#include "core/utils/waits.h"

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
    ++m_waiting[key];
    // In the order they came: each waiter is woken in the order it began to
    // wait, and the first to resume takes the line handed over.
    // Named, and holding only references: GCC 12 destroys a temporary with
    // a destructor twice when it sits in a co_await expression.
    const auto offered = [this, &key] { return m_offered.remove(key); };
    const bool handedOver =
        co_await waitUntil(&m_released, &Notifier::notified, offered, QDeadlineTimer(QDeadlineTimer::Forever));
    if (!handedOver) co_return;  // the lines went first
    if (--m_waiting[key] == 0) m_waiting.remove(key);
}

void PrinterLines::release(const PrinterEndpoint& endpoint) {
    const QString key = keyOf(endpoint);
    if (m_waiting.value(key) == 0) {
        m_taken.remove(key);
        return;
    }
    // Handed to a waiter, resumed on a later turn of the event loop (never
    // inside the releasing code); the line stays taken meanwhile.
    m_offered.insert(key);
    m_released.notify();
}

bool PrinterLines::isTaken(const PrinterEndpoint& endpoint) const { return m_taken.contains(keyOf(endpoint)); }

}  // namespace vireo
