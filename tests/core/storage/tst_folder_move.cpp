/*
 * Runs FolderMove on real folders in a temporary profile and compares file trees before and after.
 * A test lays out the old and new places from maps of path to content, runs a move and reads the
 * folders back into the same map type, so one comparison covers names and bytes. Files go through
 * a staging folder, and a marker in it decides whether the next start begins again or resumes; a
 * hook stops the run between steps. After a failed run the lock lasts as long as the FolderMove
 * object, so object lifetimes matter here.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <thread>

#include "core/storage/folder_move.h"

using namespace vireo;

namespace {

// Relative path → content.
using Tree = QMap<QString, QByteArray>;

// What an earlier version left in the roaming profile.
Tree agentFiles() {
    // Four files that are also four top-level entries (two files, logs and queue), so a step
    // counted to 4 is the last one both for copying and for moving in. Adding a file here shifts
    // the counts in the interrupted-move rows.
    return {{QStringLiteral("activity_log.json"), "[{\"job\":\"41\"}]"},
            {QStringLiteral("agent.lock"), "4242\nvireo-agent\ncaja-1\n"},
            {QStringLiteral("logs/agent-2027-01-03.log"), "2027-01-03T10:00:00 [INFO] VireoAgent: arranque\n"},
            {QStringLiteral("queue/pending_job.json"), "{\"job\":\"ticket 42\"}"}};
}

// An empty tree creates nothing, not even root, which is how a row says that a place does not
// exist. QVERIFY returns from this helper alone: a failed open fails the test, but the caller
// carries on.
void writeTree(const QString& root, const Tree& tree) {
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        const QString path = QDir(root).filePath(it.key());
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }
}

// A missing root reads as an empty tree, and so does one with nothing but empty folders, so tests
// that need a folder gone also check QFileInfo::exists. A file that cannot be opened shows up as a
// missing key.
Tree readTree(const QString& root) {
    Tree tree;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) tree.insert(QDir(root).relativeFilePath(path), file.readAll());
    }
    return tree;
}

// Where both trees have a path, b wins, because QMap::insert overwrites. The argument order
// therefore says whose content must survive.
Tree merged(Tree a, const Tree& b) {
    a.insert(b);
    return a;
}

// The folders a test moves between, as a profile lays them out.
struct Places {
    // Declared before from and to because their initialisers use it and members are initialised in
    // declaration order. Its destructor deletes the whole profile; from and to are paths only, not
    // yet created.
    QTemporaryDir root;
    QString from = root.filePath(QStringLiteral("Roaming/Vireo/vireo-agent"));
    QString to = root.filePath(QStringLiteral("Local/Vireo/vireo-agent"));

    // Looks beside from, not beside to, and returns bare names that the caller has to join to the
    // parent folder.
    QStringList setAside() const {
        return QDir(QFileInfo(from).absolutePath())
            .entryList({QStringLiteral("vireo-agent.set-aside-*")}, QDir::Dirs);
    }
};

const QString kIni = QStringLiteral("vireo-agent.ini");

}  // namespace

Q_DECLARE_METATYPE(FolderMove::Outcome)
Q_DECLARE_METATYPE(FolderMove::Step)

class TestFolderMove final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void whatIsWhereDecides_data() {
        QTest::addColumn<Tree>("oldFiles");
        QTest::addColumn<Tree>("newFiles");
        QTest::addColumn<bool>("oneFolder");
        QTest::addColumn<FolderMove::Outcome>("outcome");
        QTest::addColumn<Tree>("newAfter");
        QTest::addColumn<Tree>("setAside");  // empty: nothing set aside
        const Tree newer{{QStringLiteral("activity_log.json"), "[{\"job\":\"77\"}]"}};
        const Tree settings{{kIni, "[update]\norigin=https://127.0.0.1\n"}};
        QTest::newRow("nothing anywhere") << Tree{} << Tree{} << false << FolderMove::Outcome::nothingToMove
                                          << Tree{} << Tree{};
        QTest::newRow("only the old place") << agentFiles() << Tree{} << false << FolderMove::Outcome::moved
                                            << agentFiles() << Tree{};
        // A settings file named to FolderMove does not make the new place occupied: the outcome is
        // moved, not keptNew, and the ini ends up beside the four moved files.
        QTest::newRow("old place, settings in the new one")
            << agentFiles() << settings << false << FolderMove::Outcome::moved << merged(agentFiles(), settings)
            << Tree{};
        QTest::newRow("only the new place") << Tree{} << agentFiles() << false << FolderMove::Outcome::nothingToMove
                                            << agentFiles() << Tree{};
        // The two activity logs differ (job 41 and job 77), so a merge would show: the new place
        // must keep just its own files, and the old tree must go aside complete.
        QTest::newRow("both places: the new one wins")
            << agentFiles() << merged(newer, settings) << false << FolderMove::Outcome::keptNew
            << merged(newer, settings) << agentFiles();
        // Linux: AppDataLocation and AppLocalDataLocation are one folder.
        QTest::newRow("one and the same folder") << agentFiles() << Tree{} << true
                                                 << FolderMove::Outcome::nothingToMove << agentFiles() << Tree{};
    }

    void whatIsWhereDecides() {
        QFETCH(Tree, oldFiles);
        QFETCH(Tree, newFiles);
        QFETCH(bool, oneFolder);
        QFETCH(FolderMove::Outcome, outcome);
        QFETCH(Tree, newAfter);
        QFETCH(Tree, setAside);
        Places places;
        if (oneFolder) places.from = places.to;
        writeTree(places.from, oldFiles);
        writeTree(places.to, newFiles);

        FolderMove move(places.from, places.to, {kIni});
        const FolderMove::Result result = move.run();
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(result.directory, places.to);
        QCOMPARE(readTree(places.to), newAfter);
        // With one folder, from is the very place the files must stay in, so it is expected to be
        // gone in the other rows alone.
        if (!oneFolder) QVERIFY(!QFileInfo::exists(places.from));
        QVERIFY(!QFileInfo::exists(move.stagingPath()));
        QVERIFY(!QFileInfo::exists(move.lockPath()));
        const QStringList aside = places.setAside();
        // The count also protects aside.first() below, since QCOMPARE returns from the test on a
        // mismatch.
        QCOMPARE(aside.size(), setAside.isEmpty() ? 0 : 1);
        if (!setAside.isEmpty()) {
            const QString asidePath = QDir(QFileInfo(places.from).absolutePath()).filePath(aside.first());
            QCOMPARE(result.setAsideTo, asidePath);
            QCOMPARE(readTree(asidePath), setAside);
        }
    }

    // A crash or a power cut at any point of a move: one of the two places is
    // whole (the old one, or the committed copy and what reached the new
    // one), and the next start ends with every file in the new place.
    void interruptedMoveIsFinishedByTheNextStart_data() {
        QTest::addColumn<FolderMove::Step>("step");
        QTest::addColumn<int>("nth");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<FolderMove::Outcome>("nextStart");
        QTest::newRow("after the first file copied")
            << FolderMove::Step::fileCopied << 1 << false << FolderMove::Outcome::moved;
        QTest::newRow("after the last file copied")
            << FolderMove::Step::fileCopied << 4 << false << FolderMove::Outcome::moved;
        QTest::newRow("right after the commit")
            << FolderMove::Step::committed << 1 << true << FolderMove::Outcome::resumed;
        QTest::newRow("after the first entry moved in")
            << FolderMove::Step::entryMoved << 1 << true << FolderMove::Outcome::resumed;
        QTest::newRow("after the last entry moved in")
            << FolderMove::Step::entryMoved << 4 << true << FolderMove::Outcome::resumed;
        // The old folder is gone but the marker still stands, so the next start must report
        // resumed, not nothingToMove.
        QTest::newRow("after the old folder went")
            << FolderMove::Step::oldRemoved << 1 << true << FolderMove::Outcome::resumed;
    }

    void interruptedMoveIsFinishedByTheNextStart() {
        QFETCH(FolderMove::Step, step);
        QFETCH(int, nth);
        QFETCH(bool, committed);
        QFETCH(FolderMove::Outcome, nextStart);
        Places places;
        writeTree(places.from, agentFiles());
        writeTree(places.to, {{kIni, "[job]\nburst_drain=false\n"}});
        const Tree expected = merged(agentFiles(), {{kIni, "[job]\nburst_drain=false\n"}});

        QString staging;
        {
            int seen = 0;
            FolderMove::Hooks hooks;
            // Returning false stops the run at that step. The count rises only on a matching step
            // because && short-circuits: for fileCopied with nth 4, three calls return true as
            // seen goes 1, 2, 3, and the fourth returns false. Comparing seen with nth afterwards
            // proves the step was reached that often.
            hooks.proceed = [&](FolderMove::Step at) { return !(at == step && ++seen == nth); };
            FolderMove crashing(places.from, places.to, {kIni}, hooks);
            staging = crashing.stagingPath();
            QVERIFY(crashing.run().interrupted);
            QCOMPARE(seen, nth);
        }
        const QString marker = QDir(staging).filePath(FolderMove::kCommitMarker);
        QCOMPARE(QFileInfo::exists(marker), committed);
        if (committed) {
            Tree staged = readTree(staging);
            // The marker is FolderMove's own file and no part of the expected tree.
            staged.remove(FolderMove::kCommitMarker);
            QCOMPARE(merged(readTree(places.to), staged), expected);
        } else {
            QCOMPARE(readTree(places.from), agentFiles());
        }

        FolderMove again(places.from, places.to, {kIni});
        const FolderMove::Result result = again.run();
        QCOMPARE(result.outcome, nextStart);
        QVERIFY(!result.interrupted);
        QCOMPARE(result.directory, places.to);
        QCOMPARE(readTree(places.to), expected);
        QVERIFY(!QFileInfo::exists(places.from));
        QVERIFY(!QFileInfo::exists(staging));
        QVERIFY(places.setAside().isEmpty());

        // And the start after that has nothing left to do.
        QCOMPARE(FolderMove(places.from, places.to, {kIni}).run().outcome, FolderMove::Outcome::nothingToMove);
        QCOMPARE(readTree(places.to), expected);
    }

    // Two starts at once (the login's and the operator's): one moves, the
    // other finds it done; nothing is copied twice or lost.
    void twoStartsAtOnceMoveOnce() {
        // Which thread gets ahead varies, so ten rounds on fresh folders give the two moves more
        // chances to overlap.
        for (int round = 0; round < 10; ++round) {
            Places places;
            writeTree(places.from, agentFiles());
            std::array<FolderMove::Result, 2> results;
            // The threads write different elements of results, and neither is read before join, so
            // the array needs no lock.
            std::thread other([&] { results[1] = FolderMove(places.from, places.to).run(); });
            results[0] = FolderMove(places.from, places.to).run();
            other.join();
            // Together with the loop below, this rules out busy: the losing start has to outlast
            // the winner's move and then find nothing to do.
            QCOMPARE(std::count_if(results.begin(), results.end(),
                                   [](const FolderMove::Result& r) { return r.outcome == FolderMove::Outcome::moved; }),
                     1);
            for (const FolderMove::Result& result : results) {
                QVERIFY(result.outcome == FolderMove::Outcome::moved ||
                        result.outcome == FolderMove::Outcome::nothingToMove);
                QCOMPARE(result.directory, places.to);
            }
            QCOMPARE(readTree(places.to), agentFiles());
            QVERIFY(!QFileInfo::exists(places.from));
            QVERIFY(!QFileInfo::exists(FolderMove(places.from, places.to).stagingPath()));
        }
    }

    // What a run wrote in the new place after a move that could not finish is
    // newer than the staged copy of it: finishing keeps it.
    void finishingKeepsWhatANewerRunWrote() {
        Places places;
        writeTree(places.from, agentFiles());
        FolderMove::Hooks hooks;
        // Stops right at the commit, so the files are staged but have not yet been moved into the
        // new place.
        hooks.proceed = [](FolderMove::Step at) { return at != FolderMove::Step::committed; };
        QVERIFY(FolderMove(places.from, places.to, {}, hooks).run().interrupted);
        const Tree newer{{QStringLiteral("activity_log.json"), "[{\"job\":\"77\"}]"}};
        writeTree(places.to, newer);

        QCOMPARE(FolderMove(places.from, places.to).run().outcome, FolderMove::Outcome::resumed);
        // The activity log is both staged (job 41) and in the new place (job 77); newer comes
        // second, so 77 is expected, and the other three files come from staging.
        QCOMPARE(readTree(places.to), merged(agentFiles(), newer));
        QVERIFY(!QFileInfo::exists(places.from));
    }

    // Another start is moving (or could not and works in the old folder): this
    // one does not touch the files and works where they are.
    void aLockedMoveIsLeftToItsHolder() {
        Places places;
        writeTree(places.from, agentFiles());
        // Needed first for its lockPath(). Constructing it must not take the lock, or tryLock
        // below would fail.
        FolderMove probe(places.from, places.to);
        // QLockFile creates no folders, so the parent has to exist before the lock is tried.
        QDir().mkpath(QFileInfo(places.to).absolutePath());
        QLockFile held(probe.lockPath());
        QVERIFY(held.tryLock(std::chrono::milliseconds(0)));

        const FolderMove::Result result = probe.run(std::chrono::milliseconds(200));
        QCOMPARE(result.outcome, FolderMove::Outcome::busy);
        QCOMPARE(result.directory, places.from);
        QCOMPARE(readTree(places.from), agentFiles());
        QVERIFY(readTree(places.to).isEmpty());
    }

    // A copy that cannot be made leaves the old place as it was, and this run
    // works there; once the obstacle is gone the next start moves the files.
    void aFailedCopyKeepsTheOldPlace() {
        Places places;
        writeTree(places.from, agentFiles());
        {
            // Has to live to the end of the block: it is what makes the second start answer busy,
            // and its destruction is what lets the move after the block succeed.
            FolderMove blocked(places.from, places.to);
            // Where the staging folder would be made, a file that is no folder.
            writeTree(QFileInfo(places.to).absolutePath(),
                      {{QFileInfo(blocked.stagingPath()).fileName(), "not a folder"}});

            const FolderMove::Result result = blocked.run();
            QCOMPARE(result.outcome, FolderMove::Outcome::failed);
            QVERIFY(!result.detail.isEmpty());
            QCOMPARE(result.directory, places.from);
            QCOMPARE(readTree(places.from), agentFiles());
            QVERIFY(readTree(places.to).isEmpty());

            // While the run that failed lasts, no other start moves its files.
            QVERIFY(QFile::remove(blocked.stagingPath()));
            // The obstacle is already removed, so busy here comes from blocked being alive and not
            // from another failed copy.
            const FolderMove::Result meanwhile = FolderMove(places.from, places.to).run(std::chrono::milliseconds(200));
            QCOMPARE(meanwhile.outcome, FolderMove::Outcome::busy);
            QCOMPARE(meanwhile.directory, places.from);
        }
        QCOMPARE(FolderMove(places.from, places.to).run().outcome, FolderMove::Outcome::moved);
        QCOMPARE(readTree(places.to), agentFiles());
    }
};

// Supplies a main with a QCoreApplication and no GUI. The moc include has to follow because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestFolderMove)
#include "tst_folder_move.moc"
