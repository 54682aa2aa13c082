#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/services/update_checker.h"
#include "core/utils/errors.h"

using namespace vireo;

class TestUpdateChecker final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newerThanRunning_data() {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("newer");
        QTest::newRow("numeric, not text") << "1.4.10" << true;
        QTest::newRow("build metadata only") << "1.4.2+7" << false;
        QTest::newRow("leading letter reads as 0") << "v1.5.0" << false;
        QTest::newRow("bare major") << "2" << true;
        QTest::newRow("same") << "1.4.2" << false;
        QTest::newRow("older") << "1.3.99" << false;
        QTest::newRow("fourth piece ignored") << "1.4.2.9" << false;
        QTest::newRow("pre-release patch reads as 0") << "1.5.1-beta" << true;
        QTest::newRow("two pieces") << "1.5" << true;
    }
    void newerThanRunning() {
        QFETCH(QString, offered);
        QFETCH(bool, newer);
        QCOMPARE(isNewerVersion(offered, QStringLiteral("1.4.2")), newer);
    }

    void versionPieces() {
        QCOMPARE(parseVersion(QStringLiteral("2.0.1-beta")), (std::array<qint64, 3>{2, 0, 0}));
        QCOMPARE(parseVersion(QStringLiteral("1.4")), (std::array<qint64, 3>{1, 4, 0}));
        QCOMPARE(parseVersion(QString()), (std::array<qint64, 3>{0, 0, 0}));
    }

    void manifest_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expect");  // "ok" or "SchemaError"
        QTest::newRow("minimal") << R"({"version":"1.5.0","url":"https://u/x.exe"})" << "ok";
        QTest::newRow("everything") << R"({"version":"1.5.0","platform":"windows","url":"https://u/x.exe","sha256":"ABCDEF",)"
                                       R"("size":1234.9,"release_date":"ayer","mandatory":true,"notes":"Mejoras"})"
                                    << "ok";
        QTest::newRow("no version") << R"({"url":"https://u/x.exe"})" << "SchemaError";
        QTest::newRow("no url") << R"({"version":"1.5.0"})" << "SchemaError";
        QTest::newRow("size as text") << R"({"version":"1.5.0","url":"u","size":"12"})" << "SchemaError";
        QTest::newRow("mandatory as text") << R"({"version":"1.5.0","url":"u","mandatory":"yes"})" << "SchemaError";
        QTest::newRow("platform as number") << R"({"version":"1.5.0","url":"u","platform":1})" << "SchemaError";
        QTest::newRow("a list") << "[]" << "SchemaError";
    }
    void manifest() {
        QFETCH(QString, text);
        QFETCH(QString, expect);
        const Json manifest = json::parse(text.toUtf8());
        if (expect == QLatin1String("SchemaError")) {
            QVERIFY_THROWS_EXCEPTION(SchemaError, UpdateInfo::fromManifest(manifest));
            return;
        }
        const UpdateInfo info = UpdateInfo::fromManifest(manifest);
        QCOMPARE(info.version, QStringLiteral("1.5.0"));
        if (manifest.contains("sha256")) {
            QCOMPARE(info.sha256, QStringLiteral("abcdef"));
            QCOMPARE(info.size, 1234);
            QVERIFY(info.mandatory);
            QCOMPARE(info.notes, QStringLiteral("Mejoras"));
        } else {
            QVERIFY(info.sha256.isEmpty());
            QCOMPARE(info.size, 0);
            QVERIFY(!info.mandatory);
        }
    }

    void fileNameSafety_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "1.5.0" << true;
        QTest::newRow("slash") << "1.5/../../x" << false;
        QTest::newRow("backslash") << "1\\5" << false;
        QTest::newRow("colon") << "C:1" << false;
        QTest::newRow("two dots") << "1..5" << false;
    }
    void fileNameSafety() {
        QFETCH(QString, version);
        QFETCH(bool, safe);
        QCOMPARE(isSafeVersionForFileName(version), safe);
    }

    void digest() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vireo_update_1.5.0.exe"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("installer bytes");
        file.close();
        const QString hex = QString::fromLatin1(
            QCryptographicHash::hash("installer bytes", QCryptographicHash::Sha256).toHex());
        QVERIFY(matchesSha256(path, hex));
        QVERIFY(matchesSha256(path, hex.toUpper()));  // any letter case
        QVERIFY(!matchesSha256(path, QString()));     // no digest never passes
        QVERIFY(!matchesSha256(path, QString(64, QLatin1Char('0'))));
        QVERIFY(!matchesSha256(dir.filePath(QStringLiteral("missing.exe")), hex));
    }
};

QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_update_checker.moc"
