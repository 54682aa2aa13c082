#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vireo {

// Creates `path` (and missing parents) and makes it, and the agent's own
// app-support directory above it, readable by this user only: the agent's
// files hold job data and logs. Returns false when it cannot be created.
bool makePrivateDirectory(const QString& path);
// Makes an existing file readable and writable by this user only (best effort).
void restrictToOwner(const QString& path);

// Durable replacement of a local file (see writeFileDurably); throws IoError.
void writeFileAtomically(const QString& path, const QByteArray& content);
// The whole file, or none when it does not exist; throws IoError when it exists
// but cannot be read.
std::optional<QByteArray> readFileIfExists(const QString& path);
// Moves a damaged file out of the way, to "<dir>/<base>.damaged-<local
// time>.<suffix>", so that it stops nothing and stays for a technician; when
// it cannot be renamed it is deleted. Gives the new path, or an empty text
// when the file was deleted. Throws IoError when it stays where it was.
QString setAsideDamaged(const QString& path);

// Removes the file if present; throws IoError when it stays.
void removeFileIfExists(const QString& path);

}  // namespace vireo
