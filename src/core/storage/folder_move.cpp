#include "core/storage/folder_move.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>

#include "core/platform/durable_file.h"
#include "core/utils/file_io.h"

namespace vireo {

namespace {

constexpr QDir::Filters kEverything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

std::filesystem::path native(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

QString flushed(const QString& directory) {
    return QString::fromStdString(flushDirectoryToDisk(native(directory)));
}

bool sameFolder(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

FolderMove::Result resultOf(FolderMove::Outcome outcome, const QString& directory, int files = 0) {
    FolderMove::Result result;
    result.outcome = outcome;
    result.directory = directory;
    result.files = files;
    return result;
}

// Where a hook stopped the move, as a crash would have.
FolderMove::Result stoppedAt(FolderMove::Outcome outcome, const QString& directory, int files) {
    FolderMove::Result result = resultOf(outcome, directory, files);
    result.interrupted = true;
    return result;
}

}  // namespace

FolderMove::FolderMove(QString from, QString to, QStringList ownedByTarget, Hooks hooks)
    : m_from(QDir::cleanPath(std::move(from))),
      m_to(QDir::cleanPath(std::move(to))),
      m_owned(std::move(ownedByTarget)),
      m_hooks(std::move(hooks)) {}

FolderMove::~FolderMove() = default;

bool FolderMove::proceed(Step step) const { return !m_hooks.proceed || m_hooks.proceed(step); }

bool FolderMove::hasFiles(const QString& directory, const QStringList& ignored) const {
    const QStringList names = QDir(directory).entryList(kEverything);
    return std::any_of(names.begin(), names.end(), [&](const QString& name) { return !ignored.contains(name); });
}

FolderMove::Result FolderMove::run(std::chrono::milliseconds lockWait) {
    if (m_from.isEmpty() || m_to.isEmpty() || sameFolder(m_from, m_to)) {
        return resultOf(Outcome::nothingToMove, m_to);
    }
    // The usual start, long after the move: nothing to look at, no lock made.
    if (!hasFiles(m_from, {}) && !QFileInfo::exists(stagingPath())) return resultOf(Outcome::nothingToMove, m_to);

    // A lock file that another start is making or removing at that very
    // moment can fail to open with an error that is neither "taken" nor
    // "cannot be made" (Wine answers "path not found" then): asked again.
    bool locked = false;
    for (int attempt = 0; attempt < 3 && !locked; ++attempt) {
        QDir().mkpath(QFileInfo(m_to).absolutePath());
        m_lock = std::make_unique<QLockFile>(lockPath());
        // Only a holder whose process is gone makes the lock stale (decided
        // from its process id): a move takes a second, a start after a crash
        // must not wait for an age to pass.
        m_lock->setStaleLockTime(std::chrono::milliseconds(0));
        locked = m_lock->tryLock(lockWait);
        if (!locked && m_lock->error() != QLockFile::UnknownError) break;
    }
    if (!locked) {
        const bool made = m_lock->error() == QLockFile::LockFailedError;
        m_lock.reset();
        // Another start holds it: it is moving the files (a second at most) or
        // could not, and works where they are.
        Result result = resultOf(made ? Outcome::busy : Outcome::failed, hasFiles(m_from, {}) ? m_from : m_to);
        result.detail = made ? QStringLiteral("otro arranque tiene tomado %1").arg(lockPath())
                             : QStringLiteral("no se pudo crear %1").arg(lockPath());
        return result;
    }
    Result result = decideAndMove();
    if (result.outcome != Outcome::failed) m_lock.reset();
    return result;
}

FolderMove::Result FolderMove::decideAndMove() {
    const QString staging = stagingPath();
    if (QFileInfo::exists(QDir(staging).filePath(kCommitMarker))) return finish(Outcome::resumed, 0);
    // A copy that a crash cut short: `from` is still whole.
    if (QFileInfo::exists(staging) && !QDir(staging).removeRecursively()) {
        return failure(QStringLiteral("no se pudo borrar la copia a medias %1").arg(staging));
    }
    if (!hasFiles(m_from, {})) return resultOf(Outcome::nothingToMove, m_to);
    if (hasFiles(m_to, m_owned)) return setOldAside();
    return copyAndCommit();
}

FolderMove::Result FolderMove::copyAndCommit() {
    const QString staging = stagingPath();
    int files = 0;
    QString error;
    bool stopped = false;
    if (!copyTree(m_from, staging, files, error, stopped)) {
        if (stopped) return stoppedAt(Outcome::failed, m_from, files);
        QDir(staging).removeRecursively();
        return failure(error);
    }
    error = flushed(QFileInfo(staging).absolutePath());
    if (error.isEmpty()) {
        // Written last: from here on the staged copy is the agent's files.
        error = QString::fromStdString(writeFileDurably(native(QDir(staging).filePath(kCommitMarker)), "1\n"));
    }
    if (!error.isEmpty()) {
        QDir(staging).removeRecursively();
        return failure(error);
    }
    if (!proceed(Step::committed)) return stoppedAt(Outcome::moved, m_to, files);
    return finish(Outcome::moved, files);
}

bool FolderMove::copyTree(const QString& source, const QString& target, int& files, QString& error,
                          bool& stopped) {
    if (!makePrivateDirectory(target)) {
        error = QStringLiteral("no se pudo crear %1").arg(target);
        return false;
    }
    const QFileInfoList entries = QDir(source).entryInfoList(kEverything, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString copy = QDir(target).filePath(entry.fileName());
        if (entry.isDir() && !entry.isSymLink()) {
            if (!copyTree(entry.absoluteFilePath(), copy, files, error, stopped)) return false;
            continue;
        }
        QFile file(entry.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("no se pudo leer %1: %2").arg(entry.absoluteFilePath(), file.errorString());
            return false;
        }
        const QByteArray content = file.readAll();
        const std::string written =
            writeFileDurably(native(copy), std::string_view(content.constData(), size_t(content.size())));
        if (!written.empty()) {
            error = QString::fromStdString(written);
            return false;
        }
        ++files;
        if (!proceed(Step::fileCopied)) {
            stopped = true;
            return false;
        }
    }
    // The folders made inside it reach the disk with their names.
    error = flushed(target);
    return error.isEmpty();
}

FolderMove::Result FolderMove::finish(Outcome done, int files) {
    const QString staging = stagingPath();
    Result result = resultOf(done, m_to, files);
    if (!makePrivateDirectory(m_to)) {
        result.outcome = Outcome::partlyMoved;
        result.detail = QStringLiteral("no se pudo crear %1").arg(m_to);
        return result;
    }
    QStringList left;
    const QStringList names = QDir(staging).entryList(kEverything, QDir::Name);
    for (const QString& name : names) {
        if (name == kCommitMarker) continue;
        const QString staged = QDir(staging).filePath(name);
        const QString target = QDir(m_to).filePath(name);
        if (QFileInfo::exists(target)) {
            // Made in `to` by a run after a move that could not finish: the
            // newer one stays.
            QFileInfo(staged).isDir() ? QDir(staged).removeRecursively() : QFile::remove(staged);
        } else if (const std::string error = renameDurably(native(staged), native(target)); !error.empty()) {
            left << QString::fromStdString(error);
            continue;
        }
        if (!proceed(Step::entryMoved)) return stoppedAt(result.outcome, m_to, files);
    }
    if (!left.isEmpty()) {
        // The copy stays committed: what is still staged goes in at the next
        // start, unless this run makes its own by then.
        result.outcome = Outcome::partlyMoved;
        result.detail = left.join(QStringLiteral("; "));
        return result;
    }
    if (QFileInfo::exists(m_from) && !QDir(m_from).removeRecursively()) {
        // Kept committed, so that the next start tries again rather than copy
        // what is left of it.
        result.detail = QStringLiteral("no se pudo borrar del todo %1").arg(m_from);
        return result;
    }
    if (!proceed(Step::oldRemoved)) return stoppedAt(result.outcome, m_to, files);
    QFile::remove(QDir(staging).filePath(kCommitMarker));
    QDir().rmdir(staging);
    return result;
}

FolderMove::Result FolderMove::setOldAside() {
    Result result = resultOf(Outcome::keptNew, m_to);
    const QString aside =
        m_from + QStringLiteral(".set-aside-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (const std::string error = renameDurably(native(m_from), native(aside)); !error.empty()) {
        result.detail = QString::fromStdString(error);
    } else {
        result.setAsideTo = aside;
    }
    return result;
}

FolderMove::Result FolderMove::failure(const QString& what) {
    Result result = resultOf(Outcome::failed, m_from);
    result.detail = what;
    return result;
}

}  // namespace vireo
