#include "core/utils/notifier.h"

namespace vireo {

Notifier::Notifier(QObject* parent) : QObject(parent) {}

Notifier::~Notifier() = default;

}  // namespace vireo
