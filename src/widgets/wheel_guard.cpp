#include "widgets/wheel_guard.h"

#include <QEvent>
#include <QFocusEvent>
#include <QObject>
#include <QWidget>

#include "theme/theme.h"

namespace vireo {

namespace {

class WheelGuard final : public QObject {
public:
    explicit WheelGuard(QWidget* field) : QObject(field), m_field(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_field) return false;
        if (event->type() == QEvent::FocusIn) {
            // Chosen by the operator (Tab, a click, a shortcut), not handed
            // the focus because the window opened with it first in line or
            // a focused control near it was hidden.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            m_chosen = focusFromKeyboard(reason) || reason == Qt::MouseFocusReason || reason == Qt::PopupFocusReason;
        } else if (event->type() == QEvent::FocusOut) {
            // Keeps the choice while its own list is open.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) m_chosen = false;
        } else if (event->type() == QEvent::Wheel && !(m_chosen && m_field->hasFocus())) {
            // Not handled here: the application hands it on to the parents,
            // and the scrolling page takes it.
            event->ignore();
            return true;
        }
        return false;
    }

private:
    QWidget* m_field;
    bool m_chosen = false;
};

}  // namespace

void scrollPastUnlessFocused(QWidget* field) {
    field->setFocusPolicy(Qt::StrongFocus);
    field->installEventFilter(new WheelGuard(field));
}

}  // namespace vireo
