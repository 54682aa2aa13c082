#pragma once

#include <QCoroTask>
#include <QObject>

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

template <typename T>
QCoro::Task<T> BusyController::busy(QCoro::Task<T> action) {
    push();
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(action);
        } catch (...) {
            failure = std::current_exception();
        }
        pop();
        if (failure) std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        try {
            result = co_await std::move(action);
        } catch (...) {
            failure = std::current_exception();
        }
        pop();
        if (failure) std::rethrow_exception(failure);
        co_return std::move(*result);
    }
}

}  // namespace vireo
