/*
 * Creates private directories and reads, replaces, renames and deletes local files, with failures
 * raised as IoError except where a return value tells them. Writing goes through
 * makePrivateDirectory first, and setting a damaged file aside falls back on removeFileIfExists.
 */
#include "core/utils/file_io.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/platform/durable_file.h"
#include "core/utils/errors.h"
#include "core/utils/paths.h"

namespace vireo {

namespace {

constexpr QFile::Permissions kOwnerDirectory = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOwnerFile = QFile::ReadOwner | QFile::WriteOwner;

}  // namespace

bool makePrivateDirectory(const QString& path) {
    if (!QDir().mkpath(path)) return false;
    // On Windows the per-user profile's own access list already keeps other
    // users out; these calls only matter where permission bits rule.
    QFile::setPermissions(path, kOwnerDirectory);
    const QString home = appSupportDirectory();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The added slash matters: without it a sibling such as "<home>-old" would match as if it lay
    // inside the directory.
    if (!home.isEmpty() && absolute != home && absolute.startsWith(home + QLatin1Char('/'))) {
        QFile::setPermissions(home, kOwnerDirectory);
    }
    // True means that the directory exists; the permission changes are best effort and do not
    // alter the result.
    return true;
}

void restrictToOwner(const QString& path) { QFile::setPermissions(path, kOwnerFile); }

void writeFileAtomically(const QString& path, const QByteArray& content) {
    const QString dir = QFileInfo(path).absolutePath();
    // Besides creating the directory, every write narrows it to its owner, so a target should not
    // sit in a directory that other users need.
    if (!makePrivateDirectory(dir)) throw IoError(QStringLiteral("no se pudo crear el directorio %1").arg(dir));
    // The path goes over as UTF-16, so that names outside ASCII survive on Windows. Failure comes
    // back as text, and an empty text means success.
    const std::string error = writeFileDurably(std::filesystem::path(path.toStdU16String()),
                                               std::string_view(content.constData(), size_t(content.size())));
    if (!error.empty()) throw IoError(QString::fromStdString(error));
}

std::optional<QByteArray> readFileIfExists(const QString& path) {
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        throw IoError(QStringLiteral("no se pudo leer %1: %2").arg(path, file.errorString()));
    }
    return file.readAll();
}

QString setAsideDamaged(const QString& path) {
    const QFileInfo info(path);
    // Only the last suffix is split off: "a.b.json" becomes "a.b.damaged-<time>.json". The
    // milliseconds keep files set aside in quick succession apart.
    const QString aside = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                          QStringLiteral(".damaged-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                          QLatin1Char('.') + info.suffix();
    if (QFile::rename(path, aside)) return aside;
    // Throws if the file stays, so the empty result below means it is gone. A path that never
    // existed also ends there.
    removeFileIfExists(path);
    return {};
}

void removeFileIfExists(const QString& path) {
    QFile file(path);
    if (file.exists() && !file.remove()) {
        throw IoError(QStringLiteral("no se pudo borrar %1: %2").arg(path, file.errorString()));
    }
}

}  // namespace vireo
