/*
 * Fills its whole area with the scrim colour and keeps a spinner centred above it; taking the
 * input is left to the InputShield base.
 */
#include "features/shell/busy_layer.h"

#include <QPainter>
#include <QVBoxLayout>

#include "theme/theme.h"
#include "widgets/spinner.h"

namespace vireo {

BusyLayer::BusyLayer(QWidget* window) : InputShield(window), m_spinner(new Spinner(36, this)) {
    setObjectName(QStringLiteral("busyLayer"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_spinner, 0, Qt::AlignCenter);
}

BusyLayer::~BusyLayer() = default;

void BusyLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colors::busyScrim);
}

}  // namespace vireo
