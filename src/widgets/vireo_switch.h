#pragma once

#include <QVariantAnimation>

#include "widgets/visible_ticker.h"
#include <QWidget>

namespace vireo {

// An on/off switch that never changes by itself: a tap asks for the negated
// value through `toggled`; the owner answers with setValue. Track colour and
// knob glide over 150 ms.
class VireoSwitch final : public QWidget {
    Q_OBJECT

public:
    explicit VireoSwitch(bool value = false, QWidget* parent = nullptr);
    ~VireoSwitch() override;

    bool value() const { return m_value; }
    void setValue(bool value);
    qreal knobPosition() const { return m_position; }  // 0 = off, 1 = on
    QSize sizeHint() const override { return {40, 24}; }

Q_SIGNALS:
    void toggled(bool requested);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_value;
    qreal m_position;
    QVariantAnimation m_animation;
};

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
