#include "widgets/visible_ticker.h"

#include <QEvent>
#include <QWidget>

namespace vireo {

VisibleTicker::VisibleTicker(QWidget* widget, std::chrono::milliseconds interval, std::function<void()> onTick)
    : QObject(widget), m_widget(widget), m_onTick(std::move(onTick)) {
    m_timer.setInterval(interval);
    // Coarse timers let the system bundle the wake-ups with others.
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_onTick) m_onTick();
        Q_EMIT ticked();
    });
    widget->installEventFilter(this);
    watchWindow();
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

void VisibleTicker::watchWindow() {
    QWidget* window = m_widget->window();
    if (window == m_window) return;
    if (m_window != nullptr && m_window != m_widget) m_window->removeEventFilter(this);
    m_window = window;
    if (window != m_widget) window->installEventFilter(this);
}

bool VisibleTicker::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ParentChange:
            if (watched == m_widget) watchWindow();
            reconsider();
            break;
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            reconsider();
            break;
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

void VisibleTicker::reconsider() {
    // Hide and show events reach the widget before its visibility is final
    // for its window; the decision is taken on what holds right now.
    const bool seen = m_wanted && m_widget->isVisible() && m_window != nullptr && m_window->isVisible() &&
                      !m_window->isMinimized();
    if (seen && !m_timer.isActive()) {
        m_clock.start();
        m_timer.start();
    } else if (!seen && m_timer.isActive()) {
        m_timer.stop();
    }
}

}  // namespace vireo
