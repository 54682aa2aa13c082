/*
 * Checks how a hardware job is read from JSON and written back, and how job result statuses map to
 * their wire names. The reading table starts from one valid job text; a row names one key, the
 * value to put there and a function that judges the outcome, so a row states just what differs.
 * That function either compares the parsed job and its rewritten text with expected values, or
 * expects a given exception type. The status tests run names through both conversions and then
 * feed in names that must throw.
 */
#include <QTest>

#include <functional>

#include "core/models/hardware_job.h"
#include "core/models/job_result_status.h"
#include "core/utils/errors.h"

using namespace vireo;

namespace {

// Built anew on each call, so a row can erase or replace a key without touching the next one. It
// holds created_at, payload.encoding and payload.preview, which the written form lacks; that is
// how the tests see them dropped.
Json jobJson() {
    return Json::parse(R"({"id": "j-81", "action": "print.raw", "printer_id": 3, "copies": 2,
        "claim_token": "ct-1", "claim_expires_at": "2026-12-15T10:00:00.123456Z",
        "payload": {"bytes_b64": "G0BIb2xhCg==", "encoding": "escpos", "preview": "Hola"},
        "created_at": "2026-12-15T09:59:00Z"})");
}

// The job above as the agent writes it back.
const char* const kWrittenBack = R"({"id":"j-81","action":"print.raw","printer_id":3,"copies":2,)"
                                 R"("claim_token":"ct-1","claim_expires_at":"2026-12-15T10:00:00.123456Z",)"
                                 R"("payload":{"bytes_b64":"G0BIb2xhCg=="}})";

// What reading a changed job must give; called with that job's text.
using Check = std::function<void(const Json& changed)>;

// The exception type has to be known at compile time for the macro, so it is a template argument
// and the row stores the finished Check.
template <typename ExpectedError>
Check refusedAs() {
    return [](const Json& changed) { QVERIFY_THROWS_EXCEPTION(ExpectedError, HardwareJob::fromJson(changed)); };
}

// What an accepted row reads as; the defaults are the unchanged job's. Every
// accepted row checks all of these and the whole text written back, so a
// change that reaches another value fails too.
struct Reading {
    qint64 copies = 2;
    JobAction action = JobAction::printRaw;
    const char* writtenAction = "print.raw";
    const char* writtenExpiry = "2026-12-15T10:00:00.123456Z";
};

// The lambda copies `expected` because the Check lives on in the test table after this call
// returns. The text pointers inside it stay valid as they point to string literals.
Check readsAs(Reading expected) {
    return [expected](const Json& changed) {
        const HardwareJob job = HardwareJob::fromJson(changed);
        QCOMPARE(job.copies, expected.copies);
        QCOMPARE(job.action, expected.action);
        Json written = Json::parse(kWrittenBack);
        written["copies"] = expected.copies;
        written["action"] = expected.writtenAction;
        written["claim_expires_at"] = expected.writtenExpiry;
        // Comparing dumps rather than fields makes key order and leftover keys count too.
        QCOMPARE(QString::fromStdString(job.toJson().dump()), QString::fromStdString(written.dump()));
    };
}

// Like the two builders below, it changes what the row is about and leaves the rest at the base
// job's values: copies(1) still expects print.raw and the unchanged expiry.
Reading copies(qint64 n) {
    Reading r;
    r.copies = n;
    return r;
}

Reading action(JobAction value, const char* written) {
    Reading r;
    r.action = value;
    r.writtenAction = written;
    return r;
}

Reading expiryWrittenAs(const char* text) {
    Reading r;
    r.writtenExpiry = text;
    return r;
}

}  // namespace

// Needed to carry a Check in a test table column; the macro has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Check)

class TestHardwareJob final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writtenBackInOrderWithoutExtraPayloadKeys() {
        const HardwareJob job = HardwareJob::fromJson(jobJson());
        const Json written = job.toJson();
        QCOMPARE(QString::fromStdString(written.dump()), QString::fromUtf8(kWrittenBack));
        QCOMPARE(HardwareJob::fromJson(written), job);
    }

    void readingRules_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");  // empty = remove
        QTest::addColumn<Check>("check");
        // The base job has 2 copies, so reading 1 shows that the default was applied. An explicit
        // null gives the same.
        QTest::newRow("no copies") << "copies" << "" << readsAs(copies(1));
        QTest::newRow("null copies") << "copies" << "null" << readsAs(copies(1));
        QTest::newRow("drawer") << "action" << R"("drawer.open")"
                                << readsAs(action(JobAction::drawerOpen, "drawer.open"));
        // The unknown word is not kept: the job is written back as print.raw, not as beep.
        QTest::newRow("unknown action prints") << "action" << R"("beep")"
                                               << readsAs(action(JobAction::printRaw, "print.raw"));
        QTest::newRow("utc without fraction") << "claim_expires_at" << R"("2026-12-15T10:00:00Z")"
                                              << readsAs(expiryWrittenAs("2026-12-15T10:00:00.000Z"));
        // 12:00 at +02:00 is 10:00 UTC, so it is written with Z and a three-digit fraction.
        QTest::newRow("offset becomes utc") << "claim_expires_at" << R"("2026-12-15T12:00:00+02:00")"
                                            << readsAs(expiryWrittenAs("2026-12-15T10:00:00.000Z"));
        // Without a zone no Z is added on writing; .5 is padded to .500.
        QTest::newRow("no zone stays local") << "claim_expires_at" << R"("2026-12-15T10:00:00.5")"
                                             << readsAs(expiryWrittenAs("2026-12-15T10:00:00.500"));
        QTest::newRow("bad expiry") << "claim_expires_at" << R"("pronto")" << refusedAs<FormatError>();
        QTest::newRow("no claim token") << "claim_token" << "" << refusedAs<SchemaError>();
        QTest::newRow("printer id as text") << "printer_id" << R"("3")" << refusedAs<SchemaError>();
        QTest::newRow("no payload") << "payload" << "" << refusedAs<SchemaError>();
        QTest::newRow("payload without bytes") << "payload" << "{}" << refusedAs<SchemaError>();
        QTest::newRow("numeric id") << "id" << "81" << refusedAs<SchemaError>();
    }
    void readingRules() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(Check, check);
        Json json = jobJson();
        // Empty text is not valid JSON, so it is free to mean removal. A null value is spelled
        // "null" and goes through the parser like other values.
        if (value.isEmpty()) {
            json.erase(key.toStdString());
        } else {
            json[key.toStdString()] = Json::parse(value.toStdString());
        }
        check(json);
    }

    // The one result vocabulary of the writer, the pending record, the
    // server and the activity file: each value has its wire name and back.
    void statusNames_data() {
        // Passing the enum as int spares it a metatype declaration.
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

    // Matching is exact: "sent" is a status, "Sent" is not, and empty text does not fall back to a
    // default.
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
