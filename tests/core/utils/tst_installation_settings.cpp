#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/utils/installation_settings.h"

using namespace vireo;

class TestInstallationSettings final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyByDefault() {
        QTemporaryDir dir;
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
        file.close();
        QProcessEnvironment env;
        env.insert(QStringLiteral("VIREO_UPDATE_PASSWORD"), QStringLiteral("from-env"));
        env.insert(QStringLiteral("VIREO_ERROR_DSN"), QString());  // set but empty still wins
        const InstallationSettings s = InstallationSettings::load(ini, env);
        QCOMPARE(s.errorDsn, QString());
        QCOMPARE(s.updateOrigin, QStringLiteral("https://updates.example"));
        QCOMPARE(s.updateUser, QStringLiteral("shop"));
        QCOMPARE(s.updatePassword, QStringLiteral("from-env"));
        QCOMPARE(s.updateCaFile, QStringLiteral("/etc/vireo/ca.pem"));
    }
};

QTEST_GUILESS_MAIN(TestInstallationSettings)
#include "tst_installation_settings.moc"
