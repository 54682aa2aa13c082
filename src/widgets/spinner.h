#pragma once

#include <QWidget>

#include <chrono>

namespace vireo {

class VisibleTicker;

// The circular progress indicator in the brand colour: a three-quarter arc
// turning once a second. It turns only while it can be seen.
class Spinner final : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(int diameter = 36, QWidget* parent = nullptr);
    ~Spinner() override;

    VisibleTicker& ticker() { return *m_ticker; }
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

    // 30 frames a second: smooth to the eye at half the wake-ups of 60.
    static constexpr std::chrono::milliseconds kFrame{33};
    static constexpr int kStep = 12;  // degrees per frame

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_diameter;
    int m_angle = 0;
    VisibleTicker* m_ticker;
};

}  // namespace vireo
