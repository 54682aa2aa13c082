#include "core/services/spooler_queue.h"

#include <QMetaObject>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "core/platform/raw_spooler.h"

namespace vireo {

struct SpoolerQueue::Shared {
    struct Item {
        std::string printerName;
        QByteArray document;
        Done done;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Item> items;
    qsizetype queuedBytes = 0;
    bool stopping = false;
    bool running = false;
    QObject* receiver = nullptr;  // cleared, under the mutex, before it is deleted
    std::shared_ptr<RawSpooler> spooler;
    qsizetype maxQueuedBytes = 0;

    void run() {
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return stopping || !items.empty(); });
            if (stopping) return;
            Item item = std::move(items.front());
            items.pop_front();
            lock.unlock();
            bool printed = false;
            try {
                printed = spooler->sendRawBytes(
                    item.printerName,
                    std::string_view(item.document.constData(), static_cast<std::size_t>(item.document.size())));
            } catch (...) {
                printed = false;  // a spooler layer that throws printed nothing
            }
            lock.lock();
            queuedBytes -= item.document.size();
            // Posted while the receiver is known to exist; Qt drops what is
            // still pending for an object once it is deleted.
            if (receiver != nullptr) {
                QMetaObject::invokeMethod(
                    receiver, [done = std::move(item.done), printed] { done(printed); }, Qt::QueuedConnection);
            }
        }
    }
};

SpoolerQueue::SpoolerQueue(std::shared_ptr<RawSpooler> spooler, qsizetype maxQueuedBytes)
    : m_shared(std::make_shared<Shared>()), m_receiver(std::make_unique<QObject>()) {
    m_shared->spooler = std::move(spooler);
    m_shared->maxQueuedBytes = maxQueuedBytes;
    m_shared->receiver = m_receiver.get();
}

SpoolerQueue::~SpoolerQueue() {
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
        m_shared->receiver = nullptr;
        m_shared->items.clear();
    }
    m_shared->wake.notify_all();
}

bool SpoolerQueue::submit(std::string printerName, QByteArray document, Done done) {
    {
        const std::lock_guard lock(m_shared->mutex);
        if (m_shared->queuedBytes + document.size() > m_shared->maxQueuedBytes && m_shared->queuedBytes > 0) {
            return false;
        }
        m_shared->queuedBytes += document.size();
        m_shared->items.push_back({std::move(printerName), std::move(document), std::move(done)});
        if (!m_shared->running) {
            m_shared->running = true;
            // Detached: it holds what it uses, and ends once told to stop and
            // done with the call in progress.
            std::thread([shared = m_shared] { shared->run(); }).detach();
        }
    }
    m_shared->wake.notify_one();
    return true;
}

qsizetype SpoolerQueue::queuedBytes() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->queuedBytes;
}

}  // namespace vireo
