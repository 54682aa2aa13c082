#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/storage/job_queue_store.h"
#include "core/utils/errors.h"
#include "support/await.h"

using namespace vireo;

namespace {

HardwareJob sampleJob() {
    return HardwareJob::fromJson(Json::parse(R"({"id":"job-3","action":"drawer.open","printer_id":2,"copies":1,
        "claim_token":"c-9","claim_expires_at":"2026-12-15T10:00:00.250Z","payload":{"bytes_b64":"G3AAGfo="}})"));
}

void writeRaw(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}  // namespace

class TestJobQueueStore final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTripWithExplicitNulls() {
        QTemporaryDir dir;
        const QString queue = dir.filePath(QStringLiteral("support/queue"));
        JobQueueStore store(queue);
        QVERIFY(!test::await(store.read()));
        QVERIFY(QDir(queue).exists());  // created at first use

        const PendingJobRecord started{sampleJob(), PendingJobStage::started};
        test::await(store.save(started));
        QFile file(queue + QStringLiteral("/pending_job.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.endsWith(R"("stage":"started","outcome":null,"event_id":null,"error_code":null,"error_message":null})"),
                 text.constData());
        QVERIFY(text.startsWith(R"({"job":{"id":"job-3","action":"drawer.open")"));
        QCOMPARE(test::await(store.read()), std::optional(started));

        const PendingJobRecord known = started.withResult(QStringLiteral("PRINT_TIMEOUT"), QStringLiteral("lento"),
                                                          QStringLiteral("evt-1"), JobResultStatus::uncertain);
        QCOMPARE(known.stage, PendingJobStage::resultKnown);
        test::await(store.save(known));
        QCOMPARE(test::await(store.read()), std::optional(known));
        test::await(store.clear());
        QVERIFY(!test::await(store.read()));
        test::await(store.clear());  // nothing there: still fine
    }

    void fileContents_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expect");  // none-kept, none-deleted, SchemaError, record
        QTest::newRow("blank") << QByteArray(" \n\t\n") << "none-kept";
        QTest::newRow("broken json") << QByteArray("{") << "none-deleted";
        QTest::newRow("bad expiry date")
            << QByteArray(R"({"job":{"id":"j","action":"print.raw","printer_id":1,"claim_token":"c",)"
                          R"("claim_expires_at":"nunca","payload":{"bytes_b64":""}},"stage":"reserved"})")
            << "none-deleted";
        QTest::newRow("a list") << QByteArray("[]") << "SchemaError";
        QTest::newRow("no job") << QByteArray(R"({"stage":"reserved"})") << "SchemaError";
        QTest::newRow("unknown stage")
            << QByteArray(R"({"job":{"id":"j","action":"print.raw","printer_id":1,"claim_token":"c",)"
                          R"("claim_expires_at":"2026-01-01T00:00:00Z","payload":{"bytes_b64":""}},"stage":"printed"})")
            << "SchemaError";
        QTest::newRow("result keys missing")
            << QByteArray(R"({"job":{"id":"j","action":"print.raw","printer_id":1,"claim_token":"c",)"
                          R"("claim_expires_at":"2026-01-01T00:00:00Z","payload":{"bytes_b64":""}},"stage":"reserved"})")
            << "record";
    }
    void fileContents() {
        QFETCH(QByteArray, text);
        QFETCH(QString, expect);
        QTemporaryDir dir;
        JobQueueStore store(dir.path());
        const QString path = dir.filePath(QStringLiteral("pending_job.json"));
        writeRaw(path, text);
        if (expect == QLatin1String("SchemaError")) {
            QVERIFY_THROWS_EXCEPTION(SchemaError, test::await(store.read()));
            QVERIFY(QFile::exists(path));
            return;
        }
        const auto record = test::await(store.read());
        QCOMPARE(record.has_value(), expect == QLatin1String("record"));
        QCOMPARE(QFile::exists(path), expect != QLatin1String("none-deleted"));
    }

    void leftoverTemporaryFileIsHarmless() {
        QTemporaryDir dir;
        JobQueueStore store(dir.path());
        const PendingJobRecord reserved{sampleJob(), PendingJobStage::reserved};
        test::await(store.save(reserved));
        writeRaw(dir.filePath(QStringLiteral("pending_job.json.tmp")), "{half");
        QCOMPARE(test::await(store.read()), std::optional(reserved));
        test::await(store.save(reserved.withResult(std::nullopt, std::nullopt, QStringLiteral("evt-2"), JobResultStatus::sent)));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pending_job.json.tmp"))));
        QCOMPARE(test::await(store.read())->eventId, std::optional<QString>(QStringLiteral("evt-2")));
    }

    // Job data is this user's alone, also in a folder an older version made
    // with the usual modes.
    void filesAreTheUsersAlone() {
        QTemporaryDir dir;
        const QString queue = dir.filePath(QStringLiteral("queue"));
        QVERIFY(QDir().mkpath(queue));
        QVERIFY(QFile::setPermissions(queue, QFile::Permissions(0x7755)));
        JobQueueStore store(queue);
        test::await(store.save(PendingJobRecord{sampleJob(), PendingJobStage::reserved}));
        QCOMPARE(QFile::permissions(queue) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(QFile::permissions(store.filePath()) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    }
};

QTEST_GUILESS_MAIN(TestJobQueueStore)
#include "tst_job_queue_store.moc"
