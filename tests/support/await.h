#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>

#include <exception>
#include <optional>
#include <stdexcept>

namespace vireo::test {

// Runs the event loop until `task` ends and hands back its result or rethrows
// its failure (a plain blocking wait would swallow the exception and hang).
template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = 60000) {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result = true;
            } else {
                result = co_await std::move(task);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto runner = run();
    const QDeadlineTimer deadline(timeoutMs);
    while (!done) {
        if (deadline.hasExpired()) throw std::runtime_error("test::await: task did not finish in time");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace vireo::test
