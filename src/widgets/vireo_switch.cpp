#include "widgets/vireo_switch.h"

#include <QMouseEvent>
#include <QPainter>

#include "theme/theme.h"

namespace vireo {

VireoSwitch::VireoSwitch(bool value, QWidget* parent)
    : QWidget(parent), m_value(value), m_position(value ? 1.0 : 0.0) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    m_animation.setDuration(150);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_position = v.toReal();
        update();
    });
}

VireoSwitch::~VireoSwitch() = default;

void VireoSwitch::setValue(bool value) {
    if (value == m_value) return;
    m_value = value;
    m_animation.stop();
    m_animation.setStartValue(m_position);
    m_animation.setEndValue(value ? 1.0 : 0.0);
    m_animation.start();
}

void VireoSwitch::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Q_EMIT toggled(!m_value);
}

void VireoSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor off = colors::switchOff;
    const QColor on = colors::brand;
    const QColor track(qRound(off.red() + (on.red() - off.red()) * m_position),
                       qRound(off.green() + (on.green() - off.green()) * m_position),
                       qRound(off.blue() + (on.blue() - off.blue()) * m_position));
    const QRectF r = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const qreal knob = 18;
    const qreal margin = (r.height() - knob) / 2;
    const qreal x = margin + (r.width() - knob - 2 * margin) * m_position;
    painter.setBrush(colors::knobShadow);
    painter.drawEllipse(QRectF(x, margin + 1, knob, knob));  // soft shadow
    painter.setBrush(colors::surface);
    painter.drawEllipse(QRectF(x, margin, knob, knob));
}

}  // namespace vireo
