/*
 * Runs the atomic write, the optional read and the tolerant delete against real files, each test
 * in a temporary directory of its own. The rule behind the tests is that a write either puts the
 * whole new content at the path or throws IoError and leaves what was there. Failure is provoked
 * differently per platform: an open handle on Windows, a read-only directory elsewhere.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>

#include <thread>
#else
#include <unistd.h>
#endif

#include "core/utils/errors.h"
#include "core/utils/file_io.h"

using namespace vireo;

class TestDurableFile final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replacesContentAndLeavesNoTemporary() {
        QTemporaryDir dir;
        // The "queue" directory does not exist yet, so the first write also has to create the
        // parent.
        const QString path = dir.filePath(QStringLiteral("queue/pending_job.json"));
        writeFileAtomically(path, "first");
        writeFileAtomically(path, "second, longer");
        QCOMPARE(readFileIfExists(path).value(), QByteArray("second, longer"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
        // Counting the files also catches a leftover temporary that has a suffix other than .tmp.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("queue"))).entryList(QDir::Files).size(), 1);
    }

    void missingFileReadsAsNone() {
        QTemporaryDir dir;
        QVERIFY(!readFileIfExists(dir.filePath(QStringLiteral("none.json"))).has_value());
        removeFileIfExists(dir.filePath(QStringLiteral("none.json")));  // no error
    }

#ifdef Q_OS_WIN
    // Windows refuses to replace a file another program holds open without
    // sharing (an antivirus, the indexer, a text editor): a short hold is
    // waited out, a long one fails and leaves the old content.
    void heldTargetIsWaitedOutOrRaises_data() {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("held a moment") << 200 << true;
        // A negative time starts no releasing thread, so the handle stays open during the whole
        // write.
        QTest::newRow("held for good") << -1 << false;
    }

    void heldTargetIsWaitedOutOrRaises() {
        QFETCH(int, holdMs);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.json"));
        writeFileAtomically(path, "old");
        // Share mode 0 refuses every other open of the file until this handle is closed, reading
        // included.
        HANDLE held = ::CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                                    GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);
        std::thread release;
        // The release has to come from another thread, because the write blocks this one while it
        // waits for the file.
        if (holdMs >= 0) {
            release = std::thread([held, holdMs] {
                ::Sleep(DWORD(holdMs));
                ::CloseHandle(held);
            });
        }
        bool raised = false;
        // The outcome is only noted here and compared after the cleanup. A failed check returns
        // from the test at once, and destroying a std::thread that was not joined ends the
        // process.
        try {
            writeFileAtomically(path, "new");
        } catch (const IoError&) {
            raised = true;
        }
        // A joined thread has already closed the handle, so only the other branch closes it.
        // Either way it is closed before the read below, which the exclusive hold would refuse.
        if (release.joinable()) {
            release.join();
        } else {
            ::CloseHandle(held);
        }
        QCOMPARE(raised, !replaced);
        QCOMPARE(readFileIfExists(path).value(), replaced ? QByteArray("new") : QByteArray("old"));
    }
#else
    void failureKeepsOldContentAndRaises() {
        if (geteuid() == 0) QSKIP("root ignores directory permissions");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.json"));
        writeFileAtomically(path, "old");
        // The directory loses its write permission, not the file: creating or renaming an entry
        // depends on the directory's permissions.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY_THROWS_EXCEPTION(IoError, writeFileAtomically(path, "new"));
        // Write permission comes back so that QTemporaryDir can delete its content at the end.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(readFileIfExists(path).value(), QByteArray("old"));
    }
#endif

    void failureWhenTargetIsADirectory() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("taken"));
        // The inner directory makes the target non-empty, so it cannot be removed as an empty one
        // to make room for the file.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        QVERIFY_THROWS_EXCEPTION(IoError, writeFileAtomically(path, "x"));
        QVERIFY(QFileInfo(path).isDir());
    }
};

QTEST_GUILESS_MAIN(TestDurableFile)
#include "tst_durable_file.moc"
