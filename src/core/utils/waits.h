#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <coroutine>

#include "core/utils/latch.h"

namespace vireo {

// The waits a coroutine of this code base uses; there are no others (no
// polling sleeps, no signal awaiters of QCoro's, no awaiters written by
// hand). Each resumes its waiter on a later turn of the event loop, never
// inside the handler of the signal that woke it, so the waiter may delete
// the sender. Which to use:
// - nextTurn(): let what is queued run first ("after the current frame");
// - nextSignal(): one emission of a signal, or the deadline;
// - waitUntil(): a condition, checked now and again after every emission of
//   a signal that may change it, up to the deadline.

// Resumes the caller on the next turn of the event loop.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};
inline NextTurn nextTurn() { return {}; }

// True when `sender` emitted `signal` before the deadline; false when the
// deadline came first or the sender was destroyed meanwhile. A deadline of
// QDeadlineTimer::Forever waits for the signal or the sender's end.
template <typename Sender, typename Signal>
QCoro::Task<bool> nextSignal(Sender* sender, Signal signal, QDeadlineTimer deadline) {
    if (sender == nullptr) co_return false;
    Latch woken;
    bool happened = false;
    // The connections belong to an object of this frame: they end with it,
    // whatever the sender does later.
    QObject connections;
    QObject::connect(sender, signal, &connections, [&happened, &woken] {
        happened = true;
        woken.fire();
    });
    QObject::connect(sender, &QObject::destroyed, &connections, [&woken] { woken.fire(); });
    QTimer timer;
    if (!deadline.isForever()) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &connections, [&woken] { woken.fire(); });
        timer.start(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
    }
    co_await woken.wait();
    co_return happened;
}

// True once `condition()` holds: checked at once, then after each emission
// of `signal` by `sender`. False when the deadline comes first or the sender
// is destroyed (the condition is then not asked again).
template <typename Sender, typename Signal, typename Condition>
QCoro::Task<bool> waitUntil(Sender* sender, Signal signal, Condition condition, QDeadlineTimer deadline) {
    const QPointer<QObject> watched(sender);
    while (!condition()) {
        if (deadline.hasExpired() || watched.isNull()) co_return false;
        co_await nextSignal(sender, signal, deadline);
        if (watched.isNull()) co_return false;
    }
    co_return true;
}

}  // namespace vireo
