#include "widgets/status_dot.h"

#include <cmath>

#include <QPainter>

#include "widgets/visible_ticker.h"

namespace vireo {

namespace {

// A 4 s breath (2 s each way) between full and 35 % opacity: under 7 frames a
// second are plenty for a change that slow (each frame costs the window
// system's round trip as well).
constexpr std::chrono::milliseconds kPulsePeriod{4000};
constexpr std::chrono::milliseconds kPulseFrame{150};

}  // namespace

StatusDot::StatusDot(const QColor& color, bool pulse, QWidget* parent)
    : QWidget(parent), m_pulse(new VisibleTicker(this, kPulseFrame, [this] {
          const double phase = double(m_pulse->elapsed().count() % kPulsePeriod.count()) / kPulsePeriod.count();
          // Eased in and out: full at the ends, faintest half-way.
          m_opacity = 1.0 - 0.65 * (0.5 - 0.5 * std::cos(2 * M_PI * phase));
          update();
      })) {
    setFixedSize(sizeHint());
    set(color, pulse);
}

StatusDot::~StatusDot() = default;

void StatusDot::set(const QColor& color, bool pulse) {
    m_color = color;
    m_pulsing = pulse;
    m_pulse->setWanted(pulse);
    if (!pulse) m_opacity = 1.0;
    update();
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(rect());
}

}  // namespace vireo
