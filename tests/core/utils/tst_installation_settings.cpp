/*
 * Checks how settings are merged from an INI file and a set of environment variables. The
 * environment is passed as an argument, so tests build their own rather than change that of the
 * process. A variable that is present wins over the file, and the file wins over the built-in
 * default.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/utils/installation_settings.h"

using namespace vireo;

// The "variable" column and its QFETCH carry this type through Qt's meta-type system. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestInstallationSettings final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyByDefault() {
        QTemporaryDir dir;
        // The file is never created and the environment is empty: a missing file is no error and
        // leaves the defaults.
        const InstallationSettings s = InstallationSettings::load(dir.filePath(QStringLiteral("missing.ini")), {});
        QVERIFY(s.errorDsn.isEmpty());
        QVERIFY(s.updateOrigin.isEmpty());
        QVERIFY(s.updateUser.isEmpty());
        QVERIFY(s.updatePassword.isEmpty());
    }

    void environmentWinsOverIni() {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("vireo-agent.ini"));
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[error_reporting]\ndsn=https://k@errors.example/1\n"
                   "[update]\norigin=https://updates.example\nuser=shop\npassword=from-ini\nca_file=/etc/vireo/ca.pem\n");
        // QFile buffers what it writes, so the file must be closed before load reads it through
        // another handle.
        file.close();
        QProcessEnvironment env;
        env.insert(QStringLiteral("VIREO_UPDATE_PASSWORD"), QStringLiteral("from-env"));
        env.insert(QStringLiteral("VIREO_ERROR_DSN"), QString());  // set but empty still wins
        const InstallationSettings s = InstallationSettings::load(ini, env);
        QCOMPARE(s.errorDsn, QString());
        // Each setting is resolved by itself: origin, user and CA file have no variable here and
        // still come from the file, although the password beside them does not.
        QCOMPARE(s.updateOrigin, QStringLiteral("https://updates.example"));
        QCOMPARE(s.updateUser, QStringLiteral("shop"));
        QCOMPARE(s.updatePassword, QStringLiteral("from-env"));
        QCOMPARE(s.updateCaFile, QStringLiteral("/etc/vireo/ca.pem"));
    }

    void burstDrain_data() {
        QTest::addColumn<QByteArray>("ini");                   // the [job] section's burst_drain line
        QTest::addColumn<std::optional<QString>>("variable");  // VIREO_BURST_DRAIN; none: not set
        QTest::addColumn<bool>("on");
        const std::optional<QString> unset;
        // The return type is spelled out because a row's value must have exactly its column's
        // type; a plain QString would stop the test with a type mismatch.
        const auto set = [](const char* value) { return std::optional<QString>(QString::fromUtf8(value)); };
        // The [job] section is still written, only without the key, so this covers an absent key
        // rather than an absent file.
        QTest::newRow("on by default") << QByteArray() << unset << true;
        QTest::newRow("ini false") << QByteArray("burst_drain=false") << unset << false;
        QTest::newRow("ini 0") << QByteArray("burst_drain=0") << unset << false;
        QTest::newRow("ini Off, any case") << QByteArray("burst_drain=Off") << unset << false;
        QTest::newRow("ini true") << QByteArray("burst_drain=true") << unset << true;
        QTest::newRow("a word it does not know leaves it on") << QByteArray("burst_drain=maybe") << unset << true;
        // This row and the next override in opposite directions, so neither can pass by reading
        // the file or by falling back on one fixed value.
        QTest::newRow("environment no over ini true") << QByteArray("burst_drain=true") << set("no") << false;
        QTest::newRow("environment 1 over ini false") << QByteArray("burst_drain=false") << set("1") << true;
    }
    void burstDrain() {
        QFETCH(QByteArray, ini);
        QFETCH(std::optional<QString>, variable);
        QFETCH(bool, on);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vireo-agent.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[job]\n" + ini + "\n");
        file.close();
        QProcessEnvironment env;
        // An absent variable must not be inserted at all: an entry with an empty value counts as
        // set, which is a different case.
        if (variable) env.insert(QStringLiteral("VIREO_BURST_DRAIN"), *variable);
        QCOMPARE(InstallationSettings::load(path, env).burstDrain, on);
    }
};

QTEST_GUILESS_MAIN(TestInstallationSettings)
#include "tst_installation_settings.moc"
