/*
 * Turns the time between two moments into a short translated phrase, moving from minutes to hours
 * to days as it grows.
 */
#include "core/utils/relative_time.h"

#include <QCoreApplication>

namespace vireo {

QString relativeTime(const QDateTime& moment, const QDateTime& now) {
    // Whole units, truncated toward zero.
    const qint64 seconds = moment.msecsTo(now) / 1000;
    if (seconds < 60) return QCoreApplication::translate("RelativeTime", "hace un momento");
    const qint64 minutes = seconds / 60;
    if (minutes < 60) return QCoreApplication::translate("RelativeTime", "hace %1 min").arg(minutes);
    const qint64 hours = seconds / 3600;
    if (hours < 24) return QCoreApplication::translate("RelativeTime", "hace %1 h").arg(hours);
    // Days have no upper limit: 90000 seconds are 25 whole hours, past the limit above, and read
    // as 1 d.
    return QCoreApplication::translate("RelativeTime", "hace %1 d").arg(seconds / 86400);
}

}  // namespace vireo
