/*
 * Checks the activity log store against real files in a temporary folder: the cap on rows, their
 * order, the JSON text, and recovery from contents it cannot read. Rows go in through append and
 * come back through readAll, and both are awaited before the file itself is inspected. Damaged
 * contents are written before the store is created, then read, and then followed by an append to
 * show that the log works again.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/services/app_logger.h"
#include "core/storage/activity_log_store.h"
#include "core/utils/errors.h"
#include "support/await.h"

using namespace vireo;

namespace {

// Odd numbers open the drawer and even ones print, so neighbouring rows differ in more than their
// id. The time is fixed, so two calls with the same number give equal entries.
JobActivityEntry entry(int n) {
    return {QStringLiteral("job-%1").arg(n), QStringLiteral("Caja"), n % 2 ? JobAction::drawerOpen : JobAction::printRaw,
            1, JobResultStatus::sent, DateTime::parse(QStringLiteral("2026-12-15T10:00:00.125"))};
}

}  // namespace

class TestActivityLogStore final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keepsTheNewest200NewestFirst() {
        QTemporaryDir dir;
        ActivityLogStore store(dir.filePath(QStringLiteral("activity_log.json")));
        // One more than the cap: job-1 has to fall out, leaving job-201 down to job-2.
        for (int i = 1; i <= 201; ++i) test::await(store.append(entry(i)));
        const QList<JobActivityEntry> rows = test::await(store.readAll());
        QCOMPARE(rows.size(), 200);
        QCOMPARE(rows.first().jobId, QStringLiteral("job-201"));
        QCOMPARE(rows.last().jobId, QStringLiteral("job-2"));
        QCOMPARE(rows.first(), entry(201));

        QFile file(dir.filePath(QStringLiteral("activity_log.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file itself is newest first too, not just the list read from it. The literal text
        // pins the key names, their order, the action and status words and the milliseconds.
        QVERIFY(file.readAll().startsWith(
            R"([{"job_id":"job-201","printer_name":"Caja","action":"drawer.open","copies":1,"status":"sent","occurred_at":"2026-12-15T10:00:00.125"})"));
    }

    // Nothing stored is ever in the way of a new row: text that is not JSON
    // reads empty and is replaced by the next append; JSON of the wrong shape
    // is set aside (kept for a technician) and logged.
    void unreadableFiles_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("broken") << QByteArray("[") << false;
        // Valid JSON with the right keys, but a date that does not parse counts as unreadable
        // text, not as a wrong shape, so no copy is kept.
        QTest::newRow("bad date") << QByteArray(R"([{"job_id":"j","printer_name":"p","action":"print.raw","copies":1,)"
                                                R"("status":"sent","occurred_at":"ayer"}])")
                                  << false;
        QTest::newRow("blank") << QByteArray("  ") << false;
        QTest::newRow("an object") << QByteArray("{}") << true;
        // A status word outside the known set is a wrong shape, and so is a number given as text
        // in the next row.
        QTest::newRow("unknown status") << QByteArray(R"([{"job_id":"j","printer_name":"p","action":"print.raw",)"
                                                      R"("copies":1,"status":"lost","occurred_at":"2026-01-01T00:00:00"}])")
                                        << true;
        QTest::newRow("copies as text") << QByteArray(R"([{"job_id":"j","printer_name":"p","action":"print.raw",)"
                                                      R"("copies":"1","status":"sent","occurred_at":"2026-01-01T00:00:00"}])")
                                        << true;
    }
    void unreadableFiles() {
        QFETCH(QByteArray, text);
        QFETCH(bool, setAside);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("activity_log.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        // Closing flushes the buffered text, so the store finds it complete on disk.
        file.close();
        // The logs have a folder of their own, so the listing further down finds nothing but log
        // files.
        AppLogger logger(dir.filePath(QStringLiteral("logs")));
        ActivityLogStore store(path);
        store.setLogger(&logger);

        // Reading reports no rows in all of these cases and does not throw; the difference lies in
        // what happens to the file.
        QVERIFY(test::await(store.readAll()).isEmpty());
        // The middle of the name varies, so the file is found by pattern.
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("activity_log.damaged-*.json")});
        QCOMPARE(aside.size(), setAside ? 1 : 0);
        // Text that is merely unreadable stays in place until the next append, while a file set
        // aside has been moved away from the path.
        QCOMPARE(QFile::exists(path), !setAside);
        if (setAside) {
            QFile kept(dir.filePath(aside.first()));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            // The copy must match byte for byte, not be rewritten JSON.
            QCOMPARE(kept.readAll(), text);
            const QStringList logs = QDir(dir.filePath(QStringLiteral("logs"))).entryList(QDir::Files);
            QCOMPARE(logs.size(), 1);
            QFile log(dir.filePath(QStringLiteral("logs/") + logs.first()));
            QVERIFY(log.open(QIODevice::ReadOnly));
            QVERIFY(log.readAll().contains("[ERROR] ActivityLogStore: activity_log.json dañado; apartado en "));
        }
        // Whether the old file was left or moved, the next append must give a log with just this
        // row.
        test::await(store.append(entry(1)));
        QCOMPARE(test::await(store.readAll()), QList<JobActivityEntry>{entry(1)});
    }
};

QTEST_GUILESS_MAIN(TestActivityLogStore)
#include "tst_activity_log_store.moc"
