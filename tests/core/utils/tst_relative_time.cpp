/*
 * Checks the wording of an age at the edges of each unit, in Spanish and Catalan. Both times
 * derive from one fixed moment, so the result does not depend on the clock.
 */
#include <QTest>

#include "core/utils/relative_time.h"
#include "support/catalan.h"

using namespace vireo;

class TestRelativeTime final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void texts_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("es");
        QTest::addColumn<QString>("ca");
        QTest::newRow("59 s") << qint64(59) << "hace un momento" << "fa un moment";
        QTest::newRow("60 s") << qint64(60) << "hace 1 min" << "fa 1 min";
        // Units are cut, not rounded: 3599 s is 59.98 minutes and still reads 59.
        QTest::newRow("59 min 59 s") << qint64(3599) << "hace 59 min" << "fa 59 min";
        QTest::newRow("60 min") << qint64(3600) << "hace 1 h" << "fa 1 h";
        QTest::newRow("23 h 59 min") << qint64(86340) << "hace 23 h" << "fa 23 h";
        QTest::newRow("24 h") << qint64(86400) << "hace 1 d" << "fa 1 d";
        QTest::newRow("40 days") << qint64(40 * 86400) << "hace 40 d" << "fa 40 d";
        // A negative age, as from a clock running ahead, reads like one under a minute.
        QTest::newRow("2 min in the future") << qint64(-120) << "hace un momento" << "fa un moment";
    }
    void texts() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, es);
        QFETCH(QString, ca);
        const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-15T12:00:00.500"), Qt::ISODateWithMs);
        const QDateTime moment = now.addSecs(-secondsAgo);
        // Spanish is compared first, because the Catalan object below switches the texts until it
        // goes out of scope at the end of the row.
        QCOMPARE(relativeTime(moment, now), es);
        test::Catalan catalan;
        QVERIFY(catalan.loaded());
        QCOMPARE(relativeTime(moment, now), ca);
    }
};

QTEST_GUILESS_MAIN(TestRelativeTime)
#include "tst_relative_time.moc"
