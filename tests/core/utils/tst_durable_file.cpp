#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "core/utils/errors.h"
#include "core/utils/file_io.h"

using namespace vireo;

class TestDurableFile final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replacesContentAndLeavesNoTemporary() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("queue/pending_job.json"));
        writeFileAtomically(path, "first");
        writeFileAtomically(path, "second, longer");
        QCOMPARE(readFileIfExists(path).value(), QByteArray("second, longer"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("queue"))).entryList(QDir::Files).size(), 1);
    }

    void missingFileReadsAsNone() {
        QTemporaryDir dir;
        QVERIFY(!readFileIfExists(dir.filePath(QStringLiteral("none.json"))).has_value());
        removeFileIfExists(dir.filePath(QStringLiteral("none.json")));  // no error
    }

    void failureKeepsOldContentAndRaises() {
        if (geteuid() == 0) QSKIP("root ignores directory permissions");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.json"));
        writeFileAtomically(path, "old");
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY_THROWS_EXCEPTION(IoError, writeFileAtomically(path, "new"));
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(readFileIfExists(path).value(), QByteArray("old"));
    }

    void failureWhenTargetIsADirectory() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("taken"));
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        QVERIFY_THROWS_EXCEPTION(IoError, writeFileAtomically(path, "x"));
        QVERIFY(QFileInfo(path).isDir());
    }
};

QTEST_GUILESS_MAIN(TestDurableFile)
#include "tst_durable_file.moc"
