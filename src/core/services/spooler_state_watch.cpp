#include "core/services/spooler_state_watch.h"

#include <QMetaObject>
#include <QTimer>

#include <mutex>
#include <thread>
#include <utility>

#include "core/platform/raw_spooler.h"

namespace vireo {

struct SpoolerStateWatch::Shared {
    std::mutex mutex;
    SpoolerStateWatch* receiver = nullptr;  // cleared, under the mutex, before it is deleted
    bool asking = false;
    std::shared_ptr<RawSpooler> spooler;
};

SpoolerStateWatch::SpoolerStateWatch(std::shared_ptr<RawSpooler> spooler, std::chrono::milliseconds interval,
                                     QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_timer(new QTimer(this)) {
    m_shared->spooler = std::move(spooler);
    m_shared->receiver = this;
    m_timer->setInterval(interval);
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, &SpoolerStateWatch::ask);
}

SpoolerStateWatch::~SpoolerStateWatch() {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->receiver = nullptr;
}

void SpoolerStateWatch::start(QString printerName) {
    m_printer = std::move(printerName);
    m_timer->start();
    ask();
}

void SpoolerStateWatch::stop() {
    m_timer->stop();
    m_printer.clear();
}

bool SpoolerStateWatch::isWatching() const { return m_timer->isActive(); }

void SpoolerStateWatch::ask() {
    if (m_printer.isEmpty()) return;
    {
        const std::lock_guard lock(m_shared->mutex);
        // A spooler still busy with the last question is not asked again:
        // questions never pile up behind one that hangs.
        if (m_shared->asking) return;
        m_shared->asking = true;
    }
    // Detached: it holds what it uses and ends with its one question.
    std::thread([shared = m_shared, printer = m_printer] {
        std::optional<SpoolerPrinterState> state;
        try {
            state = shared->spooler->printerState(printer.toStdString());
        } catch (...) {
            state.reset();  // a spooler layer that throws could not say
        }
        const std::lock_guard lock(shared->mutex);
        shared->asking = false;
        // Posted while the receiver is known to exist; Qt drops what is
        // still pending for an object once it is deleted.
        if (shared->receiver == nullptr) return;
        SpoolerStateWatch* receiver = shared->receiver;
        QMetaObject::invokeMethod(
            receiver,
            [receiver, printer, state] {
                // An answer about a printer no longer watched is dropped.
                if (printer == receiver->m_printer) Q_EMIT receiver->answered(printer, state);
            },
            Qt::QueuedConnection);
    }).detach();
}

}  // namespace vireo
