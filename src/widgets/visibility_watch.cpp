#include "widgets/visibility_watch.h"

#include <QEvent>
#include <QWidget>

namespace vireo {

VisibilityWatch::VisibilityWatch(QWidget* widget) : QObject(widget), m_widget(widget) {
    widget->installEventFilter(this);
    watchWindow();
    m_seen = seenNow();  // the starting point, not a change: read it with isSeen()
}

VisibilityWatch::~VisibilityWatch() = default;

void VisibilityWatch::watchWindow() {
    QWidget* window = m_widget->window();
    if (window == m_window) return;
    if (m_window != nullptr && m_window != m_widget) m_window->removeEventFilter(this);
    m_window = window;
    if (window != m_widget) window->installEventFilter(this);
}

bool VisibilityWatch::eventFilter(QObject* watched, QEvent* event) {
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

bool VisibilityWatch::seenNow() const {
    return m_widget->isVisible() && m_window != nullptr && m_window->isVisible() && !m_window->isMinimized();
}

void VisibilityWatch::reconsider() {
    // Decided on what holds right now: show and hide events reach the widget
    // before its visibility is final for its window.
    const bool seen = seenNow();
    if (seen == m_seen) return;
    m_seen = seen;
    Q_EMIT seenChanged(seen);
}

}  // namespace vireo
