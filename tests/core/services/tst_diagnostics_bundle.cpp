/*
 * Builds a folder like a running agent's, with secrets planted in its logs and queue records, then
 * writes a diagnostics zip from it and reads the zip back. The checks cover which files go in,
 * that the secrets are masked in all the entries, and that the rest of the content survives.
 * Masking of the claim token and the size cap have tests of their own, and a target that cannot be
 * created must raise IoError. File ages are set relative to a fixed kNow, which is also handed to
 * the bundle.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/services/diagnostics_bundle.h"
#include "core/utils/errors.h"
#include "support/zip_contents.h"

using namespace vireo;

namespace {

const QByteArray kToken = "agent-token-SECRETO-1";
const QByteArray kClaimToken = "claim-7f3a9c";
const QByteArray kUpdatePassword = "clave-de-actualizaciones";
const QDateTime kNow(QDate(2026, 12, 15), QTime(12, 0));

// A pending record as the job runner writes it, with its claim token.
QByteArray pendingRecord() {
    // The token ends at byte 95 of this text. Tests that keep the first 120 bytes therefore cut
    // inside the value of claim_expires_at, after a whole token.
    return "{\"job\":{\"id\":\"job-1\",\"action\":\"print.raw\",\"printer_id\":1,\"copies\":1,"
           "\"claim_token\":\"" +
           kClaimToken +
           "\",\"claim_expires_at\":\"2026-12-15T12:01:00Z\",\"bytes_b64\":\"SE9MQQo=\"},\"stage\":"
           "\"started\","
           "\"outcome\":null,\"event_id\":null,\"error_code\":null,\"error_message\":null}";
}

// An agent's files: logs of several ages (one that leaked every secret),
// the activity file, the pending record and a damaged one set aside.
class AgentFiles {
public:
    AgentFiles() {
        // Both folders come first, because QFile does not create missing directories when it opens
        // a file for writing.
        QDir(m_dir.path()).mkpath(QStringLiteral("logs"));
        QDir(m_dir.path()).mkpath(QStringLiteral("queue"));
        log(QStringLiteral("agent-2026-12-15.log"),
            "INFO vinculado; token " + kToken + " clave " + kUpdatePassword + " reclamo " +
                kClaimToken + "\n",
            0);
        log(QStringLiteral("agent-2026-12-02.log"), "INFO hace trece días\n", 13);
        log(QStringLiteral("agent-2026-11-25.log"), "INFO hace veinte días\n", 20);
        write(QStringLiteral("activity_log.json"), "[{\"job_id\":\"job-0\",\"status\":\"sent\"}]");
        write(QStringLiteral("queue/pending_job.json"), pendingRecord());
        // Cut off half-way: not JSON any more, the token still in it.
        write(QStringLiteral("queue/pending_job.damaged-20261215T110000.json"),
              pendingRecord().left(120));
    }

    // The claim token is listed among the secrets here, because the log also holds it as plain
    // text, outside any JSON field that could give it away.
    DiagnosticsBundle::Inputs inputs() const {
        DiagnosticsBundle::Inputs in;
        in.logsDirectory = m_dir.filePath(QStringLiteral("logs"));
        in.activityFile = m_dir.filePath(QStringLiteral("activity_log.json"));
        in.queueDirectory = m_dir.filePath(QStringLiteral("queue"));
        in.status = Json::object({{"session", "ready"}, {"center", "Bar Test"}});
        in.version = QStringLiteral("1.0.0");
        in.secrets = {QString::fromUtf8(kToken), QString::fromUtf8(kUpdatePassword),
                      QString::fromUtf8(kClaimToken)};
        in.now = kNow;
        return in;
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    // The file is closed on return, so its content is on disk before log() opens it again to set
    // its time.
    void write(const QString& name, const QByteArray& content) {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The time is set in a second step, after the content is written, since writing would renew
    // it. ReadWrite is used because WriteOnly would empty the file. The extra 60 seconds place the
    // file just before kNow: age 0 means one minute old, age 13 means 13 days and one minute.
    void log(const QString& name, const QByteArray& content, int daysOld) {
        write(QStringLiteral("logs/") + name, content);
        QFile file(m_dir.filePath(QStringLiteral("logs/") + name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(kNow.addDays(-daysOld).addSecs(-60),
                                 QFileDevice::FileModificationTime));
    }

    // Deletes the whole folder with the object, including the zip the tests write into it.
    QTemporaryDir m_dir;
};

}  // namespace

class TestDiagnosticsBundle final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void holdsTheRecentFilesAndNoSecret() {
        AgentFiles files;
        // The zip lands beside the logs and queue folders and not inside them, so it is not among
        // the files being collected.
        const QString target = files.path(QStringLiteral("diagnostico.zip"));
        DiagnosticsBundle(files.inputs()).write(target);

        const auto contents = test::zipContents(target);
        QVERIFY(contents);
        // The comparison is exact, so an unexpected extra entry fails the test just as a missing
        // one does.
        const QStringList expected{
            QStringLiteral("about.json"),
            QStringLiteral("activity_log.json"),
            QStringLiteral("logs/agent-2026-12-02.log"),
            QStringLiteral("logs/agent-2026-12-15.log"),
            QStringLiteral("queue/pending_job.damaged-20261215T110000.json"),
            QStringLiteral("queue/pending_job.json"),
            QStringLiteral("status.json"),
        };
        QCOMPARE(contents->keys(), expected);  // the 20-day-old log stays out
        // Goes through the generated entries as well as the copied files, so a secret that slipped
        // into status.json or about.json would also be found.
        for (auto it = contents->cbegin(); it != contents->cend(); ++it) {
            for (const QByteArray& secret : {kToken, kClaimToken, kUpdatePassword}) {
                QVERIFY2(!it.value().contains(secret),
                         qPrintable(it.key() + QStringLiteral(": ") + QString::fromUtf8(secret)));
            }
        }
        // The record is still a record, its token masked and the rest as it was.
        const Json record = json::parse(contents->value(QStringLiteral("queue/pending_job.json")));
        // That the record parses at all shows that only the text between the quotes was replaced.
        QVERIFY(record["job"]["claim_token"] == DiagnosticsBundle::kMask.toStdString());
        QVERIFY(record["stage"] == "started" && record["job"]["id"] == "job-1");
        QVERIFY(json::parse(contents->value(QStringLiteral("status.json")))["center"] ==
                "Bar Test");
        const Json about = json::parse(contents->value(QStringLiteral("about.json")));
        QVERIFY(about["version"] == "1.0.0");
        QVERIFY(about["platform"].contains("kernel"));
        // A log without secrets must come through byte for byte, accents included.
        QCOMPARE(contents->value(QStringLiteral("logs/agent-2026-12-02.log")),
                 QByteArray("INFO hace trece días\n"));
    }

    // Even with no secret named, the claim token of a record never goes in.
    void masksTheClaimTokenOfAnyRecord_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("whole record") << pendingRecord();
        QTest::newRow("record cut off") << pendingRecord().left(120);
        // There is no closing quote here: the value runs to the end of the data, so masking cannot
        // depend on finding where it ends.
        QTest::newRow("cut off inside the token's value")
            << QByteArray("{\"job\":{\"id\":\"job-1\",\"claim_token\":\"" + kClaimToken);
        // JSON allows spaces around the colon, so a search for the compact spelling alone would
        // miss this token.
        QTest::newRow("token written with spaces")
            << QByteArray("{\"job\": {\"claim_token\" : \"" + kClaimToken + "\"");
    }
    void masksTheClaimTokenOfAnyRecord() {
        QFETCH(QByteArray, record);
        // Guards the row itself: a record without the token would pass the next check without
        // proving anything.
        QVERIFY(record.contains(kClaimToken));
        const QByteArray masked = DiagnosticsBundle::maskClaimToken(record);
        QVERIFY2(!masked.contains(kClaimToken), masked.constData());
        // The mask must be present, so cutting the token out, or returning nothing, is not enough.
        QVERIFY(masked.contains(DiagnosticsBundle::kMask.toUtf8()));
    }

    // A file past the cap goes in with its most recent part only.
    void aLargeLogKeepsItsEnd() {
        AgentFiles files;
        // The closing line takes 24 bytes in UTF-8, so the file exceeds the cap by 1000 + 24 =
        // 1024 bytes, and that is the number the notice at the top must give.
        QByteArray big(DiagnosticsBundle::kMaxFileBytes + 1000, 'x');
        big.append("\nINFO la última línea\n");
        {
            QFile log(files.path(QStringLiteral("logs/agent-2026-12-14.log")));
            QVERIFY(log.open(QIODevice::WriteOnly));
            log.write(big);
        }
        QFile(files.path(QStringLiteral("logs/agent-2026-12-14.log")))
            .setFileTime(kNow.addSecs(-120), QFileDevice::FileModificationTime);
        const QString target = files.path(QStringLiteral("diagnostico.zip"));
        DiagnosticsBundle(files.inputs()).write(target);
        const auto contents = test::zipContents(target);
        QVERIFY(contents);
        const QByteArray kept = contents->value(QStringLiteral("logs/agent-2026-12-14.log"));
        QVERIFY(kept.endsWith("\nINFO la última línea\n"));
        // The notice comes on top of the capped content, so the result may pass the cap slightly:
        // with 1024 in it, the notice line takes 37 bytes, within the 100 allowed.
        QVERIFY(kept.size() < DiagnosticsBundle::kMaxFileBytes + 100);
        QVERIFY(kept.startsWith(QStringLiteral("[… %1 bytes anteriores omitidos]\n")
                                    .arg(big.size() - DiagnosticsBundle::kMaxFileBytes)
                                    .toUtf8()));
    }

    // The parent folder of the target does not exist, so the zip cannot be created, and the caller
    // must learn of it through the exception.
    void anUnwritableTargetIsAnIoError() {
        AgentFiles files;
        QVERIFY_THROWS_EXCEPTION(
            IoError, DiagnosticsBundle(files.inputs())
                         .write(files.path(QStringLiteral("no-such-folder/diagnostico.zip"))));
    }
};

QTEST_GUILESS_MAIN(TestDiagnosticsBundle)
#include "tst_diagnostics_bundle.moc"
