#pragma once

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace vireo {

// Questions that may block for as long as the system takes (a spooler, a
// firewall, a consent prompt), each on a thread of its own, whose answers
// come back on the thread of the object that asked, only while it exists.
// A member of that object; its end lets every answer still out go nowhere.
class ThreadAnswers final {
public:
    explicit ThreadAnswers(QObject* receiver) : m_shared(std::make_shared<Shared>()) {
        m_shared->receiver = receiver;
    }
    ThreadAnswers(const ThreadAnswers&) = delete;
    ThreadAnswers& operator=(const ThreadAnswers&) = delete;
    ~ThreadAnswers() {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->receiver = nullptr;
    }

    // `work()` runs on a new thread, which holds what it captures and ends
    // with it; `deliver(result)` runs on the receiver's thread afterwards.
    template <typename Work, typename Deliver>
    void ask(Work work, Deliver deliver) {
        std::thread([shared = m_shared, work = std::move(work), deliver = std::move(deliver)]() mutable {
            auto result = work();
            const std::lock_guard lock(shared->mutex);
            // Posted while the receiver is known to exist; Qt drops what is
            // still queued for an object once it is deleted.
            if (shared->receiver == nullptr) return;
            QMetaObject::invokeMethod(
                shared->receiver,
                [deliver = std::move(deliver), result = std::move(result)]() mutable { deliver(std::move(result)); },
                Qt::QueuedConnection);
        }).detach();
    }

private:
    struct Shared {
        std::mutex mutex;
        QObject* receiver = nullptr;  // cleared, under the mutex, at the end
    };
    std::shared_ptr<Shared> m_shared;
};

}  // namespace vireo
