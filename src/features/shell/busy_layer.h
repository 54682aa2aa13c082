#pragma once

#include "widgets/input_shield.h"

namespace vireo {

class Spinner;

// Covers the window while a busy operation runs: dims it, shows the spinner,
// and takes every pointer and key input.
class BusyLayer final : public InputShield {
    Q_OBJECT

public:
    explicit BusyLayer(QWidget* window);
    ~BusyLayer() override;

    Spinner* spinner() const { return m_spinner; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Spinner* m_spinner;
};

}  // namespace vireo
