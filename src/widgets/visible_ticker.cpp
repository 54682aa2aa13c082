/*
 * Runs a repeating timer only while the owner wants it and the widget can be seen. The
 * constructor, setWanted and the watch's signal all lead to reconsider, the one place that starts
 * or stops the timer.
 */
#include "widgets/visible_ticker.h"

#include <QWidget>

#include "widgets/visibility_watch.h"

namespace vireo {

VisibleTicker::VisibleTicker(QWidget* widget, std::chrono::milliseconds interval, std::function<void()> onTick)
    : QObject(widget), m_watch(new VisibilityWatch(widget)), m_onTick(std::move(onTick)) {
    m_timer.setInterval(interval);
    // Coarse timers let the system bundle the wake-ups with others.
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The callback comes first, so listeners to the signal find its changes made.
        if (m_onTick) m_onTick();
        Q_EMIT ticked();
    });
    connect(m_watch, &VisibilityWatch::seenChanged, this, &VisibleTicker::reconsider);
    // The watch does not signal its starting state, so it is read here.
    reconsider();
}

VisibleTicker::~VisibleTicker() = default;

void VisibleTicker::setWanted(bool wanted) {
    m_wanted = wanted;
    reconsider();
}

std::chrono::milliseconds VisibleTicker::elapsed() const {
    return std::chrono::milliseconds(m_clock.isValid() ? m_clock.elapsed() : 0);
}

void VisibleTicker::reconsider() {
    const bool seen = m_wanted && m_watch->isSeen();
    if (seen && !m_timer.isActive()) {
        // Elapsed time restarts from zero on each resume; while the timer runs, repeated calls
        // leave it alone.
        m_clock.start();
        m_timer.start();
    } else if (!seen && m_timer.isActive()) {
        m_timer.stop();
    }
}

}  // namespace vireo
