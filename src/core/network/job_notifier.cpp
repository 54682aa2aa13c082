/*
 * Emits tick from a repeating timer, plus one queued tick per start(), until dispose() silences
 * both for good.
 */
#include "core/network/job_notifier.h"

namespace vireo {

PollingJobNotifier::PollingJobNotifier(std::chrono::milliseconds period, QObject* parent) : QObject(parent) {
    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this, &PollingJobNotifier::tick);
}

PollingJobNotifier::~PollingJobNotifier() = default;

void PollingJobNotifier::start() {
    if (m_disposed) return;
    m_timer.stop();
    QTimer::singleShot(0, this, [this] {
        // Checked again because dispose() may run between start() and this queued call, which
        // stopping the timer does not cancel.
        if (!m_disposed) Q_EMIT tick();
    });
    m_timer.start();
}

void PollingJobNotifier::dispose() {
    m_disposed = true;
    m_timer.stop();
}

}  // namespace vireo
