#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class QLockFile;

namespace vireo {

// Moves the agent's files, once, from the folder earlier versions used
// (`from`) to the one this version uses (`to`), so that a crash or a power cut
// at any point leaves one of the two whole:
// 1. `from` is copied into "<to>.incoming" (beside `to`, on its volume), each
//    file flushed to the disk;
// 2. a marker written last into that folder commits the copy;
// 3. its entries are renamed into `to`, then `from` goes, then the staging
//    folder.
// A start that finds a committed copy finishes it; one that finds a copy
// without its marker drops it and copies again. `from` may be on another
// volume (a redirected profile folder): only the staging folder is renamed.
// Two starts at once are serialised by a lock beside `to` ("<to>.move.lock").
class FolderMove final {
public:
    enum class Outcome {
        nothingToMove,  // one and the same folder, or nothing in `from`
        moved,          // `from`'s files are now in `to`
        resumed,        // a move interrupted earlier was finished
        keptNew,        // both held files: `to` wins, `from` was renamed aside
        partlyMoved,    // committed, but some entries stay staged for the next start
        failed,         // nothing moved: this run works in `from`
        busy,           // another start held the lock for too long
    };
    // The points a move passes, in order (fileCopied and entryMoved once per
    // file or entry).
    enum class Step { fileCopied, committed, entryMoved, oldRemoved };

    struct Hooks {
        // Answers false to stop right there, as a crash would: nothing after
        // it runs, nothing is cleaned up.
        std::function<bool(Step)> proceed;
    };

    struct Result {
        Outcome outcome = Outcome::nothingToMove;
        QString directory;  // where this run keeps its files
        int files = 0;      // files copied by this run
        QString detail;     // what failed (also after a move that went through)
        bool interrupted = false;  // stopped by Hooks::proceed
        QString setAsideTo;  // keptNew: where `from` went
    };

    static constexpr std::chrono::milliseconds kLockWait{10000};
    // The marker that commits a staged copy.
    static inline const QString kCommitMarker = QStringLiteral("move-committed");

    // `ownedByTarget`: names that live in `to` on their own (the installation
    // settings) and do not count as the agent's files there.
    FolderMove(QString from, QString to, QStringList ownedByTarget = {}, Hooks hooks = {});
    ~FolderMove();

    // After `failed` the lock stays held while this object lives: no other
    // start moves the files this run works on.
    Result run(std::chrono::milliseconds lockWait = kLockWait);

    QString stagingPath() const { return m_to + QStringLiteral(".incoming"); }
    QString lockPath() const { return m_to + QStringLiteral(".move.lock"); }

private:
    bool proceed(Step step) const;
    bool hasFiles(const QString& directory, const QStringList& ignored) const;
    Result decideAndMove();
    Result copyAndCommit();
    Result finish(Outcome done, int files);
    Result setOldAside();
    Result failure(const QString& what);
    bool copyTree(const QString& source, const QString& target, int& files, QString& error, bool& stopped);

    QString m_from;
    QString m_to;
    QStringList m_owned;
    Hooks m_hooks;
    std::unique_ptr<QLockFile> m_lock;
};

}  // namespace vireo
