/*
 * Pins down how DateTime reads ISO 8601 text and writes it back in one canonical form. Slots
 * ending in `_data` fill a table, and the slot of the same name runs once per row, fetching the
 * columns by name. Accepted text goes through parse, toIsoString and parse again, while refused
 * text has to throw FormatError. Rows share no state, so a new case needs only a new row.
 */
#include <QTest>

#include "core/utils/date_time.h"
#include "core/utils/errors.h"

using namespace vireo;

class TestDateTime final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("utc");
        QTest::newRow("utc without fraction") << "2026-12-15T10:00:00Z" << "2026-12-15T10:00:00.000Z" << true;
        QTest::newRow("millis") << "2026-12-15T10:00:00.123Z" << "2026-12-15T10:00:00.123Z" << true;
        QTest::newRow("micros kept") << "2026-12-15T10:00:00.123456Z" << "2026-12-15T10:00:00.123456Z" << true;
        // Six digits are written whenever something remains below the millisecond. Here the
        // milliseconds are 0 but 7 microseconds remain, so a three-digit form would lose them.
        QTest::newRow("micros with zero millis") << "2026-12-15T10:00:00.000007Z"
                                                 << "2026-12-15T10:00:00.000007Z" << true;
        QTest::newRow("short fraction") << "2026-12-15T10:00:00.5Z" << "2026-12-15T10:00:00.500Z" << true;
        // 120000 microseconds are exactly 120 ms, so the short three-digit form is enough.
        QTest::newRow("trailing zero micros") << "2026-12-15T10:00:00.120000Z" << "2026-12-15T10:00:00.120Z"
                                              << true;
        QTest::newRow("offset to utc") << "2026-12-15T11:30:00+01:00" << "2026-12-15T10:30:00.000Z" << true;
        // The offset is subtracted: 01:00 minus -02:30 gives 03:30 UTC, and the fraction .25 is
        // padded to .250.
        QTest::newRow("compact negative offset") << "2026-12-15T01:00:00.25-0230" << "2026-12-15T03:30:00.250Z"
                                                 << true;
        // 00:15 minus two hours is 22:15 of the day before, which here changes the month and the
        // year too.
        QTest::newRow("offset across midnight") << "2026-01-01T00:15:00+02:00" << "2025-12-31T22:15:00.000Z"
                                                << true;
        QTest::newRow("local kept as written") << "2026-12-15T10:00:00.123456" << "2026-12-15T10:00:00.123456"
                                               << false;
        QTest::newRow("space separator") << "2026-12-15 08:05:09" << "2026-12-15T08:05:09.000" << false;
        QTest::newRow("no seconds") << "2026-12-15T08:05Z" << "2026-12-15T08:05:00.000Z" << true;
        QTest::newRow("date only") << "2026-12-15" << "2026-12-15T00:00:00.000" << false;
        // Other ISO 8601 forms a server may send.
        QTest::newRow("hours-only offset") << "2026-12-15T11:30:00+01" << "2026-12-15T10:30:00.000Z" << true;
        QTest::newRow("compact offset") << "2026-12-15T11:30:00+0100" << "2026-12-15T10:30:00.000Z" << true;
        QTest::newRow("lower-case t and z") << "2026-12-15t10:00:00.5z" << "2026-12-15T10:00:00.500Z" << true;
        // Digits after the sixth are dropped, not rounded; rounding .123456789 would give .123457.
        QTest::newRow("nanoseconds cut to micros") << "2026-12-15T10:00:00.123456789Z"
                                                   << "2026-12-15T10:00:00.123456Z" << true;
        // 23:30 plus 15 minutes is 23:45, still inside year 9999. The rejected row with 23:00 and
        // -05:00 would land at 04:00 in year 10000.
        QTest::newRow("offset to the last minute of year 9999") << "9999-12-31T23:30:00-00:15"
                                                                << "9999-12-31T23:45:00.000Z" << true;
        QTest::newRow("offset to the first hour of year one") << "0001-01-01T00:30:00-01:00"
                                                              << "0001-01-01T01:30:00.000Z" << true;
        QTest::newRow("comma fraction") << "2026-12-15T10:00:00,25Z" << "2026-12-15T10:00:00.250Z" << true;
    }
    void roundTrip() {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QFETCH(bool, utc);
        const DateTime parsed = DateTime::parse(text);
        QCOMPARE(parsed.toIsoString(), written);
        QCOMPARE(parsed.isUtc(), utc);
        // The written text must hold everything the value holds, so reading it again gives an
        // equal value.
        QCOMPARE(DateTime::parse(parsed.toIsoString()), parsed);
    }

    void rejects_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("not a date") << "mañana";
        QTest::newRow("month 13") << "2026-13-01T00:00:00Z";
        QTest::newRow("hour 25") << "2026-12-01T25:00:00Z";
        QTest::newRow("fraction without digits") << "2026-12-01T10:00:00.Z";
        QTest::newRow("offset minutes 60") << "2026-12-01T10:00:00+01:60";
        // The hours of an offset need two digits: "+01" is accepted above, "+5" is not.
        QTest::newRow("bad zone") << "2026-12-01T10:00:00+5";
        QTest::newRow("offset back before year one") << "0001-01-01+01";
        QTest::newRow("offset on past year 9999") << "9999-12-31T23:00:00-05:00";
    }
    void rejects() {
        QFETCH(QString, text);
        // Passes only if a FormatError is thrown; returning a value or throwing an unrelated type
        // fails the row.
        QVERIFY_THROWS_EXCEPTION(FormatError, DateTime::parse(text));
    }

    void localNowHasNoZone() {
        const QString text = DateTime::nowLocal().toIsoString();
        QVERIFY(!text.endsWith(QLatin1Char('Z')));
        // 23 characters are 10 for the date, 1 for the T and 12 for hh:mm:ss.zzz. A value carrying
        // microseconds would be written with 26, so this also requires nowLocal to stop at
        // milliseconds.
        QCOMPARE(text.size(), 23);
    }
};

QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_date_time.moc"
