#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/utils/waits.h"

namespace vireo {

namespace detail {

template <typename F, typename... Args>
QCoro::Task<void> runThen(F& then, Args&&... args) {
    if constexpr (std::is_same_v<std::invoke_result_t<F&, Args...>, QCoro::Task<void>>) {
        co_await then(std::forward<Args>(args)...);
    } else {
        then(std::forward<Args>(args)...);
    }
}

template <typename R, typename F, typename... Args>
QCoro::Task<R> answerOf(F& then, Args&&... args) {
    if constexpr (std::is_same_v<std::invoke_result_t<F&, Args...>, QCoro::Task<R>>) {
        co_return co_await then(std::forward<Args>(args)...);
    } else {
        co_return then(std::forward<Args>(args)...);
    }
}

}  // namespace detail

// Work that belongs to `owner` (a screen, a card): `task` runs on its own —
// it must not touch the owner — and `then` receives its result only while
// the owner still exists, on a turn of the event loop after the task ended.
// `then` may return a further Task<void> (itself built with finishFor), which
// the returned task waits for too. A failure of `task` calls `failed` (again
// only while the owner exists) and then reaches whoever awaits the returned
// task (spawn reports it). Code written this way needs no liveness check of
// its own: nothing of the owner is touched across an await.
template <typename T, typename Then, typename Failed = void (*)()>
QCoro::Task<void> finishFor(QObject* owner, QCoro::Task<T> task, Then then, Failed failed = nullptr) {
    const QPointer<QObject> guard(owner);
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            value = true;
        } else {
            value.emplace(co_await std::move(task));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // On a later turn of the event loop: what follows never runs inside the
    // destructor of an object whose end woke the awaited work (a view's
    // teardown resumes its waiters).
    co_await nextTurn();
    if (failure) {
        if constexpr (!std::is_same_v<Failed, void (*)()>) {
            if (guard) failed();
        } else {
            if (guard && failed != nullptr) failed();
        }
        std::rethrow_exception(failure);
    }
    if (!guard) co_return;
    if constexpr (std::is_void_v<T> || !std::is_invocable_v<Then&, T>) {
        co_await detail::runThen(then);  // a result the owner has no use for
    } else {
        co_await detail::runThen(then, std::move(*value));
    }
}

// The same for work whose caller waits for an answer (a command's, a
// status): `then` makes the answer from the task's result — or returns a
// Task<R> built the same way — only while the owner exists, on a later turn;
// once the owner is gone the answer is `orphaned`, and nothing of the owner
// is touched. A failure of `task` reaches the caller.
template <typename R, typename T, typename Then>
QCoro::Task<R> finishWith(QObject* owner, QCoro::Task<T> task, Then then, R orphaned) {
    const QPointer<QObject> guard(owner);
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            value = true;
        } else {
            value.emplace(co_await std::move(task));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_await nextTurn();  // as finishFor: never inside the end of what woke the task
    if (failure) std::rethrow_exception(failure);
    if (!guard) co_return orphaned;
    if constexpr (std::is_void_v<T> || !std::is_invocable_v<Then&, T>) {
        co_return co_await detail::answerOf<R>(then);
    } else {
        co_return co_await detail::answerOf<R>(then, std::move(*value));
    }
}

// An answer that needs no wait, where a Task<R> is expected.
template <typename R>
QCoro::Task<R> answerNow(R answer) {
    co_return answer;
}

// `answer`, once `work` has ended (its failure reaches the caller instead).
template <typename R>
QCoro::Task<R> answerAfter(QCoro::Task<void> work, R answer) {
    co_await std::move(work);
    co_return answer;
}

// Why `work` failed (its exception's text), or nothing when it succeeded:
// for owners that show a failure rather than report it.
inline QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<void> work) {
    try {
        co_await std::move(work);
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

// A task that has already ended: what an action returns when it has nothing
// to wait for.
inline QCoro::Task<void> nothingToWaitFor() {
    co_return;
}

}  // namespace vireo
