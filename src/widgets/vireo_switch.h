#pragma once

#include <QVariantAnimation>

#include <QWidget>

namespace vireo {

// An on/off switch that never changes by itself: a tap, or Space or Enter
// when it has focus, asks for the negated value through `toggled`; the owner
// answers with setValue. Track colour and knob glide over 150 ms. Reached
// with Tab (and then ringed, see markKeyboardFocus); screen readers know it as a check box, named by
// its label's buddy or its accessible name.
class VireoSwitch final : public QWidget {
    Q_OBJECT

public:
    explicit VireoSwitch(bool value = false, QWidget* parent = nullptr);
    ~VireoSwitch() override;

    bool value() const { return m_value; }
    void setValue(bool value);
    qreal knobPosition() const { return m_position; }  // 0 = off, 1 = on
    QSize sizeHint() const override { return {44, 28}; }
    // What a tap does (also for screen readers' toggle action).
    void requestToggle() { Q_EMIT toggled(!m_value); }

Q_SIGNALS:
    void toggled(bool requested);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_value;
    qreal m_position;
    QVariantAnimation m_animation;
};

}  // namespace vireo
