#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>

namespace vireo {

// A one-shot event a coroutine can wait for: the first fire() wins and later
// ones are ignored. The waiter is resumed on the next turn of the event loop,
// never inside the signal handler that fired it, so it may freely delete the
// object whose signal fired.
class Latch {
public:
    void fire() {
        if (m_fired) return;
        m_fired = true;
        if (m_waiter) {
            const std::coroutine_handle<> waiter = m_waiter;
            m_waiter = {};
            QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); },
                                      Qt::QueuedConnection);
        }
    }
    bool fired() const { return m_fired; }

    bool await_ready() const noexcept { return m_fired; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_waiter = waiter; }
    void await_resume() const noexcept {}

private:
    bool m_fired = false;
    std::coroutine_handle<> m_waiter;
};

}  // namespace vireo
