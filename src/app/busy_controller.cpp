/*
 * Keeps the busy counter and emits stateChanged on each push and pop, even a pop at zero.
 */
#include "app/busy_controller.h"

namespace vireo {

BusyController::BusyController(QObject* parent) : QObject(parent) {}

BusyController::~BusyController() = default;

void BusyController::push() {
    ++m_count;
    Q_EMIT stateChanged();
}

void BusyController::pop() {
    if (m_count > 0) --m_count;
    Q_EMIT stateChanged();
}

}  // namespace vireo
