#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace vireo {

// A moment as the server writes it, kept to the microsecond together with
// whether it was given in UTC, so that it can be written back exactly.
// Moments given with an offset are converted to UTC; moments without a zone
// are local wall-clock time and are kept as written.
class DateTime {
public:
    DateTime() = default;

    // Throws FormatError when the text is not an ISO 8601 date-time.
    static DateTime parse(const QString& text);
    static DateTime fromQDateTime(const QDateTime& moment);  // keeps UTC-ness
    static DateTime nowLocal();

    // Extended form, 3 fraction digits (6 when the microseconds are not zero),
    // "Z" only for UTC moments.
    QString toIsoString() const;
    QDateTime toQDateTime() const;  // millisecond precision

    QDate date() const { return m_date; }
    QTime time() const { return m_time; }
    int microsecond() const { return m_microsecond; }  // 0..999999
    bool isUtc() const { return m_utc; }
    bool isValid() const { return m_date.isValid(); }

    bool operator==(const DateTime&) const = default;

private:
    QDate m_date;
    QTime m_time{0, 0};      // whole seconds
    int m_microsecond = 0;  // within the second
    bool m_utc = false;
};

}  // namespace vireo
