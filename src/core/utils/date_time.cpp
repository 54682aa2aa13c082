/*
 * Turns ISO 8601 text or a QDateTime into a date, a whole-second time, a microsecond count and a
 * UTC flag, and turns these back. Both ways in bring zoned moments to UTC, since the flag can tell
 * UTC from local time but cannot hold an offset.
 */
#include "core/utils/date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

#include "core/utils/errors.h"

namespace vireo {

DateTime DateTime::parse(const QString& text) {
    // The time, the seconds, the fraction and the zone may each be left out, and a zone may follow
    // a bare date.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?([Zz]|[+-]\d{2}(?::?\d{2})?)?$)"));
    const auto m = pattern.match(text.trimmed());
    auto fail = [&]() -> DateTime {
        throw FormatError(QStringLiteral("fecha no válida: \"%1\"").arg(text));
    };
    if (!m.hasMatch()) return fail();

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const bool hasTime = m.capturedLength(4) > 0;
    // Missing parts read as zero, so a bare date means midnight. The pattern checks digits only;
    // values such as hour 24 or second 60 give an invalid QTime and are refused below.
    const QTime time = hasTime ? QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                                       m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0)
                               : QTime(0, 0);
    if (!date.isValid() || !time.isValid()) return fail();
    // Digits past the microsecond are dropped (the server may send nanoseconds).
    const int micro =
        m.capturedLength(7) > 0 ? m.captured(7).left(6).leftJustified(6, QLatin1Char('0')).toInt() : 0;

    DateTime result;
    result.m_date = date;
    result.m_time = time;
    // Padding makes any digit count mean microseconds: ".5" gives 500000 and ".1234567" gives
    // 123456.
    result.m_microsecond = micro;
    const QString zone = m.captured(8);
    if (zone.isEmpty()) return result;

    result.m_utc = true;
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) return result;
    // Without sign and colon, "+05:30" and "+0530" both become "0530", and "+05" leaves the
    // minutes at 0.
    QString digits = zone.mid(1);
    digits.remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
    if (hours > 23 || minutes > 59) return fail();
    // "+05:30" gives 19800 seconds, so 10:00 becomes 04:30 UTC. Offsets are whole minutes, so the
    // microseconds set above stay right.
    const int offset = (zone.startsWith(QLatin1Char('-')) ? -1 : 1) * (hours * 3600 + minutes * 60);
    const QDateTime utc =
        QDateTime(date, time, QTimeZone(offset)).toUTC();
    // An offset can carry the moment out of the four-digit years
    // ("0001-01-01+01"); it could not be written back as it is read, and the
    // pending record that holds it would not read again after a restart.
    if (utc.date().year() < 1 || utc.date().year() > 9999) return fail();
    result.m_date = utc.date();
    result.m_time = utc.time();
    return result;
}

DateTime DateTime::fromQDateTime(const QDateTime& moment) {
    DateTime result;
    // Moments with a fixed offset or a named zone count as UTC here too and are converted; only
    // local time stays local.
    const bool utc = moment.timeSpec() != Qt::LocalTime;
    const QDateTime normal = utc ? moment.toUTC() : moment.toLocalTime();
    result.m_date = normal.date();
    const QTime t = normal.time();
    // The milliseconds move to m_microsecond (250 ms becomes 250000); left in the time as well,
    // toQDateTime would add them twice.
    result.m_time = QTime(t.hour(), t.minute(), t.second());
    result.m_microsecond = t.msec() * 1000;
    result.m_utc = utc;
    return result;
}

DateTime DateTime::nowLocal() { return fromQDateTime(QDateTime::currentDateTime()); }

QString DateTime::toIsoString() const {
    QString text = m_date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
                   m_time.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('.');
    // 5000 is written "005" and 5001 "005001"; the zero padding keeps the place value.
    if (m_microsecond % 1000 == 0) {
        text += QStringLiteral("%1").arg(m_microsecond / 1000, 3, 10, QLatin1Char('0'));
    } else {
        text += QStringLiteral("%1").arg(m_microsecond, 6, 10, QLatin1Char('0'));
    }
    if (m_utc) text += QLatin1Char('Z');
    return text;
}

QDateTime DateTime::toQDateTime() const {
    // Digits below the millisecond are cut (250999 adds 250 ms). At most 999 ms go onto a whole
    // second, so the time cannot wrap past midnight.
    const QTime t = m_time.addMSecs(m_microsecond / 1000);
    return m_utc ? QDateTime(m_date, t, QTimeZone::utc()) : QDateTime(m_date, t);
}

}  // namespace vireo
