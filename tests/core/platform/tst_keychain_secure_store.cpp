#include <QTemporaryDir>
#include <QTest>

#include "support/await.h"
#include "core/platform/keychain_secure_store.h"
#include "core/services/app_logger.h"
#include "core/storage/credential_store.h"

#ifdef Q_OS_WIN
#include <windows.h>
#include <wincred.h>

#include <QSignalSpy>
#include <qt6keychain/keychain.h>
#endif

using namespace vireo;

#ifdef Q_OS_WIN
namespace {

// The persistence the Credential Manager reports for a generic credential;
// none when there is no such credential.
std::optional<DWORD> persistenceOf(const QString& target) {
    PCREDENTIALW credential = nullptr;
    if (!::CredReadW(reinterpret_cast<const wchar_t*>(target.utf16()), CRED_TYPE_GENERIC, 0, &credential)) {
        return std::nullopt;
    }
    const DWORD persist = credential->Persist;
    ::CredFree(credential);
    return persist;
}

// A value as earlier versions stored it: through QtKeychain, which names the
// credential after the key alone and persists it for the enterprise (it
// follows a roaming profile).
bool writeAsEarlierVersions(const QString& key, const QString& value) {
    QKeychain::WritePasswordJob job(QStringLiteral("vireo-agent"));
    job.setAutoDelete(false);
    job.setKey(key);
    job.setTextData(value);
    QSignalSpy finished(&job, &QKeychain::Job::finished);
    job.start();
    return finished.wait(5000) && job.error() == QKeychain::NoError;
}

}  // namespace
#endif

// Runs against the real Secret Service that scripts/test starts (a private
// session bus with an unlocked gnome-keyring), and on Windows against the
// Credential Manager (Wine's, under scripts/windows-build's tests).
class TestKeychainSecureStore final : public QObject {
    Q_OBJECT

    KeychainSecureStore m_store{QStringLiteral("vireo-agent-test")};

private Q_SLOTS:
    void initTestCase() {
#ifndef Q_OS_WIN
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            // With VIREO_REQUIRE_KEYRING set, a missing bus is a failure, so a run that is meant
            // to have a keyring cannot pass by skipping.
            if (qEnvironmentVariableIsSet("VIREO_REQUIRE_KEYRING")) QFAIL("no session bus with a Secret Service");
            QSKIP("needs a session bus with a Secret Service (scripts/test provides one)");
        }
#endif
    }

    void writeReadOverwriteRemove() {
        const QString key = QStringLiteral("round-trip");
        // The service can keep entries between runs, so one left by an interrupted run is cleared
        // before absence is checked.
        test::await(m_store.remove(key));
        QVERIFY(!test::await(m_store.read(key)));
        test::await(m_store.write(key, QStringLiteral("uno")));
        QCOMPARE(test::await(m_store.read(key)), std::optional<QString>(QStringLiteral("uno")));
        test::await(m_store.write(key, QStringLiteral("dos ñ")));
        QCOMPARE(test::await(m_store.read(key)), std::optional<QString>(QStringLiteral("dos ñ")));
        test::await(m_store.remove(key));
        QVERIFY(!test::await(m_store.read(key)));
        test::await(m_store.remove(key));  // removing what is not there is fine
    }

    void credentialSurvivesANewStoreObject() {
        QTemporaryDir dir;
        AppLogger logger(dir.path());
        const AgentCredential credential{QStringLiteral("tok-9"), 9, QStringLiteral("Barra"), 2,
                                         QStringLiteral("Bar Dos"), QStringLiteral("http://127.0.0.1")};
        {
            CredentialStore store(m_store, logger);
            test::await(store.save(credential));
        }
        KeychainSecureStore again(QStringLiteral("vireo-agent-test"));
        CredentialStore store(again, logger);
        QCOMPARE(test::await(store.read()), std::optional<AgentCredential>(credential));
        test::await(store.clear());
        QVERIFY(!test::await(store.read()));
    }

#ifdef Q_OS_WIN
    // What is written stays on this computer: local-machine persistence, and
    // nothing under the name earlier versions used.
    void writtenForThisComputerOnly() {
        const QString key = QStringLiteral("persistence");
        test::await(m_store.write(key, QStringLiteral("tok-1")));
        QCOMPARE(persistenceOf(m_store.target(key)), std::optional<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
        QCOMPARE(persistenceOf(KeychainSecureStore::legacyTarget(key)), std::optional<DWORD>());
        test::await(m_store.remove(key));
        QCOMPARE(persistenceOf(m_store.target(key)), std::optional<DWORD>());
    }

    void earlierVersionsValueIsRewrittenForThisComputer_data() {
        QTest::addColumn<QString>("legacy");
        // Already under the new name too (a start that stopped between
        // rewriting and deleting): that one is the value.
        QTest::addColumn<std::optional<QString>>("current");
        QTest::newRow("a token") << QStringLiteral("tok-9") << std::optional<QString>();
        QTest::newRow("UTF-8 text") << QStringLiteral("Barra ñ · € 🖨") << std::optional<QString>();
        QTest::newRow("a credential as the agent writes it")
            << QStringLiteral("{\"token\":\"tok-9\",\"agent_id\":9,\"name\":\"Caixa Sí\"}")
            << std::optional<QString>();
        QTest::newRow("rewritten before, old one left behind")
            << QStringLiteral("tok-old") << std::optional<QString>(QStringLiteral("tok-new"));
    }

    void earlierVersionsValueIsRewrittenForThisComputer() {
        QFETCH(QString, legacy);
        QFETCH(std::optional<QString>, current);
        const QString key = QStringLiteral("legacy");
        test::await(m_store.remove(key));
        if (current) test::await(m_store.write(key, *current));
        QVERIFY(writeAsEarlierVersions(key, legacy));
        QCOMPARE(persistenceOf(KeychainSecureStore::legacyTarget(key)),
                 std::optional<DWORD>(CRED_PERSIST_ENTERPRISE));

        QCOMPARE(test::await(m_store.read(key)), std::optional<QString>(current.value_or(legacy)));
        QCOMPARE(persistenceOf(m_store.target(key)), std::optional<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
        QCOMPARE(persistenceOf(KeychainSecureStore::legacyTarget(key)), std::optional<DWORD>());
        KeychainSecureStore again(QStringLiteral("vireo-agent-test"));
        QCOMPARE(test::await(again.read(key)), std::optional<QString>(current.value_or(legacy)));
        test::await(m_store.remove(key));
    }

    // An unpairing must not leave the earlier version's copy for the next
    // read to bring back.
    void removeAlsoDropsTheEarlierVersionsCopy() {
        const QString key = QStringLiteral("unpaired");
        QVERIFY(writeAsEarlierVersions(key, QStringLiteral("tok-roaming")));
        test::await(m_store.remove(key));
        QCOMPARE(persistenceOf(KeychainSecureStore::legacyTarget(key)), std::optional<DWORD>());
        QVERIFY(!test::await(m_store.read(key)));
    }
#endif
};

QTEST_GUILESS_MAIN(TestKeychainSecureStore)
#include "tst_keychain_secure_store.moc"
