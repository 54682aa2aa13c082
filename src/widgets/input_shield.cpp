/*
 * Covers its parent with a child widget that accepts mouse, wheel and key events itself. cover()
 * drives it: showing remembers the focused widget and takes the focus, hiding hands it back. An
 * event filter on the parent keeps both the same size.
 */
#include "widgets/input_shield.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace vireo {

InputShield::InputShield(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    window->installEventFilter(this);
    hide();
}

InputShield::~InputShield() = default;

void InputShield::cover(bool covered) {
    // A repeated call while shown only raises the layer, so the focus remembered at first is not
    // overwritten.
    if (covered == isVisible()) {
        if (covered) raise();
        return;
    }
    if (covered) {
        QWidget* focus = QApplication::focusWidget();
        m_focusBefore = focus != nullptr && focus != this && parentWidget()->isAncestorOf(focus) ? focus : nullptr;
        setGeometry(parentWidget()->rect());
        show();
        raise();
        setFocus(Qt::OtherFocusReason);
    } else {
        // Read before hide(), because a hidden widget loses the focus and the answer would then be
        // no.
        const bool hadFocus = hasFocus();
        hide();
        // The pointer is null if that widget was deleted in the meantime.
        if (hadFocus && m_focusBefore) m_focusBefore->setFocus(Qt::OtherFocusReason);
        m_focusBefore = nullptr;
    }
}

bool InputShield::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void InputShield::mousePressEvent(QMouseEvent* event) {
    event->accept();
    pressed();
}
void InputShield::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void InputShield::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void InputShield::wheelEvent(QWheelEvent* event) { event->accept(); }
void InputShield::keyPressEvent(QKeyEvent* event) { event->accept(); }
void InputShield::keyReleaseEvent(QKeyEvent* event) { event->accept(); }
// Tab does not lead the focus out from under the layer.
bool InputShield::focusNextPrevChild(bool) { return true; }

}  // namespace vireo
