/*
 * Draws an arc whose angle a VisibleTicker advances: a tick stores the new angle and asks for a
 * repaint, and painting only reads it.
 */
#include "widgets/spinner.h"

#include <QPainter>

#include "theme/colors.h"
#include "widgets/visible_ticker.h"

namespace vireo {

Spinner::Spinner(int diameter, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_ticker(new VisibleTicker(this, kFrame, [this] {
          // 30 steps of 12 degrees close the circle, 990 ms at 33 ms each.
          m_angle = (m_angle + kStep) % 360;
          update();
      })) {
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);  // never the target of a click
}

Spinner::~Spinner() = default;

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = 4;
    painter.setPen(QPen(colors::brand, stroke, Qt::SolidLine, Qt::RoundCap));
    // The pen is centred on its path, so half the stroke is taken off to avoid clipping.
    const QRectF arc = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // Sixteenths of a degree, counted counter-clockwise: the minus sign turns the arc clockwise.
    painter.drawArc(arc, -m_angle * 16, 270 * 16);
}

}  // namespace vireo
