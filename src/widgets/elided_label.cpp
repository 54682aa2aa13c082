/*
 * Draws its text itself, cut anew to the current width at each paint, so a resize needs no stored
 * short text.
 */
#include "widgets/elided_label.h"

#include <QPainter>

namespace vireo {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);  // names from the server, never markup
    setText(text);
    // Ignored makes layouts disregard the text's width; minimumSizeHint() allows zero.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

ElidedLabel::~ElidedLabel() = default;

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    painter.drawText(area, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

}  // namespace vireo
