#include <QTest>

#include "core/models/hardware_job.h"
#include "core/models/job_result_status.h"
#include "core/utils/errors.h"

using namespace vireo;

namespace {

Json jobJson() {
    return Json::parse(R"({"id": "j-81", "action": "print.raw", "printer_id": 3, "copies": 2,
        "claim_token": "ct-1", "claim_expires_at": "2026-12-15T10:00:00.123456Z",
        "payload": {"bytes_b64": "G0BIb2xhCg==", "encoding": "escpos", "preview": "Hola"},
        "created_at": "2026-12-15T09:59:00Z"})");
}

}  // namespace

class TestHardwareJob final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writtenBackInOrderWithoutExtraPayloadKeys() {
        const HardwareJob job = HardwareJob::fromJson(jobJson());
        const Json written = job.toJson();
        QCOMPARE(QString::fromStdString(written.dump()),
                 QStringLiteral(R"({"id":"j-81","action":"print.raw","printer_id":3,"copies":2,)"
                                R"("claim_token":"ct-1","claim_expires_at":"2026-12-15T10:00:00.123456Z",)"
                                R"("payload":{"bytes_b64":"G0BIb2xhCg=="}})"));
        QCOMPARE(HardwareJob::fromJson(written), job);
    }

    void readingRules_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");  // empty = remove
        QTest::addColumn<QString>("expect");
        QTest::newRow("no copies") << "copies" << "" << "copies=1";
        QTest::newRow("null copies") << "copies" << "null" << "copies=1";
        QTest::newRow("drawer") << "action" << R"("drawer.open")" << "drawer";
        QTest::newRow("unknown action prints") << "action" << R"("beep")" << "print";
        QTest::newRow("utc without fraction") << "claim_expires_at" << R"("2026-12-15T10:00:00Z")"
                                              << "expiry=2026-12-15T10:00:00.000Z";
        QTest::newRow("offset becomes utc") << "claim_expires_at" << R"("2026-12-15T12:00:00+02:00")"
                                            << "expiry=2026-12-15T10:00:00.000Z";
        QTest::newRow("no zone stays local") << "claim_expires_at" << R"("2026-12-15T10:00:00.5")"
                                             << "expiry=2026-12-15T10:00:00.500";
        QTest::newRow("bad expiry") << "claim_expires_at" << R"("pronto")" << "FormatError";
        QTest::newRow("no claim token") << "claim_token" << "" << "SchemaError";
        QTest::newRow("printer id as text") << "printer_id" << R"("3")" << "SchemaError";
        QTest::newRow("no payload") << "payload" << "" << "SchemaError";
        QTest::newRow("payload without bytes") << "payload" << "{}" << "SchemaError";
        QTest::newRow("numeric id") << "id" << "81" << "SchemaError";
    }
    void readingRules() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expect);
        Json json = jobJson();
        if (value.isEmpty()) {
            json.erase(key.toStdString());
        } else {
            json[key.toStdString()] = Json::parse(value.toStdString());
        }
        if (expect == QLatin1String("SchemaError")) {
            QVERIFY_THROWS_EXCEPTION(SchemaError, HardwareJob::fromJson(json));
        } else if (expect == QLatin1String("FormatError")) {
            QVERIFY_THROWS_EXCEPTION(FormatError, HardwareJob::fromJson(json));
        } else {
            const HardwareJob job = HardwareJob::fromJson(json);
            if (expect == QLatin1String("copies=1")) QCOMPARE(job.copies, 1);
            if (expect == QLatin1String("drawer")) QCOMPARE(job.action, JobAction::drawerOpen);
            if (expect == QLatin1String("print")) {
                QCOMPARE(job.action, JobAction::printRaw);
                QVERIFY(job.toJson()["action"] == "print.raw");
            }
            if (expect.startsWith(QLatin1String("expiry="))) {
                QCOMPARE(QString::fromStdString(job.toJson()["claim_expires_at"].get<std::string>()), expect.mid(7));
            }
        }
    }

    // The one result vocabulary of the writer, the pending record, the
    // server and the activity file: each value has its wire name and back.
    void statusNames_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("name");
        QTest::newRow("sent") << int(JobResultStatus::sent) << "sent";
        QTest::newRow("failed") << int(JobResultStatus::failed) << "failed";
        QTest::newRow("uncertain") << int(JobResultStatus::uncertain) << "uncertain";
    }
    void statusNames() {
        QFETCH(int, status);
        QFETCH(QString, name);
        QCOMPARE(jobResultStatusName(static_cast<JobResultStatus>(status)), name);
        QCOMPARE(jobResultStatusFromName(name), static_cast<JobResultStatus>(status));
    }

    void unknownStatusNameIsASchemaError_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("another word") << "lost";
        QTest::newRow("other case") << "Sent";
        QTest::newRow("the printing phase") << "printing";
        QTest::newRow("empty") << "";
    }
    void unknownStatusNameIsASchemaError() {
        QFETCH(QString, name);
        QVERIFY_THROWS_EXCEPTION(SchemaError, jobResultStatusFromName(name));
    }
};

QTEST_GUILESS_MAIN(TestHardwareJob)
#include "tst_hardware_job.moc"
