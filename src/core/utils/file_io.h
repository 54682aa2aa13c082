#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vireo {

// Durable replacement of a local file (see writeFileDurably); throws IoError.
void writeFileAtomically(const QString& path, const QByteArray& content);
// The whole file, or none when it does not exist; throws IoError when it exists
// but cannot be read.
std::optional<QByteArray> readFileIfExists(const QString& path);
// Removes the file if present; throws IoError when it stays.
void removeFileIfExists(const QString& path);

}  // namespace vireo
