#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>

namespace vireo {

// A one-shot event a coroutine can wait for with `co_await latch.wait()`: the
// first fire() wins and later ones are ignored. The waiter is resumed on the
// next turn of the event loop, never inside the signal handler that fired it,
// so it may freely delete the object whose signal fired.
class Latch {
public:
    Latch() = default;
    Latch(const Latch&) = delete;
    Latch& operator=(const Latch&) = delete;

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

    // The awaiter only points at the latch: the compiler may copy awaiters
    // into the coroutine frame, and a copy of the latch itself would never fire.
    struct Awaiter {
        Latch* latch;
        bool await_ready() const noexcept { return latch->m_fired; }
        void await_suspend(std::coroutine_handle<> waiter) const noexcept { latch->m_waiter = waiter; }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{this}; }

private:
    bool m_fired = false;
    std::coroutine_handle<> m_waiter;
};

}  // namespace vireo
