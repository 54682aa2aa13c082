#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace vireo {

// The job runner's tick source: one tick at start, then one per period.
class PollingJobNotifier final : public QObject {
    Q_OBJECT

public:
    explicit PollingJobNotifier(std::chrono::milliseconds period = std::chrono::seconds(4),
                                QObject* parent = nullptr);
    ~PollingJobNotifier() override;

    // Cancels a running timer, ticks at once (on the next turn of the event
    // loop), then every period.
    void start();
    // No tick is delivered after this.
    void dispose();

Q_SIGNALS:
    void tick();

private:
    QTimer m_timer;
    bool m_disposed = false;
};

}  // namespace vireo
