#include "core/utils/file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/platform/durable_file.h"
#include "core/utils/errors.h"

namespace vireo {

void writeFileAtomically(const QString& path, const QByteArray& content) {
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir)) throw IoError(QStringLiteral("no se pudo crear el directorio %1").arg(dir));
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

void removeFileIfExists(const QString& path) {
    QFile file(path);
    if (file.exists() && !file.remove()) {
        throw IoError(QStringLiteral("no se pudo borrar %1: %2").arg(path, file.errorString()));
    }
}

}  // namespace vireo
