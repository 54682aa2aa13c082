/*
 * Keeps one pending job in a single JSON file. read() sorts damage in two: text that is not JSON
 * is deleted, while JSON of the wrong shape throws and stays on disk, so that the caller can
 * follow with setAside().
 */
#include "core/storage/job_queue_store.h"

#include <QDir>

#include "core/utils/errors.h"
#include "core/utils/file_io.h"
#include "core/utils/paths.h"

namespace vireo {

JobQueueStore::JobQueueStore(QString directory) : m_directory(std::move(directory)) {}

QString JobQueueStore::filePath() {
    if (m_path.isEmpty()) {
        const QString dir = m_directory.isEmpty() ? appSupportDirectory() + QStringLiteral("/queue") : m_directory;
        // Thrown before m_path is set, so the next call tries the directory again; once the path
        // is set, the directory is not checked again.
        if (!makePrivateDirectory(dir)) throw IoError(QStringLiteral("no se pudo crear el directorio %1").arg(dir));
        m_path = dir + QStringLiteral("/pending_job.json");
    }
    return m_path;
}

QCoro::Task<std::optional<PendingJobRecord>> JobQueueStore::read() {
    const QString path = filePath();
    const std::optional<QByteArray> text = readFileIfExists(path);
    if (!text || text->trimmed().isEmpty()) co_return std::nullopt;
    try {
        co_return PendingJobRecord::fromJson(json::parse(*text));
    } catch (const FormatError&) {
        // Unreadable text cannot describe a job: it is dropped.
    }
    removeFileIfExists(path);
    co_return std::nullopt;
}

QCoro::Task<void> JobQueueStore::save(PendingJobRecord record) {
    writeFileAtomically(filePath(), json::dump(record.toJson()));
    co_return;
}

JobQueueStore::SetAside JobQueueStore::setAside() {
    const QString path = filePath();
    SetAside moved;
    // Read before the move, which takes the file from this path.
    moved.text = readFileIfExists(path).value_or(QByteArray());
    moved.path = setAsideDamaged(path);
    return moved;
}

QCoro::Task<void> JobQueueStore::clear() {
    removeFileIfExists(filePath());
    co_return;
}

}  // namespace vireo
