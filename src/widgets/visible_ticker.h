#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QWidget;

namespace vireo {

class VisibilityWatch;

// Drives an animation of `widget` at `interval` only while somebody can see
// it: the widget shown, on a shown window that is not minimised. Hidden in
// the notification area or minimised, the agent does not wake up for it.
class VisibleTicker final : public QObject {
    Q_OBJECT

public:
    VisibleTicker(QWidget* widget, std::chrono::milliseconds interval, std::function<void()> onTick);
    ~VisibleTicker() override;

    // Whether the animation is wanted at all (a status dot that does not
    // pulse); it still runs only while seen.
    void setWanted(bool wanted);
    bool isRunning() const { return m_timer.isActive(); }
    // Time since the animation began running, for animations that follow
    // the clock rather than count frames.
    std::chrono::milliseconds elapsed() const;

Q_SIGNALS:
    void ticked();

private:
    void reconsider();

    VisibilityWatch* m_watch;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::function<void()> m_onTick;
    bool m_wanted = true;
};

}  // namespace vireo
