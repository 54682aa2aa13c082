/*
 * Checks how the one pending job is kept in pending_job.json: what is written, how damaged or
 * incomplete contents are read, and what becomes of the file. Records move from reserved or
 * started to a known result and are saved again over the earlier text. Unreadable text is dropped
 * and reads as nothing, whereas JSON of the wrong shape throws and stays on disk. The tests also
 * cover a leftover temporary file and, outside Windows, the permissions of folder and file.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/storage/job_queue_store.h"
#include "core/utils/errors.h"
#include "core/utils/file_io.h"
#include "support/await.h"

using namespace vireo;

namespace {

// Built through the JSON parser, so the sample passes the same checks as a job read from text.
HardwareJob sampleJob() {
    return HardwareJob::fromJson(Json::parse(R"({"id":"job-3","action":"drawer.open","printer_id":2,"copies":1,
        "claim_token":"c-9","claim_expires_at":"2026-12-15T10:00:00.250Z","payload":{"bytes_b64":"G3AAGfo="}})"));
}

// Replaces what the file held. The file closes as the function returns, so the text is on disk
// before the store reads it. A failed QVERIFY leaves this helper but not the test that called it.
void writeRaw(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}  // namespace

// Lets an optional record be a column of the test data table.
Q_DECLARE_METATYPE(std::optional<PendingJobRecord>)

class TestJobQueueStore final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTripWithExplicitNulls() {
        QTemporaryDir dir;
        // Two levels that do not exist yet, so the store has to make the whole path.
        const QString queue = dir.filePath(QStringLiteral("support/queue"));
        JobQueueStore store(queue);
        QVERIFY(!test::await(store.read()));
        QVERIFY(QDir(queue).exists());  // created at first use

        const PendingJobRecord started{sampleJob(), PendingJobStage::started};
        test::await(store.save(started));
        // Read and closed: on Windows an open file cannot be replaced.
        const QByteArray text = readFileIfExists(queue + QStringLiteral("/pending_job.json")).value_or(QByteArray());
        // A job without a result still writes the four result keys, as null, instead of leaving
        // them out.
        QVERIFY2(text.endsWith(R"("stage":"started","outcome":null,"event_id":null,"error_code":null,"error_message":null})"),
                 text.constData());
        QVERIFY(text.startsWith(R"({"job":{"id":"job-3","action":"drawer.open")"));
        QCOMPARE(test::await(store.read()), std::optional(started));

        // Gives a new record and leaves the const one as it was; the job is carried over.
        const PendingJobRecord known = started.withResult(QStringLiteral("PRINT_TIMEOUT"), QStringLiteral("lento"),
                                                          QStringLiteral("evt-1"), JobResultStatus::uncertain);
        // Adding a result also moves the stage on, with no separate step for the caller.
        QCOMPARE(known.stage, PendingJobStage::resultKnown);
        test::await(store.save(known));
        QCOMPARE(test::await(store.read()), std::optional(known));
        test::await(store.clear());
        QVERIFY(!test::await(store.read()));
        test::await(store.clear());  // nothing there: still fine
    }

    void fileContents_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("schemaError");  // reading throws SchemaError; otherwise it gives `record`
        QTest::addColumn<std::optional<PendingJobRecord>>("record");
        QTest::addColumn<bool>("fileKept");
        // Has no copies key, so the rows built on it also show that a job is accepted without one.
        const QByteArray job(R"({"id":"j","action":"print.raw","printer_id":1,"claim_token":"c",)"
                             R"("claim_expires_at":"2026-01-01T00:00:00Z","payload":{"bytes_b64":""}})");
        // Wraps the shared job in a record; the argument supplies the rest of the text, including
        // the closing brace.
        const auto ofTheJob = [&job](const char* rest) { return R"({"job":)" + job + rest; };
        const std::optional<PendingJobRecord> none;
        const PendingJobRecord reserved{HardwareJob::fromJson(Json::parse(job.toStdString())),
                                        PendingJobStage::reserved};
        // White space alone reads as nothing and the file stays, unlike broken JSON in the next
        // row, which is removed.
        QTest::newRow("blank") << QByteArray(" \n\t\n") << false << none << true;
        QTest::newRow("broken json") << QByteArray("{") << false << none << false;
        // The JSON is well formed, but a date that does not parse is treated like broken text: no
        // record, and the file goes.
        QTest::newRow("bad expiry date")
            << QByteArray(R"({"job":{"id":"j","action":"print.raw","printer_id":1,"claim_token":"c",)"
                          R"("claim_expires_at":"nunca","payload":{"bytes_b64":""}},"stage":"reserved"})")
            << false << none << false;
        // From here on the JSON parses but has the wrong shape. Such a file is reported by an
        // exception and kept.
        QTest::newRow("a list") << QByteArray("[]") << true << none << true;
        QTest::newRow("no job") << QByteArray(R"({"stage":"reserved"})") << true << none << true;
        QTest::newRow("unknown stage") << ofTheJob(R"(,"stage":"printed"})") << true << none << true;
        // The four result keys may be missing when read, although save writes them; they count as
        // null.
        QTest::newRow("result keys missing") << ofTheJob(R"(,"stage":"reserved"})") << false << std::optional(reserved)
                                             << true;
    }
    void fileContents() {
        QFETCH(QByteArray, text);
        QFETCH(bool, schemaError);
        QFETCH(std::optional<PendingJobRecord>, record);
        QFETCH(bool, fileKept);
        QTemporaryDir dir;
        JobQueueStore store(dir.path());
        const QString path = dir.filePath(QStringLiteral("pending_job.json"));
        writeRaw(path, text);
        if (schemaError) {
            QVERIFY_THROWS_EXCEPTION(SchemaError, test::await(store.read()));
        } else {
            QCOMPARE(test::await(store.read()), record);
        }
        // Checked after the read, since it is the read that removes a file.
        QCOMPARE(QFile::exists(path), fileKept);
    }

    void leftoverTemporaryFileIsHarmless() {
        QTemporaryDir dir;
        JobQueueStore store(dir.path());
        const PendingJobRecord reserved{sampleJob(), PendingJobStage::reserved};
        test::await(store.save(reserved));
        // Imitates a save that was cut off halfway. The text is not valid JSON, so reading it by
        // mistake could not give the saved record.
        writeRaw(dir.filePath(QStringLiteral("pending_job.json.tmp")), "{half");
        QCOMPARE(test::await(store.read()), std::optional(reserved));
        test::await(store.save(reserved.withResult(std::nullopt, std::nullopt, QStringLiteral("evt-2"), JobResultStatus::sent)));
        // The next save must cope with the leftover and leave no temporary file of its own.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pending_job.json.tmp"))));
        QCOMPARE(test::await(store.read())->eventId, std::optional<QString>(QStringLiteral("evt-2")));
    }

#ifndef Q_OS_WIN  // there the folder is in the user's profile, which only the user may open
    // Job data is this user's alone, also in a folder an older version made
    // with the usual modes.
    void filesAreTheUsersAlone() {
        QTemporaryDir dir;
        const QString queue = dir.filePath(QStringLiteral("queue"));
        QVERIFY(QDir().mkpath(queue));
        // In Qt's flags the four hex digits stand for owner, current user, group and others, so
        // group and others start with read and enter rights that the store has to take away.
        QVERIFY(QFile::setPermissions(queue, QFile::Permissions(0x7755)));
        JobQueueStore store(queue);
        test::await(store.save(PendingJobRecord{sampleJob(), PendingJobStage::reserved}));
        // The mask leaves out the second digit, the rights of the user running the test, because
        // they follow from the others. What remains must be the owner's alone: 0x7000 for the
        // folder.
        QCOMPARE(QFile::permissions(queue) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The file needs no execute right, so the same mask gives 0x6000.
        QCOMPARE(QFile::permissions(store.filePath()) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    }
#endif
};

QTEST_GUILESS_MAIN(TestJobQueueStore)
#include "tst_job_queue_store.moc"
