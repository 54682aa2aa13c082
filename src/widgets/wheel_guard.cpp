#include "widgets/wheel_guard.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace vireo {

namespace {

class WheelGuard final : public QObject {
public:
    explicit WheelGuard(QWidget* field) : QObject(field), m_field(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel || watched != m_field || m_field->hasFocus()) return false;
        // Not handled here: the application hands it on to the parents, and
        // the scrolling page takes it.
        event->ignore();
        return true;
    }

private:
    QWidget* m_field;
};

}  // namespace

void scrollPastUnlessFocused(QWidget* field) {
    field->setFocusPolicy(Qt::StrongFocus);
    field->installEventFilter(new WheelGuard(field));
}

}  // namespace vireo
