#include "core/services/job_cycle_gate.h"

namespace vireo {

bool JobCycleGate::tryEnter() {
    if (m_busy || m_closed) return false;
    m_busy = true;
    return true;
}

void JobCycleGate::leave() {
    m_busy = false;
    // Resumed on a later turn of the event loop, never inside the ending
    // cycle (this runs as its coroutine unwinds).
    QList<std::coroutine_handle<>> waiters;
    waiters.swap(m_idleWaiters);
    for (const std::coroutine_handle<> waiter : waiters) {
        QMetaObject::invokeMethod(&m_resumer, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

QCoro::Task<void> JobCycleGate::closeForShutdown() {
    m_closed = true;
    co_await whenIdle();
}

QCoro::Task<void> JobCycleGate::whenIdle() {
    while (m_busy) co_await IdleAwaiter{this};
}

}  // namespace vireo
