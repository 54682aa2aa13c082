#pragma once

#include <QCoroTask>
#include <QObject>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include "core/utils/finish_for.h"

namespace vireo {

// How many operations that block the window are running. The root dims the
// window and takes every pointer input while it is above zero.
class BusyController final : public QObject {
    Q_OBJECT

public:
    explicit BusyController(QObject* parent = nullptr);
    ~BusyController() override;

    int state() const { return m_count; }
    void push();
    void pop();  // never below zero

    // Runs `action` under the counter: up before, down after, whether it
    // succeeded or failed; its result or failure reaches the caller unchanged.
    template <typename T>
    QCoro::Task<T> busy(QCoro::Task<T> action);

Q_SIGNALS:
    void stateChanged();

private:
    int m_count = 0;
};

namespace detail {

// How an action under the counter ended: its result, or its failure.
template <typename T>
struct BusyEnd {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr failure;
};

template <typename T>
QCoro::Task<void> keepEnd(QCoro::Task<T> action, std::shared_ptr<BusyEnd<T>> end) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(action);
            end->value = true;
        } else {
            end->value.emplace(co_await std::move(action));
        }
    } catch (...) {
        end->failure = std::current_exception();
    }
}

// The action runs without touching the counter; the counter is lowered
// through finishFor (only while it exists), and the caller gets the action's
// end either way.
template <typename T>
QCoro::Task<T> underCounter(BusyController* counter, QCoro::Task<T> action) {
    const auto end = std::make_shared<BusyEnd<T>>();
    QCoro::Task<void> lowering = finishFor(counter, keepEnd(std::move(action), end), [counter] { counter->pop(); });
    co_await std::move(lowering);
    if (end->failure) std::rethrow_exception(end->failure);
    if constexpr (std::is_void_v<T>) {
        co_return;
    } else {
        co_return std::move(*end->value);
    }
}

}  // namespace detail

template <typename T>
QCoro::Task<T> BusyController::busy(QCoro::Task<T> action) {
    push();
    return detail::underCounter(this, std::move(action));
}

}  // namespace vireo
