/*
 * Checks that an update record written by one store is read back, judged and removed by another
 * store over the same folder. Each test gets its own temporary directory, so the file on disk is
 * the only state carried between stores. Damaged files are written by hand, bypassing the store,
 * to reach the states recordStart would not produce.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/storage/update_record_store.h"

using namespace vireo;

namespace {

const QString kFile = QStringLiteral("update_started.json");

// The file is closed when the QFile goes out of scope, so the bytes are on disk before a store
// opens the same path.
void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

class TestUpdateRecordStore final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The next start compares its own version with the one the update went
    // to; either way the record is gone once read.
    void nextStartTellsWhatBecameOfIt_data() {
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("completed");
        QTest::newRow("now the version it went to") << QStringLiteral("1.5.0") << true;
        QTest::newRow("now a later one") << QStringLiteral("1.6.0") << true;
        QTest::newRow("still the one it left") << QStringLiteral("1.4.2") << false;
        // Build metadata does not count in version order, so 1.5.0+win ranks equal to the target
        // 1.5.0 and the update is complete.
        QTest::newRow("build metadata aside") << QStringLiteral("1.5.0+win") << true;
    }
    void nextStartTellsWhatBecameOfIt() {
        QFETCH(QString, running);
        QFETCH(bool, completed);
        QTemporaryDir data;
        // A UTC time with whole seconds, so the comparison below holds even if the stored text
        // carries no milliseconds.
        const QDateTime at = QDateTime::fromString(QStringLiteral("2027-01-04T21:30:15Z"), Qt::ISODate);
        UpdateRecordStore(data.path()).recordStart({QStringLiteral("1.4.2"), QStringLiteral("1.5.0"), at});
        QVERIFY(QFile::exists(data.filePath(kFile)));

        // Another store over the same folder: what a new process finds.
        UpdateRecordStore store(data.path());
        const std::optional<UpdateOutcome> outcome = store.take(running);
        QVERIFY(outcome);
        // The extra parentheses keep the preprocessor from splitting the braced initializer at its
        // commas.
        QCOMPARE(outcome->attempt, (UpdateAttempt{QStringLiteral("1.4.2"), QStringLiteral("1.5.0"), at}));
        QCOMPARE(outcome->runningVersion, running);
        QCOMPARE(outcome->completed, completed);
        QVERIFY(!QFile::exists(data.filePath(kFile)));
        QVERIFY(!store.take(running));
    }

    void nothingRecordedNothingToTell() {
        QTemporaryDir data;
        UpdateRecordStore store(data.path());
        QVERIFY(!store.take(QStringLiteral("1.5.0")));
        store.forget();  // nothing there: no error
        store.recordStart({QStringLiteral("1.4.2"), QStringLiteral("1.5.0"), QDateTime::currentDateTimeUtc()});
        store.forget();  // the installer did not start after all
        QVERIFY(!store.take(QStringLiteral("1.4.2")));
        // Listing the folder, not just testing for kFile, also catches a leftover under another
        // name.
        QCOMPARE(QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // A damaged record reads as none, and does not stay to be met again.
    void damagedRecordIsDropped_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The rows fail at different depths: broken JSON, a valid object without to_version, a
        // valid array, and a file that exists but holds no bytes.
        QTest::newRow("cut off") << QByteArray("{\"from_version\":\"1.4.2\",\"to_ver");
        QTest::newRow("no target") << QByteArray(R"({"from_version":"1.4.2","started_at":"2027-01-04T21:30:15Z"})");
        QTest::newRow("not an object") << QByteArray(R"(["1.4.2","1.5.0"])");
        QTest::newRow("empty") << QByteArray();
    }
    void damagedRecordIsDropped() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir data;
        writeRaw(data.filePath(kFile), bytes);
        UpdateRecordStore store(data.path());
        QVERIFY(!store.take(QStringLiteral("1.5.0")));
        QVERIFY(!QFile::exists(data.filePath(kFile)));
    }
};

QTEST_GUILESS_MAIN(TestUpdateRecordStore)
#include "tst_update_record_store.moc"
