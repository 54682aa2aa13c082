#pragma once

#include <QDateTime>
#include <QString>

namespace vireo {

// "hace un momento", "hace 5 min", "hace 2 h", "hace 3 d" (in the interface
// language): how long ago `moment` was, seen from `now`. Moments in the
// future read as "a moment ago".
QString relativeTime(const QDateTime& moment, const QDateTime& now = QDateTime::currentDateTime());

}  // namespace vireo
