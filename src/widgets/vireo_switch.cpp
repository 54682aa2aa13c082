/*
 * Draws a switch whose state belongs to its owner. Mouse, keyboard and screen reader input all end
 * in requestToggle, which only emits a signal; the value moves when setValue is called in answer.
 * setValue stores the value at once, then lets the animation carry m_position after it. Painting
 * takes colour and knob place from m_position, so value() can already be true while the switch
 * still looks half-way.
 */
#include "widgets/vireo_switch.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "theme/theme.h"

namespace vireo {
namespace {

// A check box to screen readers: its state, and toggling as its action.
class SwitchAccessible final : public QAccessibleWidget {
public:
    explicit SwitchAccessible(VireoSwitch* toggle) : QAccessibleWidget(toggle, QAccessible::CheckBox) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        // The cast holds because the factory below creates this object for a VireoSwitch only.
        state.checked = static_cast<VireoSwitch*>(widget())->value();
        return state;
    }
    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString& name) override {
        // Press is accepted as well, although only toggle is announced.
        if (name == toggleAction() || name == pressAction()) static_cast<VireoSwitch*>(widget())->requestToggle();
    }
};

QAccessibleInterface* switchAccessible(const QString& className, QObject* object) {
    // Qt passes the meta-object's class name, namespace included; returning null leaves other
    // classes to other factories.
    if (className == QLatin1String("vireo::VireoSwitch") && object != nullptr && object->isWidgetType())
        return new SwitchAccessible(static_cast<VireoSwitch*>(object));
    return nullptr;
}

}  // namespace

VireoSwitch::VireoSwitch(bool value, QWidget* parent)
    : QWidget(parent), m_value(value), m_position(value ? 1.0 : 0.0) {
    // A static initialiser runs once, at the first switch, so later ones do not install the
    // factory again.
    static const bool registered = [] {
        QAccessible::installFactory(switchAccessible);
        return true;
    }();
    Q_UNUSED(registered);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    // Focus from the keyboard only, as the kit's buttons: a click leaves no ring behind.
    setFocusPolicy(Qt::TabFocus);
    m_animation.setDuration(150);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_position = v.toReal();
        update();
    });
}

VireoSwitch::~VireoSwitch() = default;

void VireoSwitch::setValue(bool value) {
    // Setting the same value again neither restarts the glide nor notifies screen readers.
    if (value == m_value) return;
    m_value = value;
    m_animation.stop();
    // Starts from where the knob is now: reversed at 0.4, it glides from 0.4 back to 0 instead of
    // jumping to 1 first.
    m_animation.setStartValue(m_position);
    m_animation.setEndValue(value ? 1.0 : 0.0);
    m_animation.start();
    QAccessible::State changed;
    // The flag says that the checked state changed, not what it is now; clients read that through
    // state(), so m_value must be set before the event goes out.
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void VireoSwitch::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) requestToggle();
}

void VireoSwitch::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The keypad's Enter carries KeypadModifier, so it has to be let through; combinations
            // such as Ctrl+Enter go on to the base class.
            if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
                requestToggle();
                return;
            }
            break;
        default:
            break;
    }
    // QWidget ignores keys it has no use for, which lets the parent handle them.
    QWidget::keyPressEvent(event);
}

void VireoSwitch::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();  // the ring follows the keyboard focus mark, set before this
}

void VireoSwitch::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void VireoSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor off = colors::switchOff;
    const QColor on = colors::brand;
    // Each channel is blended on its own: from 200 to 100 at position 0.25 gives 175.
    const QColor track(qRound(off.red() + (on.red() - off.red()) * m_position),
                       qRound(off.green() + (on.green() - off.green()) * m_position),
                       qRound(off.blue() + (on.blue() - off.blue()) * m_position));
    // The track inside a 2-px margin, where the focus ring goes.
    const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    // The 2-px pen runs along a path 1 px inside the edge, so the ring fills the margin and ends
    // where the track begins.
    if (hasKeyboardFocus(this)) {
        painter.setPen(QPen(colors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const qreal knob = 18;
    const qreal margin = (r.height() - knob) / 2;
    const qreal x = margin + (r.width() - knob - 2 * margin) * m_position;
    // Painted before the knob and 1 px lower, so that only its lower rim shows.
    painter.setBrush(colors::knobShadow);
    painter.drawEllipse(QRectF(x, margin + 1, knob, knob));  // soft shadow
    painter.setBrush(colors::surface);
    painter.drawEllipse(QRectF(x, margin, knob, knob));
}

}  // namespace vireo
