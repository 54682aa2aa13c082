/*
 * Checks how the agent's credential is kept as one JSON text in a secure store, here replaced by
 * one in memory whose values can be read directly. A test saves or plants a value, reads it
 * through CredentialStore, and then looks at what is left in the store and in the log. An
 * unreadable value is removed and logged without its contents, while a store that cannot be
 * reached is an error.
 */
#include <QTemporaryDir>
#include <QTest>

#include "support/await.h"
#include "core/services/app_logger.h"
#include "core/storage/credential_store.h"
#include "support/in_memory_secure_store.h"
#include "support/sim_fixture.h"

using namespace vireo;

namespace {

AgentCredential sample() {
    return {QStringLiteral("tok-1"), 7, QStringLiteral("Caja"), 1, QStringLiteral("Bar"),
            QStringLiteral("https://tpv.example")};
}

}  // namespace

class TestCredentialStore final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTripKeepsKeyOrder() {
        QTemporaryDir dir;
        AppLogger logger(dir.path());
        test::InMemorySecureStore secure;
        CredentialStore store(secure, logger);
        // Nothing saved yet reads as no credential, not as an error.
        QVERIFY(!test::await(store.read()));
        test::await(store.save(sample()));
        const char* expected = R"({"token":"tok-1","agent_id":7,"agent_name":"Caja","center_id":1,)"
                               R"("center_name":"Bar","origin":"https://tpv.example"})";
        // The stored text is compared literally, under a key written out here, so a change to the
        // key, a field name or the field order shows up.
        QCOMPARE(secure.values.value(QStringLiteral("vireo_agent_credential")), QString::fromUtf8(expected));
        QCOMPARE(test::await(store.read()), std::optional<AgentCredential>(sample()));
        test::await(store.clear());
        QVERIFY(secure.values.isEmpty());
    }

    void unreadableValueIsDroppedOnce_data() {
        QTest::addColumn<QString>("stored");
        // Broken text that still contains a token, so the check on the log below has something to
        // find.
        QTest::newRow("not json") << R"({"token":"secreto-123" "x")";
        QTest::newRow("not an object") << "[]";
        QTest::newRow("missing key") << R"({"token":"t","agent_id":1,"agent_name":"a","center_id":1,"center_name":"c"})";
        // The id must be a JSON number; text holding the digits is not converted.
        QTest::newRow("id as text") << R"({"token":"t","agent_id":"1","agent_name":"a","center_id":1,"center_name":"c","origin":"o"})";
    }
    void unreadableValueIsDroppedOnce() {
        QFETCH(QString, stored);
        QTemporaryDir dir;
        AppLogger logger(dir.path());
        test::InMemorySecureStore secure;
        // Planted directly, because save would write nothing but valid text.
        secure.values.insert(CredentialStore::kKey, stored);
        CredentialStore store(secure, logger);
        QVERIFY(!test::await(store.read()));
        QVERIFY(secure.values.isEmpty());
        // Retries for a while, as the line may reach the file after read has returned.
        QTRY_COMPARE(test::logLines(dir.path()).size(), 1);
        const QString line = test::logLines(dir.path()).first();
        // The reason in the brackets differs from row to row, so only the text around it is
        // compared.
        QVERIFY2(line.contains(QStringLiteral("[WARN] CredentialStore: credencial guardada ilegible (")) &&
                     line.endsWith(QStringLiteral("), se descarta")),
                 qPrintable(line));
        // Nothing of the stored text, which holds the token, reaches the log.
        QVERIFY(!line.contains(QStringLiteral("secreto")) && !line.contains(QStringLiteral("\"t\"")));
    }

    // A failed lookup must not pass for a missing credential, or the caller would take the agent
    // for one that has none.
    void unreachableStoreIsNotEmpty() {
        QTemporaryDir dir;
        AppLogger logger(dir.path());
        test::InMemorySecureStore secure;
        secure.unavailable = true;
        CredentialStore store(secure, logger);
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, test::await(store.read()));
    }
};

QTEST_GUILESS_MAIN(TestCredentialStore)
#include "tst_credential_store.moc"
