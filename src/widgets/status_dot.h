#pragma once

#include <QColor>
#include <QWidget>

namespace vireo {

class VisibleTicker;

// An 8-px dot; with pulse its opacity breathes between 1.0 and 0.35, 2 s each way.
class StatusDot final : public QWidget {
    Q_OBJECT

public:
    explicit StatusDot(const QColor& color, bool pulse = false, QWidget* parent = nullptr);
    ~StatusDot() override;

    void set(const QColor& color, bool pulse);
    bool pulsing() const { return m_pulsing; }
    // The pulse's frames, which run only while the dot can be seen.
    VisibleTicker& pulse() { return *m_pulse; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override { return {8, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    qreal m_opacity = 1.0;
    bool m_pulsing = false;
    VisibleTicker* m_pulse;
};

}  // namespace vireo
