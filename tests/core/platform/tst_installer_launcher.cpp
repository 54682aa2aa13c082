#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <optional>

#include "core/platform/installer_launcher.h"
#include "core/services/update_checker.h"

using namespace vireo;

namespace {

std::filesystem::path fsPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// This program copied into a download folder stands in for the installer:
// with the variable set it writes its arguments and folder there, then runs
// a while as an installer does; without it, QtTest refuses "/SILENT" at once
// with exit code 1, as an installer refusing in its first checks.
const char* const kStandInRecord = "VIREO_STAND_IN_INSTALLER_RECORD";

int runStandIn(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QFile record(qEnvironmentVariable(kStandInRecord));
    if (!record.open(QIODevice::WriteOnly)) return 3;
    record.write((QCoreApplication::arguments().mid(1).join(QLatin1Char(' ')) + QLatin1Char('\n') +
                  QDir::currentPath() + QLatin1Char('\n'))
                     .toUtf8());
    record.close();
    QThread::msleep(1500);
    return 0;
}

// A copy of this program as a download's installer, in a folder like one.
QString standInInstaller(const QTemporaryDir& temp) {
    const QString folder = temp.filePath(QStringLiteral("vireo_update-Stand1"));
    const QString path = folder + QStringLiteral("/vireo_update_1.5.0.exe");
    if (!QDir().mkpath(folder) || !QFile::copy(QCoreApplication::applicationFilePath(), path)) return {};
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QStringList entriesOf(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

class TestInstallerLauncher final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What ShellExecuteEx handed back, judged before "started" is said.
    void shellStart_data() {
        QTest::addColumn<bool>("hasProcess");
        QTest::addColumn<qint64>("exitCode");  // -1: still running
        QTest::addColumn<bool>("started");
        QTest::newRow("running") << true << qint64(-1) << true;
        QTest::newRow("ended at once, well") << true << qint64(0) << true;
        QTest::newRow("ended at once with an error") << true << qint64(2) << false;
        QTest::newRow("ended at once, bad image") << true << qint64(0xC000007B) << false;
        QTest::newRow("no process handle") << false << qint64(-1) << false;
    }
    void shellStart() {
        QFETCH(bool, hasProcess);
        QFETCH(qint64, exitCode);
        QFETCH(bool, started);
        const std::optional<unsigned long> code =
            exitCode < 0 ? std::nullopt : std::optional<unsigned long>(static_cast<unsigned long>(exitCode));
        const InstallerStart outcome = judgeShellStart(hasProcess, code, "C:\\t\\vireo_update_1.5.0.exe");
        QCOMPARE(outcome.outcome == InstallerStartOutcome::started, started);
        QCOMPARE(outcome.failure.empty(), started);
        if (!started) QVERIFY(outcome.failure.find("vireo_update_1.5.0.exe") != std::string::npos);
    }

    // The held installer reads as it is; on Windows nobody can write,
    // rename or delete it while it is held, and everyone can once it is not.
    void heldInstallerCannotChange() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("vireo_update_1.5.0.exe"));
        QVERIFY(writeFile(path, "MZ the verified installer"));
        {
            const HeldInstaller held(fsPath(path));
            QVERIFY2(held.isOpen(), held.failure().c_str());
            QFile reader;
            QVERIFY(reader.open(held.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle));
            QCOMPARE(reader.readAll(), QByteArray("MZ the verified installer"));
            // Others may still read it (the shell and the loader do).
            QFile other(path);
            QVERIFY(other.open(QIODevice::ReadOnly));
            other.close();
#ifdef Q_OS_WIN
            QFile writer(path);
            QVERIFY(!writer.open(QIODevice::WriteOnly | QIODevice::Append));
            QVERIFY(!QFile::rename(path, folder.filePath(QStringLiteral("swapped.exe"))));
            QVERIFY(!QFile::remove(path));
#endif
        }
        QVERIFY(QFile::rename(path, folder.filePath(QStringLiteral("swapped.exe"))));
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("swapped.exe"))));
        const HeldInstaller missing(fsPath(path));
        QVERIFY(!missing.isOpen());
        QVERIFY(!missing.failure().empty());
    }

    // The held installer starts (the loader may read what nobody may
    // change), from its own folder, with the self-update's arguments.
    void heldInstallerStartsFromItsFolder() {
        QTemporaryDir temp;
        const QString installer = standInInstaller(temp);
        QVERIFY(!installer.isEmpty());
        const QString record = temp.filePath(QStringLiteral("ran.txt"));
        qputenv(kStandInRecord, record.toUtf8());
        InstallerStart started;
        {
            const HeldInstaller held(fsPath(installer));
            QVERIFY(held.isOpen());
            started = startInstaller(fsPath(installer));
        }
        qunsetenv(kStandInRecord);
        QCOMPARE(int(started.outcome), int(InstallerStartOutcome::started));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(record).size() > 0, 10000);
        QFile ran(record);
        QVERIFY(ran.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(ran.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("/SILENT /NORESTART"));
        QCOMPARE(QDir(lines.value(1)).canonicalPath(), QFileInfo(installer).canonicalPath());
        // It goes on running after the start returns; it ends on its own.
        QTest::qWait(2000);
    }

#ifdef Q_OS_WIN
    // An installer that ends at once with an error was not started.
    void installerEndingAtOnceIsNotStarted() {
        QTemporaryDir temp;
        const QString installer = standInInstaller(temp);
        QVERIFY(!installer.isEmpty());
        const InstallerStart started = startInstaller(fsPath(installer));
        QCOMPARE(int(started.outcome), int(InstallerStartOutcome::failed));
        QVERIFY2(QString::fromStdString(started.failure).endsWith(QStringLiteral("empezar con el código 1")),
                 started.failure.c_str());
    }
#endif

    // Earlier downloads go, whatever they hold; nothing else in the
    // temporary directory is touched, and a link is not followed.
    void oldInstallersAreRemoved() {
        QTemporaryDir temp;
        QTemporaryDir elsewhere;
        const QDir dir(temp.path());
        QVERIFY(dir.mkpath(QStringLiteral("vireo_update-Ab12Cd/sub")));
        QVERIFY(writeFile(temp.filePath(QStringLiteral("vireo_update-Ab12Cd/vireo_update_1.5.0.exe")), "MZ"));
        QVERIFY(writeFile(temp.filePath(QStringLiteral("vireo_update-Ab12Cd/sub/x")), "x"));
        QVERIFY(dir.mkpath(QStringLiteral("vireo_update-Zz99Yy")));  // a download cut off early
        // Not folders a download made: another program's files, or a name
        // an earlier version used directly in a shared folder.
        QVERIFY(writeFile(temp.filePath(QStringLiteral("vireo_update_1.3.0.exe")), "MZ"));
        QVERIFY(writeFile(temp.filePath(QStringLiteral("vireo_updates.txt")), "someone else's"));
        QVERIFY(writeFile(temp.filePath(QStringLiteral("other.exe")), "someone else's"));
        QVERIFY(writeFile(elsewhere.filePath(QStringLiteral("keep")), "keep"));
#ifndef Q_OS_WIN
        QVERIFY(QFile::link(elsewhere.path(), temp.filePath(QStringLiteral("vireo_update-link"))));
#endif
        QCOMPARE(removeOldInstallers(temp.path()), QStringList());
        QCOMPARE(entriesOf(temp.path()), (QStringList{QStringLiteral("other.exe"),
                                                      QStringLiteral("vireo_update_1.3.0.exe"),
                                                      QStringLiteral("vireo_updates.txt")}));
        QCOMPARE(entriesOf(elsewhere.path()), QStringList{QStringLiteral("keep")});
        QCOMPARE(removeOldInstallers(temp.path() + QStringLiteral("/missing")), QStringList());
    }

#ifdef Q_OS_WIN
    // An installer still running (held here as the system holds a running
    // program) keeps its folder for a later time; the others go.
    void installerInUseStays() {
        QTemporaryDir temp;
        const QDir dir(temp.path());
        QVERIFY(dir.mkpath(QStringLiteral("vireo_update-Running")));
        QVERIFY(dir.mkpath(QStringLiteral("vireo_update-Done")));
        const QString running = temp.filePath(QStringLiteral("vireo_update-Running/vireo_update_1.5.0.exe"));
        QVERIFY(writeFile(running, "MZ"));
        QVERIFY(writeFile(temp.filePath(QStringLiteral("vireo_update-Done/vireo_update_1.4.2.exe")), "MZ"));
        {
            const HeldInstaller held(fsPath(running));
            QVERIFY(held.isOpen());
            QCOMPARE(removeOldInstallers(temp.path()),
                     QStringList{QDir(temp.path()).absoluteFilePath(QStringLiteral("vireo_update-Running"))});
            QVERIFY(QFile::exists(running));
            QVERIFY(!QFile::exists(temp.filePath(QStringLiteral("vireo_update-Done"))));
        }
        QCOMPARE(removeOldInstallers(temp.path()), QStringList());
        QCOMPARE(entriesOf(temp.path()), QStringList());
    }
#endif
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kStandInRecord)) return runStandIn(argc, argv);
    QCoreApplication app(argc, argv);
    TestInstallerLauncher test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_installer_launcher.moc"
