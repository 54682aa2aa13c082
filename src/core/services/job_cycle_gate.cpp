#include "core/services/job_cycle_gate.h"

#include "core/utils/waits.h"

namespace vireo {

bool JobCycleGate::tryEnter() {
    if (m_busy || m_closed) return false;
    m_busy = true;
    return true;
}

void JobCycleGate::leave() {
    m_busy = false;
    // Its waiters resume on a later turn of the event loop, never inside the
    // ending cycle (this runs as its coroutine unwinds).
    m_left.notify();
}

QCoro::Task<void> JobCycleGate::closeForShutdown() {
    m_closed = true;
    co_await whenIdle();
}

QCoro::Task<void> JobCycleGate::whenIdle() {
    // Another cycle may start before a waiter resumes: it waits for that one too.
    co_await waitUntil(&m_left, &Notifier::notified, [this] { return !m_busy; },
                       QDeadlineTimer(QDeadlineTimer::Forever));
}

}  // namespace vireo
