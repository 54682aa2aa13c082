#pragma once

#include <QVariantAnimation>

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

}  // namespace vireo
