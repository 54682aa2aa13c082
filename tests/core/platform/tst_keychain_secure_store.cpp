/*
 * Exercises the secure store against a live credential service: first the bare write, read and
 * remove calls, then a CredentialStore that saves and reads through it. Both tests use one service
 * name, so their entries land in the same place and are removed again at the end. Calls are
 * awaited one at a time because the checks depend on the step before having finished.
 */
#include <QTemporaryDir>
#include <QTest>

#include "support/await.h"
#include "core/platform/keychain_secure_store.h"
#include "core/services/app_logger.h"
#include "core/storage/credential_store.h"

using namespace vireo;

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
        // A second object with the same service name: the read below cannot be answered from a
        // member of m_store.
        KeychainSecureStore again(QStringLiteral("vireo-agent-test"));
        CredentialStore store(again, logger);
        QCOMPARE(test::await(store.read()), std::optional<AgentCredential>(credential));
        test::await(store.clear());
        QVERIFY(!test::await(store.read()));
    }
};

QTEST_GUILESS_MAIN(TestKeychainSecureStore)
#include "tst_keychain_secure_store.moc"
