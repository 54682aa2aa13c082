#pragma once

#include <QObject>

namespace vireo {

// Deleter for QObjects owned by a unique_ptr: deleted on the event loop, so an
// object is never destroyed inside one of its own signal emissions.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

}  // namespace vireo
