/*
 * Makes fresh random UUID texts, bare or behind a prefix and hyphen.
 */
#include "core/utils/ids.h"

#include <QUuid>

namespace vireo {

QString newRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString newEventId(const QString& prefix) { return prefix + QLatin1Char('-') + newRequestId(); }

}  // namespace vireo
